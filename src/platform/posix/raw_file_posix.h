// An open file of the POSIX backend: its descriptor.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>

#include "../file_identity.h"
#include "../raw_file.h"

namespace yestral::platform {

// Which file a status describes: its device and inode.
inline FileIdentity IdentityOf(const struct stat& info) {
  return {.volume = static_cast<std::uint64_t>(info.st_dev), .file = static_cast<std::uint64_t>(info.st_ino)};
}

// A status as a stamp: the file, its size, and when it was last written.
inline FileStamp StampOfStatus(const struct stat& info) {
  return {.identity = IdentityOf(info),
          .size = static_cast<std::uint64_t>(info.st_size),
          .modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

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
