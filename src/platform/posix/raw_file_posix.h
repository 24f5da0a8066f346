// An open file of the POSIX backend: its descriptor.
#pragma once

#include "../raw_file.h"

namespace yestral::platform {

class RawFile {
 public:
  RawFile(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
  [[nodiscard]] int descriptor() const { return descriptor_; }
  [[nodiscard]] bool owned() const { return owned_; }

 private:
  int descriptor_;
  bool owned_;  // false for standard output, which stays open
};

}  // namespace yestral::platform
