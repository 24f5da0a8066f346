// Replacing data files on Windows: disk files only, staged copies with the
// original's attributes, and the writers' lock through LockFileEx.
#include "raw_file_windows.h"

#include <charconv>
#include <string>

#include "../os.h"
#include "../whole_files.h"
#include "../writer_lock.h"

namespace yestral::platform::os {
namespace {

// The lock is a byte far past anything the file holds, so that a waiting
// writer can still read who holds it.
constexpr DWORD kLockOffsetHigh = 1;

// Puts a saved error code back as the thread's last error before LastFailure is asked for its
// text, so a caller can report a code it picked itself or one that later calls may have
// overwritten.
std::string ReasonOf(DWORD error) {
  ::SetLastError(error);
  return LastFailure();
}

// Identity is the volume serial number plus the 64-bit file index, so it follows the file and not
// its name. Each 64-bit value is joined from two halves: a high half of 1 and a low half of 5 give
// 4294967301. The modified time stays in raw FILETIME units of 100 nanoseconds. Nothing is
// returned when the handle cannot be queried.
std::optional<FileStamp> StateOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == FALSE) return std::nullopt;
  return FileStamp{
      .identity = {.volume = info.dwVolumeSerialNumber,
                   .file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
      .size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
      .modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                            info.ftLastWriteTime.dwLowDateTime)};
}

bool IsRunning(unsigned long pid) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  // Access denied means the process exists but may not be opened, so it counts as running and its
  // staged file is left alone.
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  // A process handle becomes signalled when the process ends. A wait of zero milliseconds
  // therefore only polls, and a timeout means it is still alive.
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

}  // namespace

// The separator is kept, so a file name can be appended directly: "C:\data\a.txt" gives
// "C:\data\", "C:a.txt" gives "C:", and a bare "a.txt" gives ".\".
std::string DirectoryOf(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/:");
  return separator == std::string::npos ? std::string(".\\") : name.substr(0, separator + 1);
}

OpenedFile OpenRegularFile(const std::string& name, bool /*follow_link*/) {
  OpenedFile opened;
  // A NUL inside the name would end it early at c_str() and open a different file, so such a name
  // is reported as missing without asking the system.
  if (name.empty() || HasNulByte(name)) {
    opened.failure = ReadOutcome::kMissing;
    opened.reason = ReasonOf(ERROR_FILE_NOT_FOUND);
    return opened;
  }
  // Sharing read, write and delete lets other programs go on using, renaming or deleting the file
  // while it is read here.
  const HANDLE handle =
      ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    opened.failure = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadOutcome::kMissing
                                                                                    : ReadOutcome::kCannotOpen;
    opened.reason = ReasonOf(error);
    return opened;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const std::optional<FileStamp> state = StateOfHandle(handle);
  // CreateFileA also opens devices and pipes by name; the type check turns these away, and the
  // handle is closed here because no RawFile owns it yet.
  if (::GetFileType(handle) != FILE_TYPE_DISK || ::GetFileInformationByHandle(handle, &info) == FALSE ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !state) {
    opened.reason = "not a regular file";
    ::CloseHandle(handle);
    return opened;
  }
  opened.file = RawFilePtr(new RawFile(handle, true));
  opened.state = *state;
  opened.owner_may_write = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  return opened;
}

LinkEnd FollowTrustedLinks(const std::string& name) { return {.name = name, .refused_link = std::nullopt}; }

std::optional<FileStamp> CurrentState(const std::string& name) {
  if (HasNulByte(name)) return std::nullopt;
  // Zero access rights are enough to query metadata, so this works even where reading is denied.
  // The backup flag lets a directory be opened too.
  const HANDLE handle = ::CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileStamp> state = StateOfHandle(handle);
  ::CloseHandle(handle);
  return state;
}

// Writes the bytes to a new file in the same directory as `name` and returns its name, ready for
// RenameOver. On failure the reason is set and nothing is returned.
std::optional<std::string> WriteFileBeside(const std::string& name, std::string_view bytes, RawFile* original,
                                           std::vector<std::string>& /*not_kept*/, std::string& reason) {
  if (name.empty() || HasNulByte(name)) {
    reason = ReasonOf(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  DWORD existing = INVALID_FILE_ATTRIBUTES;
  BY_HANDLE_FILE_INFORMATION info{};
  // The open original is asked first, since the name may by now lead to another file. The name is
  // used only without an original or when the query fails.
  if (original != nullptr && ::GetFileInformationByHandle(original->handle(), &info) != FALSE) {
    existing = info.dwFileAttributes;
  } else {
    existing = ::GetFileAttributesA(name.c_str());
  }
  const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  const DWORD attributes = existing == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : existing & kept;
  // Without a separator, npos + 1 wraps to 0 and the directory is empty, which leaves the staged
  // file in the current directory.
  const std::string directory = name.substr(0, name.find_last_of("\\/:") + 1);
  // The writer's process id in the name tells a killed run's file from a
  // live writer's.
  std::string stem = directory;
  stem.append(".yestral-new.").append(std::to_string(::GetCurrentProcessId())).append(".");
  // A name stays within the limit of 255 characters however long the
  // file's own: the base name is shortened to fit, with room for the
  // attempt's number.
  constexpr std::size_t kLongestName = 255;
  constexpr std::size_t kAttemptRoom = 3;
  // With process id 1234 the part ".yestral-new.1234." takes 18 characters, leaving 255 - 18 - 1 -
  // 3 = 233 for the base name. The 1 is the dot after it.
  const std::size_t base_room = kLongestName - (stem.size() - directory.size()) - 1 - kAttemptRoom;
  stem.append(name, directory.size(), base_room).append(".");
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string staged = stem + std::to_string(attempt);
    // CREATE_NEW fails if the name exists, so another file is never overwritten. An original with
    // none of the kept attributes gives 0, which becomes FILE_ATTRIBUTE_NORMAL.
    const HANDLE handle = ::CreateFileA(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      reason = LastFailure();
      return std::nullopt;
    }
    // RawFile has no destructor, so this wrapper closes nothing; the handle is closed explicitly
    // below, where a failure can still be reported.
    RawFile file(handle, false);
    bool ok = WriteAll(file, bytes.data(), bytes.size()) && ::FlushFileBuffers(handle) != FALSE;
    if (!ok) reason = LastFailure();
    // The close runs whether or not the write worked, and must come before RemoveFile because the
    // handle shares nothing. An earlier failure keeps its own reason.
    if (::CloseHandle(handle) == FALSE && ok) {
      ok = false;
      reason = LastFailure();
    }
    if (!ok) {
      RemoveFile(staged);
      return std::nullopt;
    }
    return staged;
  }
  reason = ReasonOf(ERROR_FILE_EXISTS);
  return std::nullopt;
}

// Writing to the disk changes the file, though not the handle object.
// cppcheck-suppress constParameter
bool FlushToDisk(RawFile& file) { return ::FlushFileBuffers(file.handle()) != FALSE; }

RawFilePtr OpenForAppending(const std::string& name, const FileIdentity& identity) {
  if (name.empty() || HasNulByte(name)) return nullptr;
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Append access without general write access makes each write land at the end of the file. A
  // link is opened as itself, so its identity does not match that of its target.
  const HANDLE handle = ::CreateFileA(name.c_str(), FILE_APPEND_DATA, kShare, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const std::optional<FileStamp> state = StateOfHandle(handle);
  // The name may have been given to another file since the identity was taken; appending to that
  // one would put the data in the wrong place.
  if (!state || !(state->identity == identity)) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return RawFilePtr(new RawFile(handle, true));
}

// MoveFileEx refuses to replace a file that is open, whatever its sharing:
// what was appended is carried into the staged file just before the rename.
bool RenamesOverOpenFiles() { return false; }

bool RenameOver(const std::string& from, const std::string& to, std::string& reason) {
  if (HasNulByte(from) || HasNulByte(to)) {
    reason = ReasonOf(ERROR_FILE_NOT_FOUND);
    return false;
  }
  constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (::MoveFileExA(from.c_str(), to.c_str(), kFlags) != FALSE) return true;
  // Taken before the attribute calls below, so that if the read-only retry does not apply, the
  // caller gets the rename's own error.
  reason = LastFailure();
  // Windows will not rename over a read-only file, which POSIX does; the
  // tools have asked for --force before they get here, and the new file
  // carries the attribute again.
  const DWORD attributes = ::GetFileAttributesA(to.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      ::SetFileAttributesA(to.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) == FALSE) {
    return false;
  }
  if (::MoveFileExA(from.c_str(), to.c_str(), kFlags) != FALSE) return true;
  reason = LastFailure();
  (void)::SetFileAttributesA(to.c_str(), attributes);  // as it was
  return false;
}

std::vector<std::string> StaleStagedFiles(const std::string& directory) {
  std::vector<std::string> stale;
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA((directory + ".yestral-new.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return stale;
  do {
    const std::string_view base = found.cFileName;
    if (!IsStagedFileName(base) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // For ".yestral-new.123.data.0" the search from position 1 skips the leading dot and finds the
    // one before the process id, leaving "123.data.0".
    const std::string_view rest = base.substr(base.find('.', 1) + 1);
    unsigned long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // The number must parse and be followed by a dot; anything else is not taken as a process id,
    // and the file is kept. So is the file of a running process.
    if (error != std::errc{} || end == rest.data() + rest.size() || *end != '.' || IsRunning(pid)) continue;
    stale.push_back(directory + std::string(base));
  } while (::FindNextFileA(search, &found) != FALSE);
  ::FindClose(search);
  return stale;
}

LockAttempt TryLock(const std::string& lock_file) {
  LockAttempt attempt;
  const HANDLE handle = ::CreateFileA(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    attempt.reason = LastFailure();
    return attempt;
  }
  // Owned from here on, so resetting `attempt.file` on a later failure gives the handle up.
  attempt.file = RawFilePtr(new RawFile(handle, true));
  BY_HANDLE_FILE_INFORMATION info{};
  // Never through a link: the lock file is only ever this directory's own.
  if (::GetFileType(handle) != FILE_TYPE_DISK || ::GetFileInformationByHandle(handle, &info) == FALSE ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    attempt.reason = "not a regular file";
    attempt.file.reset();
    return attempt;
  }
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  // Asks for one byte at offset 4294967296 and returns at once instead of waiting. Locking past
  // the end of a file is allowed, and the lock lasts as long as the handle stays open.
  if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) == FALSE) {
    const DWORD error = ::GetLastError();
    // Another writer has the lock: `reason` stays empty, which LockFailure reads as held and not
    // as an error.
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      char text[32] = {};
      DWORD got = 0;
      if (::ReadFile(handle, text, sizeof text - 1, &got, nullptr) != FALSE && got > 0) {
        unsigned long pid = 0;
        // Parsing stops at the line end, so "1234\r\n" gives "process 1234". An empty or
        // unreadable file leaves the holder unnamed.
        if (std::from_chars(text, text + got, pid).ec == std::errc{}) attempt.holder = "process " + std::to_string(pid);
      }
    } else {
      attempt.reason = ReasonOf(error);
    }
    attempt.file.reset();
    return attempt;
  }
  attempt.taken = true;
  // Who holds it, for a writer that has to wait.
  const std::string holder = std::to_string(::GetCurrentProcessId()) + "\r\n";
  DWORD written = 0;
  // Nothing has been read or written on this handle, so its position is 0 and this empties the
  // file of the previous holder's id. The lock counts as taken even if this or the write fails.
  if (::SetEndOfFile(handle) != FALSE) {
    (void)::WriteFile(handle, holder.data(), static_cast<DWORD>(holder.size()), &written, nullptr);  // a courtesy
  }
  return attempt;
}

}  // namespace yestral::platform::os
