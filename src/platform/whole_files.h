// Whole files: read as they are on disk, replaced through a staged copy,
// and whether one could be created.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "raw_file.h"

namespace yestral::platform {

enum class ReadOutcome { kRead, kCannotOpen, kReadError, kTooLarge };
struct FileBytes {
  ReadOutcome outcome = ReadOutcome::kCannotOpen;
  std::string bytes;
  std::string name;  // the name it was opened under, as on disk: YEST.JUN for yest.jun
  // When it could not be opened or read: why, in the system's own words
  // ("No such file or directory"); empty when the system did not say.
  std::string failure;
};

// Opens `name` as InputStream::Open does (so YEST.JUN serves for yest.jun)
// and returns its bytes as they are, without the DOS text rules; for tools
// that must count positions in the original file. A file of more than
// `limit` bytes is not read.
FileBytes ReadFileBytes(const std::string& name, std::size_t limit);
// The same from a file this layer has opened already, such as the
// configuration the search found; `name` is what the result is called.
FileBytes ReadFileBytes(RawFilePtr file, std::size_t limit, std::string name);

//
// A file is replaced as editors do it: the new contents go to a new file in
// the same directory, flushed to disk, which is then renamed over the old
// one. Until that rename the old file stays exactly as it was.

struct StagedFile {
  std::string name;         // the file to replace (a link's target), or to create
  std::string staged_name;  // the new file beside it
};

// Writes `bytes` to a new file beside `name`, with the permission bits of
// the existing `name` (those of any new file when there is none), and
// flushes it to disk. Nothing on failure, and no file is left behind.
std::optional<StagedFile> StageFile(const std::string& name, std::string_view bytes);
// Puts the staged file in place of `name`; false when that failed, and then
// `name` is as it was.
bool CommitStagedFile(const StagedFile& file);
// Removes a staged file that will not be committed.
void DiscardStagedFile(const StagedFile& file);

// What keeps `name` from being created or emptied for writing, as the
// bulletin's one open would find it, found without creating anything.
enum class CreateObstacle {
  kNoDirectory,           // its directory is missing (or the name cannot be opened at all)
  kDirectoryNotWritable,  // a new file cannot be made in its directory
  kDirectory,             // it is a directory
  kReadOnly,              // it has no write permission bit (even for root), or the user may not write it
  kNoFile,                // a FIFO, a socket or a disk device: no file to write a bulletin into
};
// Nothing when the name could be created or emptied: an existing regular
// file that may be written, a character device (a terminal, /dev/null), or
// a new file in a directory that takes one.
std::optional<CreateObstacle> ObstacleToCreating(const std::string& name);
// Whether `name` could be created or emptied for writing (no obstacle).
inline bool CanCreateFile(const std::string& name) { return !ObstacleToCreating(name); }

}  // namespace yestral::platform
