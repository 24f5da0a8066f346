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
  return result;
}

namespace {

// Staged files of killed runs where this one stages: a link may lead out of
// the directory whose lock the writer holds and cleans.
void RemoveStaleStagedFilesBeside(const std::string& name) {
  for (const std::string& stale : os::StaleStagedFiles(os::DirectoryOf(name))) os::RemoveFile(stale);
}

// A 64-bit FNV-1a digest, continued from `digest`.
std::uint64_t Digest(std::string_view bytes, std::uint64_t digest = 14695981039346656037ULL) {
  for (const char byte : bytes) {
    digest ^= static_cast<unsigned char>(byte);
    digest *= 1099511628211ULL;
  }
  return digest;
}

// Whether the file to replace is still what was read, or that with bytes
// appended: the same file, no shorter, its first bytes those read.
bool StillAsRead(const StagedFile& file) {
  const std::optional<FileStamp> now = os::CurrentState(file.name);
  if (now == file.original) return true;
  if (!now || !file.original || !file.held_original || now->identity != file.original->identity ||
      now->size < file.original->size || !os::SeekTo(*file.held_original, 0)) {
    return false;
  }
  std::vector<char> buffer(std::size_t{1} << 16);
  std::uint64_t digest = Digest({});
  for (std::uint64_t left = file.original->size; left > 0;) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    const std::ptrdiff_t got = os::ReadSome(*file.held_original, buffer.data(), wanted);
    if (got <= 0) return false;
    digest = Digest({buffer.data(), static_cast<std::size_t>(got)}, digest);
    left -= static_cast<std::uint64_t>(got);
  }
  return digest == file.original_digest;
}

// What another program appended to the original after it was read, through
// its name before the rename or through a descriptor opened before it: read
// through the descriptor held since staging and carried to the end of the
// new file, until a look finds nothing more.
void CarryAppended(const StagedFile& file) {
  if (!file.held_original || !file.original || !file.staged_identity) return;
  RawFile& old_file = *file.held_original;
  std::uint64_t carried = file.original->size;
  RawFilePtr target;
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const std::optional<std::uint64_t> size = os::FileSize(old_file);
    if (!size || *size <= carried) break;
    if (!target) target = os::OpenForAppending(file.name, *file.staged_identity);
    if (!target || !os::SeekTo(old_file, carried)) break;
    while (carried < *size) {
      const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), *size - carried));
      const std::ptrdiff_t got = os::ReadSome(old_file, buffer.data(), wanted);
      if (got <= 0 || !os::WriteAll(*target, buffer.data(), static_cast<std::size_t>(got))) {
        (void)os::Close(std::move(target));
        return;
      }
      carried += static_cast<std::uint64_t>(got);
    }
  }
  if (target) (void)os::Close(std::move(target));  // what was carried is in place; a failed close loses nothing more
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
                            .staged_identity = std::nullopt, .original_digest = Digest(original.bytes)};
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
  } else if (file.checked && !StillAsRead(file)) {
    why = file.original ? "it was changed by another program since it was read"
                        : "another program created it since this one looked";
  } else {
    done = os::RenameOver(file.staged_name, file.name, why);
    if (done) CarryAppended(file);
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
