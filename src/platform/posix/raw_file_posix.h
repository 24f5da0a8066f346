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

  // A regular file created for writing keeps its old bytes until it is
  // closed, and is then cut where the new ones end (see CreateForWriting).
  void CutAtClose() { cut_at_close_ = true; }
  [[nodiscard]] bool cut_at_close() const { return cut_at_close_; }
  void CountWritten(std::uint64_t bytes) { written_ += bytes; }
  [[nodiscard]] std::uint64_t written() const { return written_; }

 private:
  int descriptor_;
  bool owned_;  // false for standard output, which stays open
  std::optional<FileStamp> stamp_at_open_;  // for a regular file opened for reading
  bool cut_at_close_ = false;
  std::uint64_t written_ = 0;  // bytes written from the start, for the cut
};

}  // namespace yestral::platform
