// Where a name stands and whether a file can be created there, found on
// POSIX systems without creating or opening anything.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "../file_identity.h"
#include "../os.h"
#include "../whole_files.h"
#include "raw_file_posix.h"

namespace yestral::platform {
namespace {

// The directory part of `name`, with its final "/"; empty for a name in the
// current directory.
std::string DirectoryPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::optional<FileIdentity> DirectoryIdentity(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.empty() ? "." : directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return IdentityOf(info);
}

bool HasWriteBit(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

std::vector<EntryPlace> EntriesReached(const std::string& name) {
  std::vector<EntryPlace> places;
  if (os::HasNulByte(name)) return places;
  std::string current = name;
  constexpr int kMostLinks = 40;  // as the kernel follows them
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::string directory = DirectoryPart(current);
    places.push_back({.directory = DirectoryIdentity(directory),
                      .directory_name = directory,
                      .entry = current.substr(directory.size())});
    std::error_code not_a_link;
    const std::filesystem::path target = std::filesystem::read_symlink(current, not_a_link);
    if (not_a_link) break;
    current = target.is_absolute() ? target.string() : directory + target.string();
  }
  return places;
}

std::vector<NameReach> ReachOfNames(const std::vector<std::string>& names) {
  std::map<std::string, std::optional<FileIdentity>> directories;
  std::vector<NameReach> reaches;
  reaches.reserve(names.size());
  for (const std::string& name : names) {
    struct stat info {};
    if (os::HasNulByte(name) || ::lstat(name.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
      // Missing (perhaps there in another letter case) or a link: the
      // whole way.
      reaches.push_back({.identity = IdentifyFile(name), .entries = EntriesReached(name)});
      continue;
    }
    std::string directory = DirectoryPart(name);
    auto [known, is_new] = directories.try_emplace(directory);
    if (is_new) known->second = DirectoryIdentity(directory);
    std::string entry = name.substr(directory.size());
    reaches.push_back({.identity = IdentityOf(info),
                       .entries = {{.directory = known->second,
                                    .directory_name = std::move(directory),
                                    .entry = std::move(entry)}}});
  }
  return reaches;
}

std::optional<CreateObstacle> ObstacleToCreating(const std::string& name) {
  if (name.empty() || os::HasNulByte(name)) return CreateObstacle::kNoDirectory;
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return CreateObstacle::kDirectory;
    if (S_ISCHR(info.st_mode)) return std::nullopt;  // written as it is
    if (!S_ISREG(info.st_mode)) return CreateObstacle::kNoFile;
    // As the bulletin's open: a file without a write permission bit is
    // read-only, even for root.
    if (!HasWriteBit(info) || ::access(name.c_str(), W_OK) != 0) return CreateObstacle::kReadOnly;
    return std::nullopt;
  }
  if (errno != ENOENT) return CreateObstacle::kNoDirectory;
  // A new file, made where the last link of a dangling chain points.
  const std::vector<EntryPlace> reached = EntriesReached(name);
  const std::string directory = reached.empty() ? DirectoryPart(name) : reached.back().directory_name;
  if (!DirectoryIdentity(directory)) return CreateObstacle::kNoDirectory;
  if (::access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) != 0) {
    return CreateObstacle::kDirectoryNotWritable;
  }
  return std::nullopt;
}

}  // namespace yestral::platform
