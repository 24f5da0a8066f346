// The operating-system layer on POSIX systems: files through open(2) and
// read(2), PATH split at ":", names matched with an ASCII letter-case fallback.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "../faults.h"
#include "../os.h"
#include "../platform.h"
#include "raw_file_posix.h"

namespace yestral::platform {

namespace {

bool WriteAllToDescriptor(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool EntryExists(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0;
}

// The name of the entry in `directory` (a prefix ending in "/", or empty for
// the current directory) that is `base` exactly or, failing that, differs from
// it only in ASCII letter case; the first such in byte order.
std::optional<std::string> FindEntry(const std::string& directory, const std::string& base) {
  if (EntryExists(directory + base)) return directory + base;
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (EqualIgnoringAsciiCase(entry_name, base) && (!best || entry_name < *best)) best = std::string(entry_name);
  }
  ::closedir(listing);
  if (!best) return std::nullopt;
  return directory + *best;
}

// `name` with its last component replaced by the entry of its directory that
// differs from it only in ASCII letter case; `name` itself when there is none.
std::string ResolveLetterCase(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base_start = slash == std::string::npos ? 0 : slash + 1;
  if (base_start == name.size()) return name;
  return FindEntry(name.substr(0, base_start), name.substr(base_start)).value_or(name);
}

// The name that creating `name` makes or opens: for a symbolic link, the end
// of its chain of links (which a dangling link creates); `name` otherwise.
std::string EndOfLinks(std::string name) {
  constexpr int kMostLinks = 40;  // as the kernel follows them
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::error_code not_a_link;
    const std::filesystem::path target = std::filesystem::read_symlink(name, not_a_link);
    if (not_a_link) break;
    name = target.is_absolute() ? target.string() : (std::filesystem::path(name).parent_path() / target).string();
  }
  return name;
}

bool IsKept(const FileIdentity& identity, std::span<const FileIdentity> keep) {
  return std::ranges::find(keep, identity) != keep.end();
}

// Whether a bulletin may be written into an open file of this kind: a
// terminal or /dev/null as it is, a regular file only when some write
// permission bit is set (so "read-only" holds even for root). A FIFO would
// wait for a reader, and a socket, a directory or a disk device is no
// bulletin.
bool IsWritableKind(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) return true;
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Reading and writing wait again on a descriptor opened with O_NONBLOCK:
// none of the other flags it was opened with (access mode, O_CLOEXEC,
// O_NOCTTY) is one that F_SETFL keeps or changes, so none needs reading first.
bool ClearNonBlocking(int descriptor) { return ::fcntl(descriptor, F_SETFL, 0) == 0; }

bool EmptyFile(int descriptor) {
  int result = -1;
  do {
    result = ::ftruncate(descriptor, 0);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Without waiting: a FIFO opened for reading would wait for a writer, and
// one that has a writer would wait for its bytes.
int OpenDescriptorForReading(const std::string& name) {
  int descriptor = -1;
  do {
    descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// Below this size the system's own read-ahead holds the whole file, and a
// hint that it is read in order would only cost a call.
constexpr off_t kSequentialHintFrom = off_t{512} * 1024;

}  // namespace

// --- Console and clock -----------------------------------------------------

void ClearScreen() {
  if (::isatty(STDOUT_FILENO) == 0) return;
  constexpr std::string_view kClear = "\x1b[2J\x1b[H";
  // A terminal that cannot take these bytes is no reason to stop the run.
  (void)WriteAllToDescriptor(STDOUT_FILENO, kClear.data(), kClear.size());
}

bool OpenStandardStreams() {
  // One look at all three: poll marks a closed descriptor POLLNVAL.
  std::array<pollfd, 3> streams{{{.fd = STDIN_FILENO, .events = 0, .revents = 0},
                                 {.fd = STDOUT_FILENO, .events = 0, .revents = 0},
                                 {.fd = STDERR_FILENO, .events = 0, .revents = 0}}};
  int polled = -1;
  do {
    polled = ::poll(streams.data(), streams.size(), 0);
  } while (polled < 0 && errno == EINTR);
  for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard) {
    const bool closed = polled < 0 ? ::fcntl(standard, F_GETFD) < 0 && errno == EBADF
                                   : (streams[static_cast<std::size_t>(standard)].revents & POLLNVAL) != 0;
    if (!closed) continue;
    // The lowest free descriptor is the closed one.
    const int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null != standard) {
      if (null >= 0) ::close(null);
      return false;
    }
  }
  return true;
}

bool IsColourTerminal(ReportStream stream) {
  return ::isatty(stream == ReportStream::kOutput ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

std::optional<LocalDate> CurrentLocalDate() {
  // One second before 1970 is -1 too: only errno tells a failure.
  errno = 0;
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  if ((now == static_cast<std::time_t>(-1) && errno != 0) || ::localtime_r(&now, &local) == nullptr) {
    return std::nullopt;
  }
  return LocalDate{.month = local.tm_mon + 1, .day = local.tm_mday, .year = local.tm_year + 1900};
}

std::optional<int> CurrentLocalYear() {
  errno = 0;
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
  const std::optional<LocalDay> today = LocalDayAt(now);
  if (!today) return std::nullopt;
  return today->year;
}

std::optional<LocalDay> LocalDayAt(std::int64_t seconds) {
  const auto moment = static_cast<std::time_t>(seconds);
  std::tm local {};
  if (static_cast<std::int64_t>(moment) != seconds || ::localtime_r(&moment, &local) == nullptr) return std::nullopt;
  return LocalDay{.year = local.tm_year + 1900, .month = local.tm_mon + 1, .day = local.tm_mday};
}

// --- Which file a name reaches -------------------------------------------------

std::optional<FileIdentity> IdentifyFile(const std::string& name) {
  if (os::HasNulByte(name)) return std::nullopt;
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0 &&
      (errno != ENOENT || ::stat(ResolveLetterCase(name).c_str(), &info) != 0)) {
    return std::nullopt;
  }
  return IdentityOf(info);
}

// --- Raw files ---------------------------------------------------------------

namespace os {

std::string LastFailure() { return errno == 0 ? std::string() : std::system_category().message(errno); }

RawFilePtr OpenForReading(const std::string& name) {
  if (HasNulByte(name)) return nullptr;
  int descriptor = OpenDescriptorForReading(name);
  // Files copied from an old disk may carry upper-case names: YEST.JUN.
  if (descriptor < 0 && errno == ENOENT) descriptor = OpenDescriptorForReading(ResolveLetterCase(name));
  if (descriptor < 0) return nullptr;
  // Only a regular file is an input: a FIFO, a socket, a device (such as a
  // link to /dev/zero) or a directory would hold the run up or feed it
  // without end. Once that is known, reads may wait again.
  struct stat info {};
  const bool stated = ::fstat(descriptor, &info) == 0;
  if (!stated || !S_ISREG(info.st_mode) || !ClearNonBlocking(descriptor)) {
    // The system's reason, or for a directory its own; other kinds of file
    // have none.
    const int failure = (!stated || S_ISREG(info.st_mode)) ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    ::close(descriptor);
    errno = failure;
    return nullptr;
  }
#ifdef POSIX_FADV_SEQUENTIAL
  if (info.st_size >= kSequentialHintFrom) {
    (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);  // only a hint
  }
#endif
  return RawFilePtr(new RawFile(descriptor, true, StampOfStatus(info)));
}

std::string NameOnDisk(const std::string& name) {
  if (HasNulByte(name) || EntryExists(name)) return name;
  return ResolveLetterCase(name);
}

RawFilePtr CreateForWriting(const std::string& name, std::span<const FileIdentity> keep) {
  if (name.empty() || HasNulByte(name)) return nullptr;
  // A name that differs from a kept file's only in letter case reaches it
  // as far as the program's own reading goes, and so does a dangling link to
  // such a name: the file it would create would take the kept one's place.
  // An existing entry that is no link is itself what the open reaches: one
  // look tells.
  struct stat entry {};
  const bool plain_entry = ::lstat(name.c_str(), &entry) == 0 && !S_ISLNK(entry.st_mode);
  const std::optional<FileIdentity> reached = plain_entry ? IdentityOf(entry) : IdentifyFile(EndOfLinks(name));
  if (reached && IsKept(*reached, keep)) return nullptr;
  // One open with O_CREAT, so that the kernel's protections for shared
  // sticky directories (protected_regular, protected_fifos) apply; without
  // O_TRUNC, so that nothing is emptied before the checks below; and with
  // O_NONBLOCK, so that a FIFO without a reader fails at once (ENXIO) rather
  // than waiting for one.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  constexpr mode_t kNewFileMode = 0666;  // less the umask
  int descriptor = -1;
  do {
    descriptor = ::open(name.c_str(), kFlags, kNewFileMode);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  // An existing regular file is emptied here, once the checks allow it and
  // before anything is written: a run stopped at any later point leaves a
  // beginning of the new bytes, never an old byte after a new one.
  const bool ok = ::fstat(descriptor, &info) == 0 && !IsKept(IdentityOf(info), keep) && IsWritableKind(info) &&
                  (!S_ISREG(info.st_mode) || EmptyFile(descriptor)) && ClearNonBlocking(descriptor);
  if (!ok) {
    ::close(descriptor);
    return nullptr;
  }
  return RawFilePtr(new RawFile(descriptor, true));
}

RawFilePtr StandardOutput() { return RawFilePtr(new RawFile(STDOUT_FILENO, false)); }

RawFilePtr StandardError() { return RawFilePtr(new RawFile(STDERR_FILENO, false)); }

std::optional<FileStamp> StampOf(const RawFile& file) {
  struct stat info {};
  if (::fstat(file.descriptor(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;
  return StampOfStatus(info);
}

std::optional<FileStamp> StampAtOpen(const RawFile& file) {
  return file.stamp_at_open() ? file.stamp_at_open() : StampOf(file);
}

std::optional<std::uint64_t> FileSize(const RawFile& file) {
  struct stat info {};
  if (::fstat(file.descriptor(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// Reading and writing change the file, though not the descriptor object.
// cppcheck-suppress constParameter
std::ptrdiff_t ReadSome(RawFile& file, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(file.descriptor(), buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

std::ptrdiff_t ReadAt(const RawFile& file, std::uint64_t offset, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    if (offset + got > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return -1;
    const ssize_t read = ::pread(file.descriptor(), buffer + got, size - got, static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return -1;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace os

int UsableProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return std::max(CPU_COUNT(&allowed), 1);
}

namespace os {

// Seeking changes the file, though not the descriptor object.
// cppcheck-suppress constParameter
bool SeekTo(RawFile& file, std::uint64_t offset) {
  return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
         ::lseek(file.descriptor(), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

// Reading and writing change the file, though not the descriptor object.
// cppcheck-suppress constParameter
bool WriteAll(RawFile& file, const char* bytes, std::size_t size) {
  return WriteAllToDescriptor(file.descriptor(), bytes, size);
}

bool Close(RawFilePtr file) {
  if (!file) return true;
  RawFile* const raw = file.release();
  bool ok = true;
  if (raw->owned()) ok = ::close(raw->descriptor()) == 0;
  delete raw;
  return ok;
}

void RemoveFile(const std::string& name) {
  if (!HasNulByte(name)) (void)::unlink(name.c_str());  // a staged file left over is harmless
}

}  // namespace os
}  // namespace yestral::platform

// --- Setting up a user ---------------------------------------------------------

namespace yestral::platform {

std::optional<std::string> EnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> HomeDirectory() {
  std::optional<std::string> home = EnvironmentValue("HOME");
  if (!home || !home->starts_with('/')) return std::nullopt;
  return home;
}

std::optional<IgnoredHome> HomeNotTaken() {
  std::optional<std::string> home = EnvironmentValue("HOME");
  if (!home || home->empty() || home->starts_with('/')) return std::nullopt;
  return IgnoredHome{.variable = "HOME", .value = std::move(*home)};
}

std::optional<std::string> WorkingDirectory() {
  std::string directory(256, '\0');
  while (::getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    directory.resize(directory.size() * 2);
  }
  directory.resize(std::char_traits<char>::length(directory.c_str()));
  return directory;
}

std::vector<std::string> SearchPathEntries() {
  return os::SplitSearchPath(EnvironmentValue("PATH").value_or(""), ':');
}

bool NameExists(const std::string& name) { return !os::HasNulByte(name) && EntryExists(name); }

bool NameIsDirectory(const std::string& name) {
  struct stat info {};
  return !os::HasNulByte(name) && ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectories(const std::string& name) {
  if (name.empty() || os::HasNulByte(name)) return false;
  // Each parent in turn, from the root down; those already there are fine.
  for (std::size_t slash = name.find('/', 1); ; slash = name.find('/', slash + 1)) {
    const std::string part = name.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return NameIsDirectory(name);
}

bool DirectoryTakesNewEntries(const std::string& name) { return ObstacleToNewEntries(name).empty(); }

std::string ObstacleToNewEntries(const std::string& name) {
  struct stat info {};
  if (os::HasNulByte(name)) return "its name holds a NUL byte";
  if (::stat(name.c_str(), &info) != 0) return std::system_category().message(errno);
  if (!S_ISDIR(info.st_mode)) return std::system_category().message(ENOTDIR);
  if (::access(name.c_str(), W_OK | X_OK) != 0) return std::system_category().message(errno);
  return {};
}

bool RemoveFile(const std::string& name) {
  return !os::HasNulByte(name) && (::unlink(name.c_str()) == 0 || errno == ENOENT);
}

bool RemoveEmptyDirectory(const std::string& name) {
  return !os::HasNulByte(name) && (::rmdir(name.c_str()) == 0 || errno == ENOENT);
}

NewFileOutcome WriteNewFile(const std::string& name, std::string_view bytes) {
  if (name.empty() || os::HasNulByte(name) || FaultStrikes(Fault::kNewFile)) return NewFileOutcome::kFailed;
  const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) return errno == EEXIST ? NewFileOutcome::kExists : NewFileOutcome::kFailed;
  const bool written = WriteAllToDescriptor(descriptor, bytes.data(), bytes.size());
  if (::close(descriptor) != 0 || !written) {
    ::unlink(name.c_str());
    return NewFileOutcome::kFailed;
  }
  return NewFileOutcome::kWritten;
}

}  // namespace yestral::platform
