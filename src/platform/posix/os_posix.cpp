// The operating-system layer on POSIX systems: files through open(2) and
// read(2), PATH split at ":", names matched with an ASCII letter-case fallback.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "../os.h"
#include "../platform.h"

namespace yestral::platform {

class RawFile {
 public:
  RawFile(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
  [[nodiscard]] int descriptor() const { return descriptor_; }
  [[nodiscard]] bool owned() const { return owned_; }

 private:
  int descriptor_;
  bool owned_;  // false for standard output, which stays open
};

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

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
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

// A name read from a file may hold a NUL byte; the system would see only the
// part before it and open another file.
bool HasNulByte(const std::string& name) { return name.find('\0') != std::string::npos; }

int OpenDescriptorForReading(const std::string& name) {
  int descriptor = -1;
  do {
    descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

// --- Console and clock -----------------------------------------------------

void ClearScreen() {
  if (::isatty(STDOUT_FILENO) == 0) return;
  constexpr std::string_view kClear = "\x1b[2J\x1b[H";
  // A terminal that cannot take these bytes is no reason to stop the run.
  (void)WriteAllToDescriptor(STDOUT_FILENO, kClear.data(), kClear.size());
}

LocalDate CurrentLocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  if (::localtime_r(&now, &local) == nullptr) return {};
  return {local.tm_mon + 1, local.tm_mday};
}

// --- File search -----------------------------------------------------------

std::optional<std::string> FindOnSearchPath(std::string_view name) {
  const std::string base(name);
  if (auto found = FindEntry("", base)) return found;
  const char* search_path = std::getenv("PATH");
  if (search_path == nullptr) return std::nullopt;
  std::string_view rest = search_path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    std::string directory(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    // An empty entry is the current directory; any other gets a "/" unless
    // it ends in one already.
    if (!directory.empty() && directory.back() != '/') directory += '/';
    if (auto found = FindEntry(directory, base)) return found;
  }
  return std::nullopt;
}

// --- Raw files ---------------------------------------------------------------

namespace os {

RawFilePtr OpenForReading(const std::string& name) {
  if (HasNulByte(name)) return nullptr;
  int descriptor = OpenDescriptorForReading(name);
  // Files copied from an old disk may carry upper-case names: YEST.JUN.
  if (descriptor < 0 && errno == ENOENT) descriptor = OpenDescriptorForReading(ResolveLetterCase(name));
  if (descriptor < 0) return nullptr;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
#ifdef POSIX_FADV_SEQUENTIAL
  (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);  // only a hint
#endif
  return RawFilePtr(new RawFile(descriptor, true));
}

std::string NameOnDisk(const std::string& name) {
  if (HasNulByte(name) || EntryExists(name)) return name;
  return ResolveLetterCase(name);
}

RawFilePtr CreateForWriting(const std::string& name) {
  if (name.empty() || HasNulByte(name)) return nullptr;
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  constexpr mode_t kNewFileMode = 0666;
  int descriptor = ::open(name.c_str(), kFlags | O_CREAT | O_EXCL, kNewFileMode);
  if (descriptor >= 0) return RawFilePtr(new RawFile(descriptor, true));
  if (errno != EEXIST) return nullptr;

  // An existing entry: refuse a file nobody may write to, even as root, so
  // a bulletin marked read-only stays as it was; empty any other.
  descriptor = ::open(name.c_str(), kFlags);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  const bool ok = ::fstat(descriptor, &info) == 0 &&
                  (!S_ISREG(info.st_mode) || ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                                              ::ftruncate(descriptor, 0) == 0));
  if (!ok) {
    ::close(descriptor);
    return nullptr;
  }
  return RawFilePtr(new RawFile(descriptor, true));
}

RawFilePtr StandardOutput() { return RawFilePtr(new RawFile(STDOUT_FILENO, false)); }

RawFilePtr StandardError() { return RawFilePtr(new RawFile(STDERR_FILENO, false)); }

// Reading and writing change the file, though not the descriptor object.
// cppcheck-suppress constParameter
std::ptrdiff_t ReadSome(RawFile& file, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(file.descriptor(), buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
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

std::optional<std::string> WriteFileBeside(const std::string& name, std::string_view bytes) {
  if (name.empty() || HasNulByte(name)) return std::nullopt;
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string staged = directory + "." + base + ".new-XXXXXX";
  const int descriptor = ::mkstemp(staged.data());
  if (descriptor < 0) return std::nullopt;
  struct stat existing {};
  mode_t mode = 0;
  if (::stat(name.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool ok = ::fchmod(descriptor, mode) == 0 && WriteAllToDescriptor(descriptor, bytes.data(), bytes.size()) &&
                  ::fsync(descriptor) == 0;
  if (::close(descriptor) != 0 || !ok) {
    ::unlink(staged.c_str());
    return std::nullopt;
  }
  return staged;
}

bool RenameOver(const std::string& from, const std::string& to) {
  if (HasNulByte(from) || HasNulByte(to) || ::rename(from.c_str(), to.c_str()) != 0) return false;
  // The rename itself reaches the disk with its directory.
  const std::size_t slash = to.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string(".") : to.substr(0, slash + 1);
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    (void)::fsync(descriptor);  // the file is in place already; this only hastens it
    ::close(descriptor);
  }
  return true;
}

void RemoveFile(const std::string& name) {
  if (!HasNulByte(name)) (void)::unlink(name.c_str());  // a staged file left over is harmless
}

}  // namespace os
// --- Whether a file can be created ------------------------------------------------

bool CanCreateFile(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0) {
    // As OutputStream::Create: a file without a write permission bit is read-only, even for root.
    return !S_ISDIR(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(name.c_str(), W_OK) == 0;
  }
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
  return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(directory.c_str(), W_OK | X_OK) == 0;
}

}  // namespace yestral::platform
