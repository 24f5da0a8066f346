// An open file of the POSIX backend: its descriptor.
#pragma once

#include <optional>

#include "../file_identity.h"
#include "../raw_file.h"

namespace yestral::platform {

class RawFile {
 public:
  RawFile(int descriptor, bool owned, std::optional<FileStamp> stamp_at_open = std::nullopt)
      : descriptor_(descriptor), owned_(owned), stamp_at_open_(stamp_at_open) {}
  [[nodiscard]] int descriptor() const { return descriptor_; }
  [[nodiscard]] bool owned() const { return owned_; }
  [[nodiscard]] const std::optional<FileStamp>& stamp_at_open() const { return stamp_at_open_; }

 private:
  int descriptor_;
  bool owned_;  // false for standard output, which stays open
  std::optional<FileStamp> stamp_at_open_;  // for a regular file opened for reading
};

}  // namespace yestral::platform
