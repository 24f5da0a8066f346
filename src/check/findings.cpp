// The findings and changes of one check, kept as they are found.
#include "findings.h"

#include <algorithm>
#include <iterator>

namespace yestral::check {
namespace {

constexpr std::size_t kFindingsKept = 1000;     // in one report
constexpr std::size_t kChangesAtMost = 100000;  // proposed by one check

}  // namespace

void FindingList::Add(std::size_t at, Message message, Severity severity) {
  if (LeftOut(at, severity)) return;
  findings_.push_back({at, std::move(message), severity});
  if (findings_.size() >= 2 * kFindingsKept) KeepFirstFindings();
}

// Memory stays bounded in a file that is all traps: only the first
// findings are kept, the others counted.
void FindingList::KeepFirstFindings() {
  std::ranges::stable_sort(findings_, {}, [](const PendingFinding& finding) { return finding.at; });
  for (std::size_t i = kFindingsKept; i < findings_.size(); ++i) {
    ++(findings_[i].severity == Severity::kNote ? notes_left_out_ : warnings_left_out_);
  }
  if (findings_.size() >= kFindingsKept) {
    findings_.resize(kFindingsKept);
    last_kept_ = findings_.back().at;
  }
}

// Whether a finding at `at` is sure to be left out, and then counted: as
// many as are kept stand before it already, and it would be sorted after
// them all.
bool FindingList::LeftOut(std::size_t at, Severity severity) {
  if (!last_kept_ || at <= *last_kept_) return false;
  ++(severity == Severity::kNote ? notes_left_out_ : warnings_left_out_);
  return true;
}

bool FindingList::RoomForChanges() const { return changes_.size() < kChangesAtMost; }

void FindingList::AddChange(std::size_t at, Message description, std::vector<Replacement> replacements,
                            bool moves_lines) {
  changes_.push_back({at, std::move(description), std::move(replacements), moves_lines});
}

void FindingList::PlaceInto(const DataFileText& text, FileReport& report) {
  KeepFirstFindings();
  std::vector<std::size_t> offsets;
  std::ranges::transform(findings_, std::back_inserter(offsets), [](const PendingFinding& finding) { return finding.at; });
  std::ranges::transform(changes_, std::back_inserter(offsets), [](const PendingChange& change) { return change.at; });
  const std::vector<DataFileText::Position> places = text.Locate(offsets);
  const auto position = [&places](std::size_t i) {
    return Position{.line = places[i].line, .column = places[i].column};
  };
  std::size_t next = 0;
  report.warnings_left_out = warnings_left_out_;
  report.notes_left_out = notes_left_out_;
  for (PendingFinding& finding : findings_) {
    report.findings.push_back(
        {.position = position(next++), .message = std::move(finding.message), .severity = finding.severity});
  }
  std::ranges::stable_sort(report.findings, {}, &Finding::position);
  for (PendingChange& pending : changes_) {
    report.changes.push_back({.position = position(next++), .description = std::move(pending.description),
                              .replacements = std::move(pending.replacements), .moves_lines = pending.moves_lines});
  }
  std::ranges::stable_sort(report.changes, {}, [](const Change& change) { return change.replacements.front().begin; });
}

}  // namespace yestral::check
