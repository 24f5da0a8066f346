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

// The identity of the existing file that InputStream::Open would open for
// `name` (links followed, the letter-case fallback included); nothing when
// there is none.
std::optional<FileIdentity> IdentifyFile(const std::string& name);

}  // namespace yestral::platform
