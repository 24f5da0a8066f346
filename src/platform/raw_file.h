// An open file of the operating system, for this layer's streams and tools.
#pragma once

#include <memory>

namespace yestral::platform {

// An open file of the operating system, closed when destroyed.
class RawFile;
struct RawFileCloser {
  void operator()(RawFile* file) const noexcept;
};
using RawFilePtr = std::unique_ptr<RawFile, RawFileCloser>;

}  // namespace yestral::platform
