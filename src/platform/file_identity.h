// What tells one file from another, whatever name reaches it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The identity of the existing file that ByteInput::Open would open for
// `name` (links followed, the letter-case fallback included); nothing when
// there is none.
std::optional<FileIdentity> IdentifyFile(const std::string& name);

// Where an entry of a name stands, whether or not it exists: the directory
// that holds it and the entry's name there.
struct EntryPlace {
  std::optional<FileIdentity> directory;  // nothing when there is no such directory
  std::string directory_name;             // as written; empty for the current directory
  std::string entry;
};

// The entries `name` reaches when a file is opened or created under it: its
// own and, while that is a symbolic link, each one its chain of links leads
// to, a dangling link's target included (which creating would create).
std::vector<EntryPlace> EntriesReached(const std::string& name);

// Of one name: the file it opens now (IdentifyFile) and the entries it
// reaches (EntriesReached).
struct NameReach {
  std::optional<FileIdentity> identity;
  std::vector<EntryPlace> entries;
};

// NameReach for each of `names`, in their order. A run's files mostly share
// one directory and are no links: such a name costs one look at its entry,
// and each directory is looked at once.
std::vector<NameReach> ReachOfNames(const std::vector<std::string>& names);

}  // namespace yestral::platform
