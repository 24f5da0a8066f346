// Finding the data set, and replacing its files together.
#include "dataset/dataset.h"

#include <algorithm>
#include <utility>

namespace yestral::dataset {

// Turns a directory option or a configuration search into a set of file names, and replaces those
// files singly or as a group. Find gives a DataSet, whose Names can go to Lock; what
// ReadForReplacing returns is then the original that Replace or Staging::Stage works from. Neither
// of those takes the lock itself, so a caller must hold it before reading. Journal stands apart
// and undoes only what its caller recorded in it.
DataSet::DataSet(std::string prefix, std::optional<config::ConfigurationSearch> search)
    : prefix_(std::move(prefix)), search_(std::move(search)), files_(daydata::DataFilesUnder(prefix_)) {
  // Read from the member, since the parameter was moved from in the initializer list.
  if (search_) configuration_ = search_->place;
}

// Keeps the order of files_, so an index into the result is also an index into files().
std::vector<std::string> DataSet::Names() const {
  std::vector<std::string> names(files_.size());
  std::ranges::transform(files_, names.begin(), &daydata::DataFileName::name);
  return names;
}

std::optional<DataSet> Find(const FindOptions& options, Reporter& reporter) {
  // A directory given by the caller skips the search altogether, and nothing here looks whether it
  // exists.
  if (!options.into.empty()) {
    const bool slash = options.into.ends_with('/') || options.into.ends_with('\\');
    // The prefix is joined to base names as it stands: "data" must become "data/", or the first
    // file would be "datayest.jan".
    return DataSet(slash ? options.into : options.into + "/", std::nullopt);
  }
  config::ConfigurationSearch search;
  if (options.with_bytes) {
    search = config::FindConfigurationWithBytes(config::Seeker::kTool);
  } else {
    daydata::DosTextStream input;
    search = config::FindConfiguration(input, config::Seeker::kTool);
  }
  // Told before the search is judged, so that the passed over places are known even when Find then
  // gives up.
  for (const std::string& line : search.passed_over) reporter.Note(line);
  if (const std::optional<std::string> why = config::WhyNoConfiguration(search)) {
    // One found but unreadable is named; only where none was found at all
    // is the other way told.
    reporter.Trouble(*why + (search.place || options.otherwise.empty() ? "" : "; " + std::string(options.otherwise)));
    return std::nullopt;
  }
  if (const std::optional<std::string> used = config::ConfigurationUsedLine(search)) reporter.Note(*used);
  // Copied out before the search is moved into the DataSet on the next line.
  std::string prefix = search.configuration->path;
  return DataSet(std::move(prefix), std::move(search));
}

std::optional<platform::WriterLock> Lock(const std::vector<std::string>& names, Reporter& reporter) {
  platform::LockFailure failure;
  // The callback runs while the lock is waited for; the failure is filled for the case where no
  // lock comes back.
  std::optional<platform::WriterLock> lock = platform::LockDirectoriesOf(
      names, [&reporter](const platform::LockFailure& held) { reporter.Note(held.WaitingNote()); }, failure);
  if (!lock) reporter.Trouble(failure.Explanation());
  return lock;
}

platform::FileBytes ReadForReplacing(const std::string& name) {
  return platform::ReadFileForReplacing(name, daydata::kDataFileSizeLimit);
}

cli::Message WhyUnread(const std::string& name, const platform::FileBytes& bytes, std::string_view too_large_to) {
  switch (bytes.outcome) {
    case platform::ReadOutcome::kTooLarge:
      return cli::FileName(name) + ": too large to " + too_large_to;
    case platform::ReadOutcome::kReadError:
      return "cannot read " + cli::FileName(name) + ": " + bytes.failure;
    case platform::ReadOutcome::kUntrustedLink:
      // Names the link itself from bytes.replaced, which may differ from the name asked for.
      return cli::FileName(bytes.replaced) +
             " is a symbolic link of another user to a file that user does not own; it is not written through";
    case platform::ReadOutcome::kMissing:
    case platform::ReadOutcome::kCannotOpen:
    case platform::ReadOutcome::kRead:
      break;
  }
  return "cannot open " + cli::FileName(name) + ": " + bytes.failure;
}

// Goes on after a failure, so that one run tells the trouble of every name and not just the first.
bool AllCanBeReplaced(const std::vector<std::string>& names, std::string_view too_large_to, Reporter& reporter) {
  bool all = true;
  for (const std::string& name : names) {
    // With a limit of 0 bytes a file that holds any is "too large", which
    // is no fault here.
    const platform::FileBytes probe = platform::ReadFileForReplacing(name, 0);
    // A missing file passes too: only one that is there but cannot be opened or read stops the
    // work.
    if (probe.outcome == platform::ReadOutcome::kRead || probe.outcome == platform::ReadOutcome::kTooLarge ||
        probe.outcome == platform::ReadOutcome::kMissing) {
      continue;
    }
    reporter.Trouble(WhyUnread(probe.name.empty() ? name : probe.name, probe, too_large_to));
    all = false;
  }
  return all;
}

ReplacedFile Replace(const platform::FileBytes& original, std::string_view bytes) {
  ReplacedFile result;
  std::optional<platform::StagedFile> staged = platform::StageReplacement(original, bytes, &result.reason);
  if (!staged) return result;
  // Taken before the commit, so not_kept is filled even when the commit then fails and written
  // stays false.
  result.not_kept = std::move(staged->not_kept);
  result.written = platform::CommitStagedFile(*staged, &result.reason);
  return result;
}

Staging::~Staging() { DiscardAll(); }

// On failure nothing is appended, and the files staged earlier keep their places and indexes.
std::optional<std::size_t> Staging::Stage(std::string name, const platform::FileBytes& original,
                                          std::string_view bytes, std::vector<std::string>& not_kept,
                                          std::string& reason) {
  std::optional<platform::StagedFile> one = platform::StageReplacement(original, bytes, &reason);
  if (!one) return std::nullopt;
  // Copied, not moved, because the whole staged file, this list included, is moved into staged_
  // next.
  not_kept = one->not_kept;
  staged_.emplace_back(std::move(name), std::move(*one));
  return staged_.size() - 1;
}

std::size_t Staging::CommitAll(Reporter& reporter) {
  // Emptied first, so the destructor finds nothing to discard after a commit, whether it succeeded
  // or not; indexes given by Stage end here.
  const auto staged = std::exchange(staged_, {});
  for (std::size_t i = 0; i < staged.size(); ++i) {
    std::string reason;
    if (platform::CommitStagedFile(staged[i].second, &reason)) continue;
    cli::Message written;
    // With three files staged and the second failing, i is 1: the first is named as written, the
    // third is discarded, and 1 is returned. A result below the number staged therefore means
    // failure.
    for (std::size_t j = 0; j < i; ++j) written += " " + cli::FileName(staged[j].first);
    for (std::size_t j = i + 1; j < staged.size(); ++j) platform::DiscardStagedFile(staged[j].second);
    reporter.Trouble("cannot replace " + cli::FileName(staged[i].first) + ": " + reason + "; " +
                     (i == 0 ? cli::Message("no file was changed") : "only these were written:" + written));
    return i;
  }
  return staged.size();
}

void Staging::DiscardAll() {
  for (const auto& [_, file] : staged_) platform::DiscardStagedFile(file);
  staged_.clear();
}

void Journal::Created(std::string name, bool directory) { entries_.push_back({std::move(name), directory, {}}); }

// An old file that was empty still sets old_bytes, so TakeBack restores it as an empty file
// instead of removing it.
void Journal::Replaced(std::string name, std::string old_bytes) {
  entries_.push_back({std::move(name), false, std::move(old_bytes)});
}

bool Journal::TakeBack() {
  bool all = true;
  // Backwards, so that files created in a new directory are gone before the directory, which can
  // only be removed empty.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->old_bytes) {
      // The call stands left of &&, so it runs even after an earlier entry failed.
      all = platform::ReplaceWholeFile(entry->name, *entry->old_bytes) && all;
    } else {
      all = (entry->directory ? platform::RemoveEmptyDirectory(entry->name) : platform::RemoveFile(entry->name)) && all;
    }
  }
  // Cleared even after a failure: a second call has nothing to retry and returns true.
  entries_.clear();
  return all;
}

}  // namespace yestral::dataset
