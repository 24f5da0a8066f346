// What tells one file from another, whatever name reaches it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace yestral::platform {

// What tells one file from another whatever name reaches it (links, "..",
// letter case): device and inode on POSIX, volume serial number and file
// index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What tells whether an open file is still as it was: which file it is, its
// size and when it was last written (in the system's own units).
struct FileStamp {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The identity of the existing file that InputStream::Open would open for
// `name` (links followed, the letter-case fallback included); nothing when
// there is none.
std::optional<FileIdentity> IdentifyFile(const std::string& name);

}  // namespace yestral::platform
