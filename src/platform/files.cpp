// Whole files opened by name, and replaced through a staged copy under the
// writers' lock. The data tools link this; the daily run, which replaces
// nothing, does not, and so loads none of the libraries that keep a
// replaced file's ACL and extended attributes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "streams.h"
#include "faults.h"
#include "os.h"
#include "reading.h"
#include "whole_files.h"
#include "writer_lock.h"

namespace yestral::platform {
namespace {

// A writer waits this long for another to finish before it gives up.
constexpr auto kLockPatience = std::chrono::seconds(10);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

}  // namespace

namespace {

// A 64-bit FNV-1a digest, continued from `digest`.
std::uint64_t Digest(std::string_view bytes, std::uint64_t digest = 14695981039346656037ULL) {
  for (const char byte : bytes) {
    digest ^= static_cast<unsigned char>(byte);
    digest *= 1099511628211ULL;
  }
  return digest;
}

// Reads what `opened` opened into `result`, or tells why it was not opened.
void ReadOpened(os::OpenedFile opened, std::size_t limit, FileBytes& result) {
  if (!opened.file) {
    result.outcome = opened.failure;
    result.failure = std::move(opened.reason);
    return;
  }
  result.state = opened.state;
  ReadToEnd(*opened.file, opened.state.size, limit, result);
  // Nothing was written, so a failed close loses nothing.
  (void)os::Close(std::move(opened.file));
}

}  // namespace

FileBytes ReadFileForReplacing(const std::string& name, std::size_t limit) {
  FileBytes result{.outcome = ReadOutcome::kCannotOpen, .bytes = {}, .name = os::NameOnDisk(name), .failure = {},
                   .replaced = {}, .state = std::nullopt};
  os::LinkEnd end = os::FollowTrustedLinks(result.name);
  if (end.refused_link) {
    result.outcome = ReadOutcome::kUntrustedLink;
    result.replaced = std::move(*end.refused_link);
    return result;
  }
  result.replaced = std::move(end.name);
  // The end of the links is opened as it is: a link put there since would
  // be refused, not followed.
  os::OpenedFile opened = os::OpenRegularFile(result.replaced, false);
  result.read_only = opened.file && !opened.owner_may_write;
  ReadOpened(std::move(opened), limit, result);
  if (result.outcome == ReadOutcome::kRead && result.state) {
    // What another program appended while the file was read is part of what
    // was read; only what lands after it is carried at the replacement.
    result.state->size = result.bytes.size();
    result.digest = Digest(result.bytes);
  }
  return result;
}

namespace {

// Staged files of killed runs where this one stages: a link may lead out of
// the directory whose lock the writer holds and cleans.
void RemoveStaleStagedFilesBeside(const std::string& name) {
  for (const std::string& stale : os::StaleStagedFiles(os::DirectoryOf(name))) os::RemoveFile(stale);
}

// Whether the first `size` bytes of `file` have the digest `digest`.
bool StartsWith(RawFile& file, std::uint64_t size, std::uint64_t digest) {
  if (!os::SeekTo(file, 0)) return false;
  std::vector<char> buffer(std::size_t{1} << 16);
  std::uint64_t read = Digest({});
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    const std::ptrdiff_t got = os::ReadSome(file, buffer.data(), wanted);
    if (got <= 0) return false;
    read = Digest({buffer.data(), static_cast<std::size_t>(got)}, read);
    left -= static_cast<std::uint64_t>(got);
  }
  return read == digest;
}

// Whether the file to replace is still what was read, or that with bytes
// appended: the same file, no shorter, its first bytes those read.
// `original` is the original open for reading, when it is.
bool StillAsRead(const StagedFile& file, RawFile* original) {
  const std::optional<FileStamp> now = os::CurrentState(file.name);
  if (now == file.original) return true;
  if (!now || !file.original || original == nullptr || now->identity != file.original->identity ||
      now->size < file.original->size) {
    return false;
  }
  const std::optional<FileStamp> opened = os::StampOf(*original);
  return opened && opened->identity == file.original->identity &&
         StartsWith(*original, file.original->size, file.original_digest);
}

// Copies what `from` holds past `offset` to the end of `to` (opened by
// `open_to` when there is something to copy), until a look finds nothing
// more or `looks` looks were taken, so that a writer that never stops
// cannot hold the tool; false when a read or a write failed. `offset` is
// then where the copy ended.
template <typename OpenTo>
bool CopyTail(RawFile& from, std::uint64_t& offset, RawFilePtr& to, int looks, OpenTo open_to) {
  std::vector<char> buffer;
  for (int look = 0; look < looks; ++look) {
    const std::optional<std::uint64_t> size = os::FileSize(from);
    if (!size || *size <= offset) return true;
    if (!to) to = open_to();
    if (!to || !os::SeekTo(from, offset)) return false;
    buffer.resize(std::size_t{1} << 16);
    while (offset < *size) {
      const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), *size - offset));
      const std::ptrdiff_t got = os::ReadSome(from, buffer.data(), wanted);
      if (got < 0 || !os::WriteAll(*to, buffer.data(), static_cast<std::size_t>(got))) return false;
      if (got == 0) return true;  // cut short meanwhile: nothing more to carry
      offset += static_cast<std::uint64_t>(got);
    }
  }
  return true;
}

// How often the original is looked at for more appended bytes: before the
// rename, and after it through the held original.
constexpr int kLooksBeforeRename = 4;
constexpr int kLooksAfterRename = 16;

// Puts a checked staged file in place: what was appended to the original
// since it was read goes to the end of the staged file, which is then
// renamed over it; what is appended to the held original until a moment
// after the rename is carried to the end of the new file.
bool CommitChecked(const StagedFile& file, std::string& why) {
  const bool existed = file.original.has_value();
  // The original to read the appended bytes from: held since staging, or,
  // where the system will not rename over an open file, opened for the
  // moment before the rename.
  RawFilePtr opened_now;
  RawFile* original = file.held_original.get();
  if (existed && original == nullptr) {
    opened_now = os::OpenRegularFile(file.name, false).file;
    original = opened_now.get();
  }
  if (!StillAsRead(file, original)) {
    why = existed ? "it was changed by another program since it was read"
                  : "another program created it since this one looked";
    return false;
  }
  std::uint64_t carried = existed ? file.original->size : 0;
  if (existed && file.staged_identity) {
    RawFilePtr staged;
    const bool copied = CopyTail(*original, carried, staged, kLooksBeforeRename, [&file] {
      return os::OpenForAppending(file.staged_name, *file.staged_identity);
    });
    const bool flushed = !staged || os::FlushToDisk(*staged);
    if (staged && !os::Close(std::move(staged))) {
      why = os::LastFailure();
      return false;
    }
    if (!copied || !flushed) {
      why = "cannot keep what another program appended meanwhile: " + os::LastFailure();
      return false;
    }
  }
  if (opened_now) (void)os::Close(std::move(opened_now));  // only read
  if (!os::RenameOver(file.staged_name, file.name, why)) return false;
  if (file.held_original && file.staged_identity) {
    RawFilePtr target;
    // What lands here now came through a descriptor opened before the
    // rename; the new file is in place whether or not it can be carried.
    (void)CopyTail(*file.held_original, carried, target, kLooksAfterRename,
                   [&file] { return os::OpenForAppending(file.name, *file.staged_identity); });
    if (target) (void)os::Close(std::move(target));
  }
  return true;
}

}  // namespace

std::optional<StagedFile> StageFile(const std::string& name, std::string_view bytes, std::string* reason) {
  std::string why;
  std::optional<StagedFile> staged;
  if (FaultStrikes(Fault::kStage)) {
    why = "Input/output error";
  } else {
    std::vector<std::string> not_kept;
    std::string replaced = os::FollowTrustedLinks(name).name;
    RemoveStaleStagedFilesBeside(replaced);
    if (std::optional<std::string> written = os::WriteFileBeside(replaced, bytes, nullptr, not_kept, why)) {
      staged = StagedFile{.name = std::move(replaced), .staged_name = std::move(*written), .original = std::nullopt,
                          .checked = false, .not_kept = std::move(not_kept), .held_original = nullptr,
                          .staged_identity = std::nullopt, .original_digest = 0};
    }
  }
  if (!staged && reason != nullptr) *reason = std::move(why);
  return staged;
}

std::optional<StagedFile> StageReplacement(const FileBytes& original, std::string_view bytes, std::string* reason) {
  std::string why;
  std::vector<std::string> not_kept;
  std::optional<StagedFile> staged;
  if (FaultStrikes(Fault::kStage)) {
    why = "Input/output error";
  } else if (original.outcome == ReadOutcome::kMissing) {
    RemoveStaleStagedFilesBeside(original.replaced);
    if (std::optional<std::string> written = os::WriteFileBeside(original.replaced, bytes, nullptr, not_kept, why)) {
      staged = StagedFile{.name = original.replaced, .staged_name = std::move(*written), .original = std::nullopt,
                          .checked = true, .not_kept = {}, .held_original = nullptr, .staged_identity = std::nullopt,
                          .original_digest = 0};
    }
  } else {
    // The original opened again, as it was read, for its attributes.
    os::OpenedFile opened = os::OpenRegularFile(original.replaced, false);
    if (!opened.file) {
      why = std::move(opened.reason);
    } else if (!original.state || opened.state.identity != original.state->identity ||
               opened.state.size < original.state->size) {
      // Only a file replaced or cut short is told here; whether bytes were
      // changed in place is told at the rename.
      why = "it was changed by another program since it was read";
    } else {
      RemoveStaleStagedFilesBeside(original.replaced);
      if (std::optional<std::string> written =
              os::WriteFileBeside(original.replaced, bytes, opened.file.get(), not_kept, why)) {
        const std::optional<FileStamp> staged_state = os::CurrentState(*written);
        std::shared_ptr<RawFile> held;
        if (os::RenamesOverOpenFiles()) held = std::shared_ptr<RawFile>(opened.file.release(), RawFileCloser{});
        staged = StagedFile{.name = original.replaced, .staged_name = std::move(*written), .original = original.state,
                            .checked = true, .not_kept = std::move(not_kept), .held_original = std::move(held),
                            .staged_identity = std::nullopt, .original_digest = original.digest};
        if (staged_state) staged->staged_identity = staged_state->identity;
      }
    }
    if (opened.file) (void)os::Close(std::move(opened.file));
  }
  if (!staged && reason != nullptr) *reason = std::move(why);
  return staged;
}

bool CommitStagedFile(const StagedFile& file, std::string* reason) {
  std::string why;
  bool done = false;
  if (FaultStrikes(Fault::kCommit)) {
    why = "Input/output error";
  } else if (file.checked) {
    done = CommitChecked(file, why);
  } else {
    done = os::RenameOver(file.staged_name, file.name, why);
  }
  if (!done) {
    DiscardStagedFile(file);
    if (reason != nullptr) *reason = std::move(why);
  }
  return done;
}

void DiscardStagedFile(const StagedFile& file) { os::RemoveFile(file.staged_name); }

bool ReplaceWholeFile(const std::string& name, std::string_view bytes, std::string* reason) {
  const std::optional<StagedFile> staged = StageFile(name, bytes, reason);
  return staged && CommitStagedFile(*staged, reason);  // a failed commit removes what it staged
}

bool IsStagedFileName(std::string_view base_name) { return base_name.starts_with(".yestral-new."); }

WriterLock::WriterLock() = default;
WriterLock::WriterLock(std::vector<RawFilePtr> files) : files_(std::move(files)) {}
WriterLock::~WriterLock() = default;
WriterLock::WriterLock(WriterLock&&) noexcept = default;
WriterLock& WriterLock::operator=(WriterLock&&) noexcept = default;

std::optional<WriterLock> LockDirectoriesOf(const std::vector<std::string>& files,
                                            const std::function<void(const LockFailure&)>& on_wait,
                                            LockFailure& failure) {
  // Each directory once, in the order of their identities, so that two
  // writers that need the same two directories cannot each hold one and wait
  // for the other.
  std::vector<std::pair<FileIdentity, std::string>> directories;
  for (const std::string& file : files) {
    const std::string directory = os::DirectoryOf(file);
    const std::optional<FileIdentity> identity = IdentifyFile(directory + ".");
    if (!identity) {
      failure = {.lock_file = directory + std::string(kLockFileName), .reason = os::LastFailure(), .holder = {}};
      return std::nullopt;
    }
    if (std::ranges::none_of(directories, [&](const auto& known) { return known.first == *identity; })) {
      directories.emplace_back(*identity, directory);
    }
  }
  std::ranges::sort(directories, {}, [](const auto& entry) { return std::pair(entry.first.volume, entry.first.file); });

  std::vector<RawFilePtr> held;
  for (const auto& [identity, directory] : directories) {
    const std::string lock_file = directory + std::string(kLockFileName);
    const auto give_up_at = std::chrono::steady_clock::now() + kLockPatience;
    bool told = false;
    for (;;) {
      os::LockAttempt attempt = os::TryLock(lock_file);
      if (attempt.taken) {
        held.push_back(std::move(attempt.file));
        break;
      }
      failure = {.lock_file = lock_file, .reason = std::move(attempt.reason), .holder = std::move(attempt.holder)};
      if (!failure.reason.empty() || std::chrono::steady_clock::now() >= give_up_at) return std::nullopt;
      if (!told && on_wait) on_wait(failure);
      told = true;
      std::this_thread::sleep_for(kLockRetry);
    }
    // Holding the lock, this writer knows that no other is staging files
    // here: those left over are a killed run's.
    for (const std::string& stale : os::StaleStagedFiles(directory)) os::RemoveFile(stale);
  }
  failure = {};
  return WriterLock(std::move(held));
}

}  // namespace yestral::platform
