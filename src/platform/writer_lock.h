// The writers' lock of a data directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raw_file.h"

namespace yestral::platform {

// Every tool that rewrites data files holds the lock of their directory from
// its first read to its last rename, so that two writers never work on the
// same files at once. The lock is a file of its own in the directory; the
// program that only reads them takes none.

inline constexpr std::string_view kLockFileName = ".yestral.lock";

class WriterLock {
 public:
  WriterLock();
  explicit WriterLock(std::vector<RawFilePtr> files);  // each file holds one directory's lock
  ~WriterLock();
  WriterLock(WriterLock&&) noexcept;
  WriterLock& operator=(WriterLock&&) noexcept;
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  std::vector<RawFilePtr> files_;
};

struct LockFailure {
  std::string lock_file;  // the lock that was not taken
  std::string reason;     // the system's reason, or empty when another writer holds it
  std::string holder;     // who holds it, as far as it says: "process 123 of alice"

  // What every tool tells while it waits, and when it gave up.
  [[nodiscard]] std::string WaitingNote() const { return "waiting for " + Holder() + ", which holds " + lock_file; }
  [[nodiscard]] std::string Explanation() const {
    if (!reason.empty()) return "cannot take the lock " + lock_file + ": " + reason + "; no file was changed";
    return lock_file + " is still held by " + Holder() +
           ", which is changing these data files; no file was changed (try again when it is done)";
  }

 private:
  [[nodiscard]] std::string Holder() const { return holder.empty() ? std::string("another writer") : holder; }
};

// Takes the lock of the directory of each of `files` (each directory once,
// in one order for every writer), waiting a few seconds for another writer
// to finish; `on_wait` is told the lock file and its holder when that
// happens. Once held, removes the staged files that killed runs left there.
// Nothing when a lock could not be taken; then no lock is held.
std::optional<WriterLock> LockDirectoriesOf(const std::vector<std::string>& files,
                                            const std::function<void(const LockFailure&)>& on_wait,
                                            LockFailure& failure);

}  // namespace yestral::platform
