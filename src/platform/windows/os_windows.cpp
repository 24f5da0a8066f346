// The operating-system layer on Windows: files through the ANSI Win32 API,
// PATH split at ";" with drive letters and per-drive current directories, as
// a DOS configuration expects them.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../faults.h"
#include "../names.h"
#include "../os.h"
#include "../platform.h"
#include "raw_file_windows.h"

namespace yestral::platform {

namespace {

// Win32 transfers take a DWORD count; larger requests go in pieces.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

bool WriteAllToHandle(HANDLE handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    const auto chunk = static_cast<DWORD>(std::min(size, kLargestTransfer));
    DWORD written = 0;
    if (::WriteFile(handle, bytes, chunk, &written, nullptr) == FALSE || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `directory` and `name` joined by a backslash, unless the directory already
// ends in a separator.
std::string JoinName(std::string directory, std::string_view name) {
  if (directory.empty() || !IsSeparator(directory.back())) directory += '\\';
  directory += name;
  return directory;
}

std::optional<std::string> CurrentDirectory() {
  const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return std::nullopt;
  std::string directory(needed, '\0');
  const DWORD length = ::GetCurrentDirectoryA(needed, directory.data());
  if (length == 0 || length >= needed) return std::nullopt;
  directory.resize(length);
  return directory;
}

// What the system makes of `relative` against its current directories: "X:"
// gives drive X's current directory, "\" the root of the current drive.
std::optional<std::string> FullName(const std::string& relative) {
  const DWORD needed = ::GetFullPathNameA(relative.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::string full(needed, '\0');
  const DWORD length = ::GetFullPathNameA(relative.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return std::nullopt;
  full.resize(length);
  return full;
}

bool IsDirectory(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Any entry counts: hidden, system, read-only files and directories alike.
// A file another program holds open without sharing still exists.
bool EntryExists(const std::string& name) {
  return ::GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES || ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Whether an open file is on disk and has any of `attributes` (or they cannot
// be read); a device or a pipe has none.
bool HasAnyAttribute(HANDLE handle, DWORD attributes) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) == FALSE || (info.dwFileAttributes & attributes) != 0;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {.volume = info.dwVolumeSerialNumber,
          .file = (std::uint64_t{info.nFileIndexHigh} << 32U) | std::uint64_t{info.nFileIndexLow}};
}

// The identity of an open file on disk; nothing for a device or a pipe.
std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || ::GetFileInformationByHandle(handle, &info) == FALSE) {
    return std::nullopt;
  }
  return IdentityOf(info);
}

// The directory a PATH entry names, or nothing when it is relative to a
// current directory that cannot be read (such as that of a missing drive).
std::optional<std::string> EntryDirectory(std::string_view entry) {
  const bool has_drive = entry.size() >= 2 && IsAsciiLetter(entry[0]) && entry[1] == ':';
  const std::string_view rest = has_drive ? entry.substr(2) : entry;
  std::string root;  // "X:", or "\\server\share" when the current drive is a share
  if (has_drive) {
    root = std::string(entry.substr(0, 2));
  } else {
    std::optional<std::string> current_root = FullName("\\");
    if (!current_root) return std::nullopt;
    root = std::move(*current_root);
    if (!root.empty() && IsSeparator(root.back())) root.pop_back();
  }
  if (rest.empty()) return root + '\\';
  if (IsSeparator(rest.front())) return root + std::string(rest);
  const std::optional<std::string> base = has_drive ? FullName(root) : CurrentDirectory();
  if (!base || !IsDirectory(*base)) return std::nullopt;
  return JoinName(*base, rest);
}

}  // namespace

// --- Console and clock -----------------------------------------------------

bool IsColourTerminal(ReportStream stream) {
  const HANDLE handle = ::GetStdHandle(stream == ReportStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || ::GetConsoleMode(handle, &mode) == FALSE) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void ClearScreen() {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // A pipe or a file is no console and receives nothing.
  if (out == nullptr || out == INVALID_HANDLE_VALUE || ::GetConsoleMode(out, &mode) == FALSE) return;
  // Failures below are no reason to stop the run: the screen just stays.
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    constexpr std::string_view kClear = "\x1b[2J\x1b[H";
    (void)WriteAllToHandle(out, kClear.data(), kClear.size());
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (::GetConsoleScreenBufferInfo(out, &screen) == FALSE) return;
  const DWORD cells =
      static_cast<DWORD>(std::max<SHORT>(screen.dwSize.X, 0)) * static_cast<DWORD>(std::max<SHORT>(screen.dwSize.Y, 0));
  const COORD home{0, 0};
  DWORD done = 0;
  (void)::FillConsoleOutputCharacterA(out, ' ', cells, home, &done);
  (void)::FillConsoleOutputAttribute(out, screen.wAttributes, cells, home, &done);
  (void)::SetConsoleCursorPosition(out, home);
}

// A handle the program opens never becomes a standard handle by itself, as a
// descriptor does on POSIX, so a closed standard stream is left closed:
// writes to it fail and are dropped.
bool OpenStandardStreams() { return true; }

std::optional<LocalDate> CurrentLocalDate() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  if (local.wMonth < 1 || local.wMonth > 12 || local.wDay < 1 || local.wDay > 31) return std::nullopt;
  return LocalDate{.month = local.wMonth, .day = local.wDay, .year = local.wYear};
}

std::optional<int> CurrentLocalYear() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  if (local.wYear < 1601) return std::nullopt;
  return local.wYear;
}

std::optional<LocalDay> LocalDayAt(std::int64_t seconds) {
  const auto moment = static_cast<__time64_t>(seconds);
  std::tm local{};
  if (::_localtime64_s(&local, &moment) != 0) return std::nullopt;
  return LocalDay{.year = local.tm_year + 1900, .month = local.tm_mon + 1, .day = local.tm_mday};
}

// --- File search -----------------------------------------------------------

namespace {

// Opens `place` once and checks the open handle: a file on disk that is no
// directory is read from that same handle; anything else there (a
// directory, a device, a pipe, a file that cannot be opened) is a find that
// cannot be read. False when nothing of that name is there.
bool OpenPlace(const std::string& place, RawFilePtr& file, std::string& failure) {
  // Backup semantics let a directory be opened too, so that it is told
  // from a missing entry by its handle.
  const HANDLE handle = ::CreateFileA(place.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
                                      nullptr);
  // Nothing is read from an entry that did not open; whether it is there
  // only decides whether the search ends.
  if (handle == INVALID_HANDLE_VALUE) {
    failure = os::LastFailure();
    return EntryExists(place);
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK || HasAnyAttribute(handle, FILE_ATTRIBUTE_DIRECTORY)) {
    failure = HasAnyAttribute(handle, FILE_ATTRIBUTE_DIRECTORY) ? "it is a directory" : "not a regular file";
    ::CloseHandle(handle);
    return true;
  }
  file = RawFilePtr(new RawFile(handle, true));
  return true;
}

}  // namespace

// The current directory's entry is taken whoever owns it, as on DOS, and so
// is the home directory's.
// Windows has no owner rule for the search: what is found is taken.
std::optional<PassedOver> OwnerObjection(const std::string& /*name*/) { return std::nullopt; }

SearchResult OpenOnSearchPath(std::string_view name, const std::optional<std::string>& home) {
  SearchResult result;
  std::vector<std::string> places;
  if (const std::optional<std::string> here = CurrentDirectory()) places.push_back(JoinName(*here, name));
  // Entries stand as written, spaces included; a ";" at the end adds none.
  for (const std::string& entry : SearchPathEntries()) {
    if (const std::optional<std::string> directory = EntryDirectory(entry)) places.push_back(JoinName(*directory, name));
  }
  const std::size_t home_place = places.size();
  if (home && !home->empty()) places.push_back(JoinName(*home, name));
  for (std::size_t index = 0; index < places.size(); ++index) {
    std::string& place = places[index];
    result.failure.clear();  // a place that holds nothing gives no reason
    if (os::HasNulByte(place) || !OpenPlace(place, result.file, result.failure)) continue;
    result.place = std::move(place);
    result.at_home = index == home_place;
    return result;
  }
  return result;
}

// --- Which file a name reaches -------------------------------------------------

// The file system finds YEST.JUN for yest.jun by itself.
std::optional<FileIdentity> IdentifyFile(const std::string& name) {
  if (os::HasNulByte(name)) return std::nullopt;
  // No access asked for: only the identity is read. Backup semantics let a
  // directory be opened too.
  const HANDLE handle = ::CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  ::CloseHandle(handle);
  return identity;
}

// --- Raw files ---------------------------------------------------------------

namespace os {

std::string LastFailure() {
  const DWORD error = ::GetLastError();
  if (error == 0) return {};
  char* text = nullptr;
  const DWORD size = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<char*>(&text), 0, nullptr);  // NOLINT: the API takes the buffer's address this way
  if (size == 0 || text == nullptr) return "error " + std::to_string(error);
  std::string out(text, size);
  ::LocalFree(text);
  // The system ends its words with a full stop and CR LF.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  return out;
}

RawFilePtr OpenForReading(const std::string& name) {
  if (HasNulByte(name)) return nullptr;
  // The file system finds YEST.JUN for yest.jun by itself.
  const HANDLE handle =
      ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // Only a file on disk is an input: a pipe or a device (CON, COM1) would
  // hold the run up or feed it without end.
  const bool directory = HasAnyAttribute(handle, FILE_ATTRIBUTE_DIRECTORY);
  if (::GetFileType(handle) != FILE_TYPE_DISK || directory) {
    ::CloseHandle(handle);
    ::SetLastError(directory ? ERROR_DIRECTORY : 0);  // other kinds of file have no reason of their own
    return nullptr;
  }
  return RawFilePtr(new RawFile(handle, true));
}

// The file system finds YEST.JUN for yest.jun; the directory entry gives
// the last component's letter case as it is on disk. A name with the
// wildcards * or ? is no pattern here and keeps its letters.
std::string NameOnDisk(const std::string& name) {
  if (name.empty() || HasNulByte(name) || name.find_first_of("*?") != std::string::npos) return name;
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA(name.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return name;
  ::FindClose(search);
  const std::size_t base = name.find_last_of("\\/:") + 1;  // 0 without a directory
  const std::string_view on_disk(found.cFileName);
  // Only a different letter case is taken; a short 8.3 match keeps the name asked for.
  if (!EqualIgnoringAsciiCase(on_disk, std::string_view(name).substr(base))) return name;
  return name.substr(0, base) + std::string(on_disk);
}

RawFilePtr CreateForWriting(const std::string& name, std::span<const FileIdentity> keep) {
  if (name.empty() || HasNulByte(name)) return nullptr;
  // One open: OPEN_ALWAYS creates a missing file and leaves an existing one
  // as it is, with its attributes, until the checks below allow emptying it.
  const HANDLE handle =
      ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // Windows itself refuses to open a read-only file for writing, but Wine run
  // as root lets it through: the attribute is checked here too, so a bulletin
  // marked read-only stays as it was everywhere. A file the run reads is
  // never its bulletin, whatever name reaches it; a pipe would wait for a
  // reader. A character device (CON, NUL) is not emptied.
  const DWORD type = ::GetFileType(handle);
  const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  const bool refused = type == FILE_TYPE_PIPE ||
                       (identity && std::ranges::find(keep, *identity) != keep.end()) ||
                       HasAnyAttribute(handle, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY) ||
                       (type == FILE_TYPE_DISK && ::SetEndOfFile(handle) == FALSE);
  if (refused) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return RawFilePtr(new RawFile(handle, true));
}

// Standard output is written through its handle, past the C runtime: no text
// mode can turn the CR LF of a bulletin into CR CR LF. Whatever the runtime
// still buffers goes out first, so the order of the bytes holds.
RawFilePtr StandardOutput() {
  (void)std::fflush(stdout);
  return RawFilePtr(new RawFile(::GetStdHandle(STD_OUTPUT_HANDLE), false));
}

RawFilePtr StandardError() {
  (void)std::fflush(stderr);
  return RawFilePtr(new RawFile(::GetStdHandle(STD_ERROR_HANDLE), false));
}

std::optional<FileStamp> StampOf(const RawFile& file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file.handle()) != FILE_TYPE_DISK || ::GetFileInformationByHandle(file.handle(), &info) == FALSE ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return FileStamp{
      .identity = IdentityOf(info),
      .size = (std::uint64_t{info.nFileSizeHigh} << 32U) | std::uint64_t{info.nFileSizeLow},
      .modified = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32U) |
                                            std::uint64_t{info.ftLastWriteTime.dwLowDateTime})};
}

std::optional<FileStamp> StampAtOpen(const RawFile& file) { return StampOf(file); }

std::optional<std::uint64_t> FileSize(const RawFile& file) {
  LARGE_INTEGER size{};
  if (::GetFileType(file.handle()) != FILE_TYPE_DISK || ::GetFileSizeEx(file.handle(), &size) == 0 ||
      size.QuadPart < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::ptrdiff_t ReadSome(RawFile& file, char* buffer, std::size_t size) {
  const auto chunk = static_cast<DWORD>(std::min(size, kLargestTransfer));
  DWORD got = 0;
  if (::ReadFile(file.handle(), buffer, chunk, &got, nullptr) != FALSE) return static_cast<std::ptrdiff_t>(got);
  // A pipe whose writer has gone is at its end, not broken.
  const DWORD error = ::GetLastError();
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
}

std::ptrdiff_t ReadAt(const RawFile& file, std::uint64_t offset, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((offset + got) & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32U);
    const auto chunk = static_cast<DWORD>(std::min(size - got, kLargestTransfer));
    DWORD read = 0;
    if (::ReadFile(file.handle(), buffer + got, chunk, &read, &at) == FALSE) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (read == 0) break;
    got += read;
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace os

// The windowed reading is for the POSIX backend; here the run reads in turn.
int UsableProcessors() { return 1; }

namespace os {

// Seeking changes the file, though not the handle object.
// cppcheck-suppress constParameter
bool SeekTo(RawFile& file, std::uint64_t offset) {
  LARGE_INTEGER distance{};
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return false;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(file.handle(), distance, nullptr, FILE_BEGIN) != FALSE;
}

// Writing changes the file, though not the handle object.
// cppcheck-suppress constParameter
bool WriteAll(RawFile& file, const char* bytes, std::size_t size) {
  return WriteAllToHandle(file.handle(), bytes, size);
}

bool Close(RawFilePtr file) {
  if (!file) return true;
  RawFile* const raw = file.release();
  bool ok = true;
  if (raw->owned()) ok = ::CloseHandle(raw->handle()) != FALSE;
  delete raw;
  return ok;
}

void RemoveFile(const std::string& name) {
  if (HasNulByte(name)) return;
  ::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  (void)::DeleteFileA(name.c_str());  // a staged file left over is harmless
}

}  // namespace os
// --- Whether a file can be created ------------------------------------------------

std::optional<CreateObstacle> ObstacleToCreating(const std::string& name) {
  if (name.empty() || os::HasNulByte(name)) return CreateObstacle::kNoDirectory;
  const DWORD attributes = ::GetFileAttributesA(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return CreateObstacle::kDirectory;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return CreateObstacle::kReadOnly;
    return std::nullopt;
  }
  const std::size_t separator = name.find_last_of("\\/:");
  if (separator == std::string::npos) return std::nullopt;  // the current directory
  std::string directory = name.substr(0, separator + 1);
  if (directory.back() == ':') directory += ".";
  if (!IsDirectory(directory)) return CreateObstacle::kNoDirectory;
  return std::nullopt;
}

// Names are compared as the file system does: GetFullPathName drops the
// dots and spaces that end a name, and letter case is left to the caller.
std::vector<EntryPlace> EntriesReached(const std::string& name) {
  if (os::HasNulByte(name)) return {};
  const std::optional<std::string> full = FullName(name);
  if (!full) return {};
  const std::size_t separator = full->find_last_of("\\/");
  const std::string directory = separator == std::string::npos ? std::string() : full->substr(0, separator + 1);
  std::optional<FileIdentity> identity;
  // No access asked for: only the directory's identity is read.
  const HANDLE handle = ::CreateFileA(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    if (HasAnyAttribute(handle, FILE_ATTRIBUTE_DIRECTORY)) identity = IdentityOfHandle(handle);
    ::CloseHandle(handle);
  }
  return {{.directory = identity, .directory_name = directory, .entry = full->substr(directory.size())}};
}

std::vector<NameReach> ReachOfNames(const std::vector<std::string>& names) {
  std::vector<NameReach> reaches(names.size());
  std::ranges::transform(names, reaches.begin(), [](const std::string& name) {
    return NameReach{.identity = IdentifyFile(name), .entries = EntriesReached(name)};
  });
  return reaches;
}

}  // namespace yestral::platform

// --- Setting up a user ---------------------------------------------------------

namespace yestral::platform {

std::optional<std::string> EnvironmentValue(const std::string& name) {
  const DWORD needed = ::GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::string value(needed, '\0');
  const DWORD length = ::GetEnvironmentVariableA(name.c_str(), value.data(), needed);
  if (length >= needed) return std::nullopt;
  value.resize(length);
  return value;
}

namespace {

// A drive and its root ("C:\Users\ann"), or a share ("\\server\ann").
bool IsAbsoluteName(std::string_view name) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  const bool drive = name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) != 0 && name[1] == ':' &&
                     separator(name[2]);
  return drive || (name.size() >= 2 && separator(name[0]) && separator(name[1]));
}

}  // namespace

std::optional<std::string> HomeDirectory() {
  std::optional<std::string> home = EnvironmentValue("USERPROFILE");
  if (!home || !IsAbsoluteName(*home)) return std::nullopt;
  return home;
}

std::optional<IgnoredHome> HomeNotTaken() {
  std::optional<std::string> home = EnvironmentValue("USERPROFILE");
  if (!home || home->empty() || IsAbsoluteName(*home)) return std::nullopt;
  return IgnoredHome{.variable = "USERPROFILE", .value = std::move(*home)};
}

std::optional<std::string> WorkingDirectory() { return CurrentDirectory(); }

std::vector<std::string> SearchPathEntries() {
  return os::SplitSearchPath(EnvironmentValue("PATH").value_or(""), ';');
}

bool NameExists(const std::string& name) { return !os::HasNulByte(name) && EntryExists(name); }

bool NameIsDirectory(const std::string& name) { return !os::HasNulByte(name) && IsDirectory(name); }

bool CreateDirectories(const std::string& name) {
  if (name.empty() || os::HasNulByte(name)) return false;
  // Each parent in turn, after any drive letter; those already there are fine.
  const std::size_t first = name.size() >= 2 && name[1] == ':' ? 3 : 1;
  for (std::size_t at = name.find_first_of("\\/", first); ; at = name.find_first_of("\\/", at + 1)) {
    const std::string part = name.substr(0, at);
    if (::CreateDirectoryA(part.c_str(), nullptr) == FALSE && ::GetLastError() != ERROR_ALREADY_EXISTS &&
        !IsDirectory(part)) {
      return false;
    }
    if (at == std::string::npos) break;
  }
  return IsDirectory(name);
}

// Windows tells what an access list allows only on trying; the write itself
// reports a refusal.
bool DirectoryTakesNewEntries(const std::string& name) { return NameIsDirectory(name); }

std::string ObstacleToNewEntries(const std::string& name) {
  return NameIsDirectory(name) ? std::string() : std::string("it is no directory");
}

bool RemoveFile(const std::string& name) {
  if (os::HasNulByte(name)) return false;
  return ::DeleteFileA(name.c_str()) != FALSE || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool RemoveEmptyDirectory(const std::string& name) {
  if (os::HasNulByte(name)) return false;
  return ::RemoveDirectoryA(name.c_str()) != FALSE || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

NewFileOutcome WriteNewFile(const std::string& name, std::string_view bytes) {
  if (name.empty() || os::HasNulByte(name) || FaultStrikes(Fault::kNewFile)) return NewFileOutcome::kFailed;
  const HANDLE handle =
      ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_FILE_EXISTS ? NewFileOutcome::kExists : NewFileOutcome::kFailed;
  }
  const bool written = WriteAllToHandle(handle, bytes.data(), bytes.size());
  if (::CloseHandle(handle) == FALSE || !written) {
    (void)::DeleteFileA(name.c_str());  // a half-written file would be taken for data
    return NewFileOutcome::kFailed;
  }
  return NewFileOutcome::kWritten;
}

}  // namespace yestral::platform
