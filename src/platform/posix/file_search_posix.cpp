// The configuration search on POSIX systems. Every check is made on an open
// descriptor, never on a name that is opened again afterwards: in a shared
// directory another user can swap the entry between the two.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "../file_identity.h"
#include "../file_search.h"
#include "../names.h"
#include "raw_file_posix.h"

namespace yestral::platform {
namespace {

// A descriptor closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : descriptor_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (descriptor_ >= 0) ::close(descriptor_);
      descriptor_ = other.release();
    }
    return *this;
  }
  [[nodiscard]] int get() const { return descriptor_; }
  [[nodiscard]] bool valid() const { return descriptor_ >= 0; }
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

int OpenAt(int directory, const char* name, int flags) {
  int descriptor = -1;
  do {
    descriptor = ::openat(directory, name, flags | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

bool TrustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The entry of the open directory that differs from `base` only in ASCII
// letter case, the first such in byte order; for a directory that may not
// be listed, none.
std::optional<std::string> EntryInOtherLetterCase(int directory, const std::string& base) {
  const int listing_descriptor = OpenAt(directory, ".", O_RDONLY | O_DIRECTORY);
  if (listing_descriptor < 0) return std::nullopt;
  DIR* const listing = ::fdopendir(listing_descriptor);
  if (listing == nullptr) {
    ::close(listing_descriptor);
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (EqualIgnoringAsciiCase(entry_name, base) && (!best || entry_name < *best)) best = std::string(entry_name);
  }
  ::closedir(listing);
  return best;
}

// What one place made of the name.
// The system's own words for an error number.
std::string ReasonOf(int error) { return std::system_category().message(error); }

struct Look {
  enum class Kind { kNothing, kFound, kPassedOver } kind = Kind::kNothing;
  std::string entry;  // the entry's name in its directory, as on disk
  Descriptor file;    // for kFound: open for reading, when it is a regular file
  std::optional<FileStamp> stamp;  // of that file, as it was opened
  std::string failure;  // for kFound without a file: why it could not be read
  FileIdentity identity;  // of the entry itself (a link's own)
  PassedOver::Why why = PassedOver::Why::kOwner;
  uid_t owner = 0;
};

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK;

// The rest of a look once the file itself is open on `file`, whose status
// is `info`: the owner rule when `trusted_only`, then the regular-file rule;
// reading waits again.
void Settle(Look& look, Descriptor file, const struct stat& info, bool trusted_only,
            const FileIdentity& entry_identity, PassedOver::Why why_if_foreign) {
  look.identity = entry_identity;
  if (trusted_only && !TrustedOwner(info.st_uid)) {
    look.kind = Look::Kind::kPassedOver;
    look.why = why_if_foreign;
    look.owner = info.st_uid;
    return;
  }
  look.kind = Look::Kind::kFound;
  if (!S_ISREG(info.st_mode)) {
    look.failure = S_ISDIR(info.st_mode) ? ReasonOf(EISDIR) : std::string("not a regular file");
  } else if (::fcntl(file.get(), F_SETFL, kReadFlags & ~O_NONBLOCK) == 0) {
    look.file = Descriptor(file.release());
    look.stamp = StampOfStatus(info);
  } else {
    look.failure = ReasonOf(errno);
  }
}

// A symbolic link `entry` in `directory`: the link itself is held on a path
// descriptor, so that its owner and its target are read from the same link,
// and the target is then opened and checked as a file of its own.
// False when the entry was no link by the time it was held again.
bool LookAtLink(Look& look, int directory, bool trusted_only) {
  const Descriptor link(OpenAt(directory, look.entry.c_str(), O_PATH | O_NOFOLLOW));
  struct stat info {};
  if (!link.valid() || ::fstat(link.get(), &info) != 0) {
    look.kind = errno == ENOENT ? Look::Kind::kNothing : Look::Kind::kFound;
    look.failure = ReasonOf(errno);
    return true;
  }
  if (!S_ISLNK(info.st_mode)) return false;
  look.identity = IdentityOf(info);
  if (trusted_only && !TrustedOwner(info.st_uid)) {
    look.kind = Look::Kind::kPassedOver;
    look.why = PassedOver::Why::kLinkOwner;
    look.owner = info.st_uid;
    return true;
  }
  std::array<char, 4096> target{};
  const ssize_t length = ::readlinkat(link.get(), "", target.data(), target.size() - 1);
  look.kind = Look::Kind::kFound;
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size() - 1) {
    look.failure = "its symbolic link cannot be read";
    return true;
  }
  Descriptor file(OpenAt(directory, target.data(), kReadFlags));
  if (!file.valid()) {
    look.failure = ReasonOf(errno);  // a dangling link: found, and it cannot be opened
    return true;
  }
  struct stat target_info {};
  if (::fstat(file.get(), &target_info) != 0) {
    look.failure = ReasonOf(errno);  // found, and it cannot be read
    return true;
  }
  Settle(look, std::move(file), target_info, trusted_only, IdentityOf(info), PassedOver::Why::kTargetOwner);
  return true;
}

// Looks for `base` in the open `directory`: its exact name, or else one in
// another letter case.
Look LookIn(int directory, const std::string& base, bool trusted_only) {
  Look look;
  look.entry = base;
  constexpr int kAttempts = 4;  // an entry that keeps changing between link and file is given up
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Descriptor file(OpenAt(directory, look.entry.c_str(), kReadFlags | O_NOFOLLOW));
    if (file.valid()) {
      struct stat info {};
      if (::fstat(file.get(), &info) != 0) {
        look.kind = Look::Kind::kFound;  // found, and it cannot be read
        look.failure = ReasonOf(errno);
        return look;
      }
      Settle(look, std::move(file), info, trusted_only, IdentityOf(info), PassedOver::Why::kOwner);
      return look;
    }
    if (errno == ELOOP) {
      if (LookAtLink(look, directory, trusted_only)) return look;
      continue;
    }
    if (errno == ENOENT && look.entry == base) {
      std::optional<std::string> other = EntryInOtherLetterCase(directory, base);
      if (!other) return look;
      look.entry = std::move(*other);
      --attempt;  // the first look at this name
      continue;
    }
    if (errno == ENOENT) return look;
    // There, but it cannot be opened (no permission, a socket): whose it is
    // still decides whether it counts. Nothing is read from it either way.
    look.failure = errno == ENXIO ? std::string("not a regular file") : ReasonOf(errno);
    struct stat info {};
    if (::fstatat(directory, look.entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return look;
    look.identity = IdentityOf(info);
    if (trusted_only && !TrustedOwner(info.st_uid)) {
      look.kind = Look::Kind::kPassedOver;
      look.owner = info.st_uid;
    } else {
      look.kind = Look::Kind::kFound;
    }
    return look;
  }
  look.kind = Look::Kind::kFound;  // found, and it would not hold still to be opened
  look.failure = "it kept changing while it was opened";
  return look;
}

std::optional<FileIdentity> DirectoryIdentity(int directory) {
  struct stat info {};
  if (::fstat(directory, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

// Why a trusted entry of the home directory still does not count: someone
// else could put an entry of that name there, or swap it, at any time.
std::optional<PassedOver::Why> HomeDirectoryObjection(int directory, uid_t& owner) {
  struct stat info {};
  if (::fstat(directory, &info) != 0) return std::nullopt;
  owner = info.st_uid;
  if (!TrustedOwner(info.st_uid)) return PassedOver::Why::kDirectoryOwner;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return PassedOver::Why::kDirectoryWritable;
  return std::nullopt;
}

}  // namespace

std::optional<PassedOver> OwnerObjection(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string directory_name = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
  const Descriptor directory(OpenAt(AT_FDCWD, directory_name.c_str(), O_RDONLY | O_DIRECTORY));
  if (!directory.valid()) return std::nullopt;
  const Look look = LookIn(directory.get(), slash == std::string::npos ? name : name.substr(slash + 1), true);
  if (look.kind != Look::Kind::kPassedOver) return std::nullopt;
  return PassedOver{.place = name, .in_current_directory = false, .why = look.why, .owner = look.owner};
}

SearchResult OpenOnSearchPath(std::string_view name, const std::optional<std::string>& home) {
  SearchResult result;
  const std::string base(name);
  // A relative PATH entry names the current directory, or one below it, not
  // a place the user chose; an absolute entry that reaches the current
  // directory is the current directory too.
  const Descriptor current(OpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY));
  const std::optional<FileIdentity> current_identity =
      current.valid() ? DirectoryIdentity(current.get()) : std::nullopt;
  std::vector<FileIdentity> passed_over;
  // The current directory (an empty entry) comes first, then PATH's
  // entries, then the home directory when it is asked for.
  std::vector<std::string> entries = SearchPathEntries();
  entries.insert(entries.begin(), std::string());
  const bool with_home = home && home->starts_with('/');
  if (with_home) entries.push_back(*home);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const std::string& entry = entries[index];
    const bool is_home = with_home && index + 1 == entries.size();
    // The current directory is looked in through the descriptor already
    // held for it; every other entry is opened afresh.
    const Descriptor opened(entry.empty() ? -1 : OpenAt(AT_FDCWD, entry.c_str(), O_PATH | O_DIRECTORY));
    const int directory = entry.empty() ? current.get() : opened.get();
    if (directory < 0) continue;
    const std::optional<FileIdentity> identity = entry.empty() ? current_identity : DirectoryIdentity(directory);
    const bool is_current = identity && identity == current_identity;
    const bool trusted_only = !entry.starts_with('/') || is_current || is_home;
    Look look = LookIn(directory, base, trusted_only);
    if (look.kind == Look::Kind::kNothing) continue;
    if (is_home && look.kind == Look::Kind::kFound) {
      uid_t owner = 0;
      if (const std::optional<PassedOver::Why> why = HomeDirectoryObjection(directory, owner)) {
        look.kind = Look::Kind::kPassedOver;
        look.file = Descriptor();
        look.why = *why;
        look.owner = owner;
      }
    }
    const bool met_before = std::ranges::find(passed_over, look.identity) != passed_over.end();
    const std::string prefix = entry.empty() || entry.ends_with('/') ? entry : entry + "/";
    if (look.kind == Look::Kind::kPassedOver) {
      // The same entry reached again through a later PATH entry is passed
      // over without another word.
      if (!met_before) {
        passed_over.push_back(look.identity);
        result.passed_over.push_back({.place = prefix + look.entry,
                                      .in_current_directory = is_current,
                                      .why = look.why,
                                      .owner = static_cast<unsigned long>(look.owner)});
      }
      continue;
    }
    // An entry passed over is not taken through another name either.
    if (met_before) continue;
    result.place = prefix + look.entry;
    result.failure = std::move(look.failure);
    result.at_home = is_home;
    // A configuration is a few lines: no hint of reading in order is due.
    if (look.file.valid()) result.file = RawFilePtr(new RawFile(look.file.release(), true, look.stamp));
    return result;
  }
  return result;
}

}  // namespace yestral::platform
