// Whole files: read as they are on disk, replaced through a staged copy,
// and whether one could be created.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_identity.h"

#include "raw_file.h"

namespace yestral::platform {

enum class ReadOutcome {
  kRead,
  kMissing,     // no such file: ENOENT, and nothing else
  kCannotOpen,  // it exists but cannot be opened, or is no regular file (a directory, a FIFO)
  kReadError,
  kTooLarge,
  kUntrustedLink,  // for replacing: a link of one user to another's file
};

struct FileBytes {
  ReadOutcome outcome = ReadOutcome::kCannotOpen;
  std::string bytes;
  std::string name;  // the name it was opened under, as on disk: YEST.JUN for yest.jun
  // When it could not be opened or read: why, in the system's own words
  // ("No such file or directory"); empty when the system did not say.
  std::string failure;
  // With ReadFileForReplacing: the file a replacement replaces or creates
  // (the end of a chain of links), and what it was when read (nothing when
  // it did not exist); for kUntrustedLink, `replaced` is the link refused.
  std::string replaced;
  // What it was when read; with ReadFileForReplacing its size is that of
  // the bytes read, which may include lines another program appended while
  // they were read.
  std::optional<FileStamp> state;
  bool read_only = false;  // its owner may not write it: a sign to leave it alone
  // With ReadFileForReplacing: a digest of the bytes read, so that the
  // replacement can tell a file that only grew since from one changed in
  // place, after the tool has let the bytes themselves go.
  std::uint64_t digest = 0;
};

// Opens `name` as ByteInput::Open does (so YEST.JUN serves for yest.jun)
// and returns its bytes as they are on disk; for tools
// that must count positions in the original file. A file of more than
// `limit` bytes is not read. Only regular files are read; a FIFO is opened
// without waiting for a writer and refused.
FileBytes ReadFileBytes(const std::string& name, std::size_t limit);
// The same from a file this layer has opened already, such as the
// configuration the search found; `name` is what the result is called.
FileBytes ReadFileBytes(RawFilePtr file, std::size_t limit, std::string name);

// The same for a data file a tool is about to replace, with what the
// replacement needs to know. Refused: a symbolic link whose owner neither
// owns what it points to nor is the user running the tool (in every
// directory, as the kernel's protected_symlinks does in shared ones). A
// missing file is kMissing, with `replaced` the name a new file is created
// under (where a dangling link points, under the same rule).
FileBytes ReadFileForReplacing(const std::string& name, std::size_t limit);

//
// A file is replaced as editors do it: the new contents go to a new file in
// the same directory, flushed to disk, which is then renamed over the old
// one. Until that rename the old file stays exactly as it was. Staged files
// carry one pattern of names (see IsStagedFileName), so that those of a run
// that was killed can be found and removed.

struct StagedFile {
  std::string name;         // the file to replace (a link's target), or to create
  std::string staged_name;  // the new file beside it
  // What `name` must still be at the rename (nothing: it must still be
  // missing); unchecked when `checked` is false.
  std::optional<FileStamp> original;
  bool checked = false;
  // What of the original the new file could not keep: "owner", "access
  // control list", "extended attributes".
  std::vector<std::string> not_kept;
  // The original, held open from staging on where the system renames over
  // an open file (not on Windows), and the staged file: what another
  // program appends to the original is carried into the new file, up to
  // the rename and, through the held original, a moment after it.
  std::shared_ptr<RawFile> held_original;
  std::optional<FileIdentity> staged_identity;
  // The digest of the original's bytes as read (FileBytes::digest): a file
  // that only grew since is told from one changed in place by its first bytes.
  std::uint64_t original_digest = 0;
};

// Writes `bytes` to a new file beside `name`, with the permission bits of
// the existing `name` (those of any new file when there is none), and
// flushes it to disk. Nothing on failure (with the system's reason in
// `reason`), and no file is left behind.
std::optional<StagedFile> StageFile(const std::string& name, std::string_view bytes, std::string* reason = nullptr);
// The same for a file read with ReadFileForReplacing (kRead or kMissing):
// the new file gets the original's mode, owner where the user may give it,
// access control list and extended attributes, and the rename checks that
// the original is still what was read.
std::optional<StagedFile> StageReplacement(const FileBytes& original, std::string_view bytes,
                                           std::string* reason = nullptr);
// Puts the staged file in place of `name`; false when that failed or when
// the original changed since it was read, and then `name` is as it was and
// the staged file is removed. A file that another program only appended to
// is no changed file: what was appended to the original after it was read
// goes to the end of the staged file before the rename, and what lands in
// the original until a moment after it (where the system renames over an
// open file) is carried to the end of the new file. A writer that keeps its
// descriptor of the original open past that moment writes into the old
// file, which no name reaches any more.
bool CommitStagedFile(const StagedFile& file, std::string* reason = nullptr);
// Stages `bytes` for `name` (StageFile) and commits them: `name` replaced
// whole, or, on false, left as it was with nothing beside it.
bool ReplaceWholeFile(const std::string& name, std::string_view bytes, std::string* reason = nullptr);
// Removes a staged file that will not be committed.
void DiscardStagedFile(const StagedFile& file);
// Whether a name in a directory is that of a staged file.
bool IsStagedFileName(std::string_view base_name);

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
