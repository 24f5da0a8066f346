// What yestral-setup needs to lay out a new data directory and configuration:
// the home and current directories, the environment, new files and
// directories.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yestral::platform {

// What yestral-setup needs to lay out a new data directory and configuration.

// The user's home directory (HOME; USERPROFILE on Windows), or nothing. A
// relative name is no home: it would be read from whatever directory the
// tool was started in.
std::optional<std::string> HomeDirectory();
// The variable that names the home directory, and its value, when it is set
// but not taken for being a relative name: {"HOME", "."}.
struct IgnoredHome {
  std::string variable;
  std::string value;
};
std::optional<IgnoredHome> HomeNotTaken();
// The current directory, or nothing when it cannot be read.
std::optional<std::string> WorkingDirectory();
// The value of an environment variable, or nothing when it is unset.
std::optional<std::string> EnvironmentValue(const std::string& name);
// Whether an entry of exactly this name (of any kind) exists.
bool NameExists(const std::string& name);
// Whether `name` is a directory (or a link to one).
bool NameIsDirectory(const std::string& name);
// Creates the directory and any missing parents; true when it is a
// directory afterwards.
bool CreateDirectories(const std::string& name);
// Whether new entries can be made in the existing directory `name`.
bool DirectoryTakesNewEntries(const std::string& name);
// Why not, in the system's words where it has them ("Permission denied");
// empty when they can.
std::string ObstacleToNewEntries(const std::string& name);
// Removes a file, or an empty directory; true when it is gone. For taking
// back what a failed setup wrote.
bool RemoveFile(const std::string& name);
bool RemoveEmptyDirectory(const std::string& name);

enum class NewFileOutcome { kWritten, kExists, kFailed };
// Creates `name` only if nothing of that name exists, and writes `bytes` to
// it as they are; a file that could not be written whole is removed again.
NewFileOutcome WriteNewFile(const std::string& name, std::string_view bytes);

}  // namespace yestral::platform
