// Where the operations a test can make fail pass through, inside this layer.
#pragma once

#include <cstddef>

#include "os.h"
#include "platform.h"

namespace yestral::platform {

// True when an injected fault makes this call of `fault`'s operation fail.
bool FaultStrikes(Fault fault);

// os::ReadSome, or -1 where a read fault strikes.
inline std::ptrdiff_t ReadThroughSeam(RawFile& file, char* buffer, std::size_t size) {
  return FaultStrikes(Fault::kRead) ? -1 : os::ReadSome(file, buffer, size);
}

}  // namespace yestral::platform
