// Replacing data files on POSIX systems: regular files opened without
// waiting, links followed only where their owners agree, staged copies that
// keep the original's owner, mode, ACL and extended attributes, and the
// writers' lock through flock(2).
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

#include "../os.h"
#include "../whole_files.h"
#include "../writer_lock.h"
#include "raw_file_posix.h"

namespace yestral::platform::os {
namespace {

std::string ReasonOf(int error) { return std::system_category().message(error); }

int OpenRetrying(const std::string& name, int flags, mode_t mode = 0) {
  int descriptor = -1;
  do {
    descriptor = ::open(name.c_str(), flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The owner of the entry a link's target names: the entry itself, or, for a
// name not there yet, the directory it would be created in.
std::optional<uid_t> OwnerOfTarget(const std::string& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) return info.st_uid;
  if (::stat(DirectoryOf(target).c_str(), &info) == 0) return info.st_uid;
  return std::nullopt;
}

// The user the running program's pid file names: "process 123 of alice".
std::string DescribeHolder(std::string_view text) {
  unsigned long pid = 0;
  unsigned long uid = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  auto [after_pid, pid_error] = std::from_chars(at, end, pid);
  if (pid_error != std::errc{} || after_pid == end || *after_pid != ' ') return {};
  auto [after_uid, uid_error] = std::from_chars(after_pid + 1, end, uid);
  if (uid_error != std::errc{}) return {};
  std::string holder = "process " + std::to_string(pid);
  std::array<char, 4096> buffer{};
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    holder += " of " + std::string(found->pw_name);
  } else {
    holder += " of user " + std::to_string(uid);
  }
  return holder;
}

}  // namespace

std::string DirectoryOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string("./") : name.substr(0, slash + 1);
}

OpenedFile OpenRegularFile(const std::string& name, bool follow_link) {
  OpenedFile opened;
  if (name.empty() || HasNulByte(name)) {
    opened.failure = ReadOutcome::kMissing;
    opened.reason = ReasonOf(ENOENT);
    return opened;
  }
  // Without O_NONBLOCK a FIFO would wait here for a writer.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow_link ? 0 : O_NOFOLLOW);
  const int descriptor = OpenRetrying(name, flags);
  if (descriptor < 0) {
    opened.failure = errno == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kCannotOpen;
    // A socket, which cannot be opened at all, says "no such device".
    opened.reason = errno == ENXIO ? std::string("not a regular file") : LastFailure();
    return opened;
  }
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    opened.reason = S_ISDIR(info.st_mode) ? ReasonOf(EISDIR) : std::string("not a regular file");
    ::close(descriptor);
    return opened;
  }
  const int status = ::fcntl(descriptor, F_GETFL);
  if (status >= 0) (void)::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK);  // a regular file never blocks anyway
#ifdef POSIX_FADV_SEQUENTIAL
  (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);  // only a hint
#endif
  opened.file = RawFilePtr(new RawFile(descriptor, true));
  opened.state = StampOfStatus(info);
  opened.owner_may_write = (info.st_mode & S_IWUSR) != 0;
  return opened;
}

LinkEnd FollowTrustedLinks(const std::string& name) {
  constexpr int kMostLinks = 40;  // as the kernel follows them
  LinkEnd end{.name = name, .refused_link = std::nullopt};
  if (HasNulByte(name)) return end;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat link {};
    if (::lstat(end.name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return end;
    std::error_code unreadable;
    const std::filesystem::path target = std::filesystem::read_symlink(end.name, unreadable);
    if (unreadable) return end;  // opening it will tell why
    const std::string next =
        target.is_absolute() ? target.string() : (std::filesystem::path(DirectoryOf(end.name)) / target).string();
    // A link may lead only where its owner may write anyway, or where the
    // user would have led it: someone else's link to a third user's file is
    // a trap for whoever writes through it.
    const std::optional<uid_t> target_owner = OwnerOfTarget(next);
    if (link.st_uid != ::geteuid() && (!target_owner || *target_owner != link.st_uid)) {
      end.refused_link = end.name;
      return end;
    }
    end.name = next;
  }
  return end;
}

std::optional<FileStamp> CurrentState(const std::string& name) {
  struct stat info {};
  if (HasNulByte(name) || ::lstat(name.c_str(), &info) != 0) return std::nullopt;
  return StampOfStatus(info);
}

std::optional<std::string> WriteFileBeside(const std::string& name, std::string_view bytes, RawFile* original,
                                           std::vector<std::string>& not_kept, std::string& reason) {
  if (name.empty() || HasNulByte(name)) {
    reason = ReasonOf(ENOENT);
    return std::nullopt;
  }
  OpenedFile opened_here;
  if (original == nullptr) {
    opened_here = OpenRegularFile(name, true);
    original = opened_here.file.get();
  }
  const std::size_t slash = name.rfind('/');
  const std::size_t base_start = slash == std::string::npos ? 0 : slash + 1;
  // The writer's process id in the name tells a killed run's file from a
  // live writer's.
  // A name stays within the system's limit of 255 bytes, however long the
  // file's own: the base name is shortened to fit.
  constexpr std::size_t kLongestName = 255;
  constexpr std::string_view kUnique = ".XXXXXX";
  const std::string stem = ".yestral-new." + std::to_string(::getpid()) + ".";
  const std::string base = name.substr(base_start, kLongestName - stem.size() - kUnique.size());
  std::string staged = name.substr(0, base_start) + stem + base + std::string(kUnique);
  const int descriptor = ::mkstemp(staged.data());
  if (descriptor < 0) {
    reason = LastFailure();
    return std::nullopt;
  }
  bool ok = true;
  struct stat existing {};
  if (original != nullptr && ::fstat(original->descriptor(), &existing) == 0) {
    // The owner too, where the user may give it (a file mended with sudo
    // stays its owner's); where not, the new file is the user's own.
    if (::fchown(descriptor, existing.st_uid, existing.st_gid) != 0 && existing.st_uid != ::geteuid()) {
      not_kept.emplace_back("owner");
    }
    ok = ::fchmod(descriptor, existing.st_mode & 07777) == 0;
    if (ok && perm_copy_fd(name.c_str(), original->descriptor(), staged.c_str(), descriptor, nullptr) != 0) {
      not_kept.emplace_back("access control list");
    }
    if (ok && attr_copy_fd(name.c_str(), original->descriptor(), staged.c_str(), descriptor, nullptr, nullptr) != 0) {
      not_kept.emplace_back("extended attributes");
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(descriptor, 0666 & ~mask) == 0;
  }
  (void)Close(std::move(opened_here.file));  // only read
  RawFile staged_file(descriptor, false);
  if (ok) errno = 0;  // what failed before this (an owner not given) is no reason now
  ok = ok && WriteAll(staged_file, bytes.data(), bytes.size()) && ::fsync(descriptor) == 0;
  // A write that took nothing may tell no reason of its own.
  if (!ok) reason = errno == 0 ? ReasonOf(EIO) : LastFailure();
  if (::close(descriptor) != 0 && ok) {
    ok = false;
    reason = LastFailure();
  }
  if (!ok) {
    ::unlink(staged.c_str());
    return std::nullopt;
  }
  return staged;
}

// Writing to the disk changes the file, though not the descriptor object.
// cppcheck-suppress constParameter
bool FlushToDisk(RawFile& file) {
  int flushed = -1;
  do {
    flushed = ::fsync(file.descriptor());
  } while (flushed != 0 && errno == EINTR);
  return flushed == 0;
}

RawFilePtr OpenForAppending(const std::string& name, const FileIdentity& identity) {
  if (name.empty() || HasNulByte(name)) return nullptr;
  const int descriptor = OpenRetrying(name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || IdentityOf(info) != identity) {
    ::close(descriptor);
    return nullptr;
  }
  return RawFilePtr(new RawFile(descriptor, true));
}

bool RenamesOverOpenFiles() { return true; }

bool RenameOver(const std::string& from, const std::string& to, std::string& reason) {
  if (HasNulByte(from) || HasNulByte(to)) {
    reason = ReasonOf(ENOENT);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    reason = LastFailure();
    return false;
  }
  // The rename itself reaches the disk with its directory.
  const int descriptor = OpenRetrying(DirectoryOf(to), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    (void)::fsync(descriptor);  // the file is in place already; this only hastens it
    ::close(descriptor);
  }
  return true;
}

std::vector<std::string> StaleStagedFiles(const std::string& directory) {
  std::vector<std::string> stale;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return stale;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view base = entry->d_name;
    if (!IsStagedFileName(base)) continue;
    const std::string_view rest = base.substr(base.find('.', 1) + 1);
    long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc{} || pid <= 0 || end == rest.data() + rest.size() || *end != '.') continue;
    // A writer that still runs may yet rename its file; kill(2) with no
    // signal only asks whether it does.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    const std::string name = directory + std::string(base);
    if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) stale.push_back(name);
  }
  ::closedir(listing);
  return stale;
}

LockAttempt TryLock(const std::string& lock_file) {
  LockAttempt attempt;
  // Never through a link: the lock file is only ever this directory's own.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  constexpr mode_t kMode = 0666;  // less the umask
  int descriptor = OpenRetrying(lock_file, O_RDWR | O_CREAT | kFlags, kMode);
  bool writable = descriptor >= 0;
  // Another user's lock file in a shared directory is locked all the same.
  if (descriptor < 0 && errno == EACCES) {
    descriptor = OpenRetrying(lock_file, O_RDONLY | kFlags);
    if (descriptor < 0 && errno == ENOENT) errno = EACCES;  // it could not be created
  }
  if (descriptor < 0) {
    attempt.reason = LastFailure();
    return attempt;
  }
  attempt.file = RawFilePtr(new RawFile(descriptor, true));
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    attempt.reason = "not a regular file";
    attempt.file.reset();
    return attempt;
  }
  int locked = -1;
  do {
    locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    if (errno != EWOULDBLOCK) {
      attempt.reason = LastFailure();
    } else {
      std::array<char, 64> text{};
      const ssize_t got = ::pread(descriptor, text.data(), text.size() - 1, 0);
      if (got > 0) attempt.holder = DescribeHolder(std::string_view(text.data(), static_cast<std::size_t>(got)));
    }
    attempt.file.reset();
    return attempt;
  }
  attempt.taken = true;
  // Who holds it, for a writer that has to wait. Only into a file of one
  // name: through a hard link this would write into some other file.
  if (writable && info.st_nlink == 1 && ::ftruncate(descriptor, 0) == 0) {
    const std::string holder = std::to_string(::getpid()) + " " + std::to_string(::geteuid()) + "\n";
    if (::pwrite(descriptor, holder.data(), holder.size(), 0) < 0) {
      errno = 0;  // only a courtesy to the next writer: the lock is held all the same
    }
  }
  return attempt;
}

}  // namespace yestral::platform::os
