// Raw operating-system operations that each system's backend fills in, for
// this layer alone: its byte streams, whole files and their
// replacement, the file search and the writers' lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "faults.h"
#include "file_identity.h"
#include "raw_file.h"
#include "whole_files.h"

namespace yestral::platform::os {

// A name read from a file may hold a NUL byte; the system would see only the
// part before it and open another file, so such a name opens nothing.
inline bool HasNulByte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// The entries of a PATH value, split at `separator` and taken as they are
// written; a separator at the end adds no entry.
inline std::vector<std::string> SplitSearchPath(std::string_view value, char separator) {
  std::vector<std::string> entries;
  while (!value.empty()) {
    const std::size_t end = value.find(separator);
    entries.emplace_back(value.substr(0, end));
    value = end == std::string_view::npos ? std::string_view{} : value.substr(end + 1);
  }
  return entries;
}

// Null when the file is missing, unreadable or a directory.
RawFilePtr OpenForReading(const std::string& name);
// Why the last call above failed, in the system's own words ("No such file
// or directory"); empty when the system did not say.
std::string LastFailure();
// The name OpenForReading opens for `name`: the entry that differs only in
// letter case where there is no exact one; `name` itself otherwise.
std::string NameOnDisk(const std::string& name);
// Creates or empties the file, unless it is one of `keep`; null on failure
// (see OutputStream::Create).
RawFilePtr CreateForWriting(const std::string& name, std::span<const FileIdentity> keep);
// Standard output in binary mode; closing the returned file leaves it open.
RawFilePtr StandardOutput();
RawFilePtr StandardError();

// The size of a regular file as the system records it; nothing for anything
// else (a device, a pipe), whose bytes can only be counted by reading them.
std::optional<std::uint64_t> FileSize(const RawFile& file);
// The stamp of an open regular file; nothing for anything else.
std::optional<FileStamp> StampOf(const RawFile& file);
// The stamp of an open regular file as it was when it was opened for
// reading, which costs no second look; StampOf for a file opened otherwise.
std::optional<FileStamp> StampAtOpen(const RawFile& file);
// Bytes read into `buffer`: 0 at the end of the file, -1 on a read error.
std::ptrdiff_t ReadSome(RawFile& file, char* buffer, std::size_t size);
// Bytes read into `buffer` from `offset` of a regular file, leaving its read
// position alone, so that several threads may read one file at once: fewer
// than `size` only at the end of the file; -1 on a read error.
std::ptrdiff_t ReadAt(const RawFile& file, std::uint64_t offset, char* buffer, std::size_t size);
// Moves the read position of `file` to `offset`; false on failure.
bool SeekTo(RawFile& file, std::uint64_t offset);
// Writes all `size` bytes; false on any failure.
bool WriteAll(RawFile& file, const char* bytes, std::size_t size);
// Closes the file; false when the close reported an error.
bool Close(RawFilePtr file);

// A file opened for reading, or why not.
struct OpenedFile {
  RawFilePtr file;  // null on failure
  ReadOutcome failure = ReadOutcome::kCannotOpen;  // kMissing or kCannotOpen when null
  std::string reason;
  FileStamp state;
  bool owner_may_write = true;
};
// Opens `name` (the exact name) for reading without waiting for a FIFO's
// writer, and only when it is a regular file; with `follow_link` false, a
// symbolic link at the name itself is refused.
OpenedFile OpenRegularFile(const std::string& name, bool follow_link);

// Where replacing `name` writes: the end of its chain of symbolic links, or
// `name`; with `refused_link` set when a link on the way may not be
// followed (see ReadFileForReplacing).
struct LinkEnd {
  std::string name;
  std::optional<std::string> refused_link;
};
LinkEnd FollowTrustedLinks(const std::string& name);

// What the file of that name is now; nothing when there is none (or it
// cannot be told).
std::optional<FileStamp> CurrentState(const std::string& name);

// Creates a new file in the directory of `name` under a staged file's name,
// writes `bytes`, flushes it to disk and closes it. Its attributes are those
// of `original` when given (a file open for reading, named `name`), those
// of `name` when it exists otherwise, or those of any new file; what could
// not be kept goes to `not_kept`. Its name, or nothing (and no file left)
// on failure.
std::optional<std::string> WriteFileBeside(const std::string& name, std::string_view bytes, RawFile* original,
                                           std::vector<std::string>& not_kept, std::string& reason);
// Flushes what was written to `file` to the disk; false on failure.
bool FlushToDisk(RawFile& file);
// Opens the regular file `name` for appending, never through a link, when
// it is the file `identity`; null otherwise.
RawFilePtr OpenForAppending(const std::string& name, const FileIdentity& identity);
// Renames `from` over `to`, replacing it; false on failure.
bool RenameOver(const std::string& from, const std::string& to, std::string& reason);
// Whether RenameOver replaces a file that this program holds open. POSIX
// systems do; Windows refuses ("Access denied"), so there the original is
// not held from staging to the rename: it is opened again just before the
// rename for what was appended, and closed for it.
bool RenamesOverOpenFiles();
void RemoveFile(const std::string& name);

// The staged files in `directory` whose writer is no longer running.
std::vector<std::string> StaleStagedFiles(const std::string& directory);
// The directory of `name`, as a name that opens it ("." for a bare name).
std::string DirectoryOf(const std::string& name);
// Opens the lock file of `directory` (created when missing, never through a
// link) and tries once to take its lock; `taken` tells whether it was.
struct LockAttempt {
  RawFilePtr file;  // null when the lock file could not be opened
  bool taken = false;
  std::string reason;
  std::string holder;  // when not taken: who holds it, as far as the file says
};
LockAttempt TryLock(const std::string& lock_file);

}  // namespace yestral::platform::os

namespace yestral::platform {

// os::ReadSome, or -1 where an injected read fault strikes.
inline std::ptrdiff_t ReadThroughSeam(RawFile& file, char* buffer, std::size_t size) {
  return FaultStrikes(Fault::kRead) ? -1 : os::ReadSome(file, buffer, size);
}

// os::ReadAt, or -1 where an injected read fault strikes.
inline std::ptrdiff_t ReadAtThroughSeam(const RawFile& file, std::uint64_t offset, char* buffer, std::size_t size) {
  return FaultStrikes(Fault::kRead) ? -1 : os::ReadAt(file, offset, buffer, size);
}

}  // namespace yestral::platform
