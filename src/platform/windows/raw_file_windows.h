// An open file of the Windows backend: its handle.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "../raw_file.h"

namespace yestral::platform {

class RawFile {
 public:
  RawFile(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
  [[nodiscard]] HANDLE handle() const { return handle_; }
  [[nodiscard]] bool owned() const { return owned_; }

 private:
  HANDLE handle_;
  bool owned_;  // false for standard output, which stays open
};

}  // namespace yestral::platform
