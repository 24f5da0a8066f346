// The lone CRs of a data file: counted as the walk meets them, and those
// that end a line mended in one change.
#include "lone_cr_mends.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "check.h"
#include "messages.h"

namespace yestral::check {

void LoneCrMends::Keep(const DataFileText& text, const Line& line, std::size_t live_end, std::size_t rewritten_begin,
                       std::size_t rewritten_end) {
  for (daydata::LoneCrRun& run : daydata::LoneCrRuns(text, line)) {
    if (run.after >= live_end) continue;
    ++live_runs_;
    if (!run.ends_line && run.begin >= rewritten_begin && run.after <= rewritten_end) ++dropped_runs_;
    if (!first_) first_ = run.after;
    // A file of CRs inside its words costs no memory for them.
    if (run.ends_line) line_ending_runs_.push_back(std::move(run));
  }
}

void LoneCrMends::Report(FindingList& found, bool no_changes, std::size_t live_end,
                         const std::function<bool(std::size_t)>& hides_records,
                         std::string_view no_break_space) const {
  if (!first_) return;
  std::vector<Replacement> line_feeds;  // only when changes are wanted
  std::size_t mended = 0;               // the line ends put in
  std::size_t first_mended = 0;
  std::size_t defused = 0;
  for (const daydata::LoneCrRun& run : line_ending_runs_) {
    if (mended++ == 0) first_mended = run.after;
    std::string inserted = "\n";
    // Where records show after it, a word set free gets a no-break space in
    // front, as the record writer writes such a word.
    std::vector<std::size_t> defuse;
    for (const std::size_t freed : run.freed_end_words) {
      if (freed >= live_end || !hides_records(freed)) continue;
      ++defused;
      if (freed == run.after) {
        inserted += no_break_space;
      } else {
        defuse.push_back(freed);
      }
    }
    if (no_changes) continue;
    line_feeds.push_back({.begin = run.after, .end = run.after, .bytes = std::move(inserted)});
    std::ranges::transform(defuse, std::back_inserter(line_feeds), [no_break_space](std::size_t at) {
      return Replacement{.begin = at, .end = at, .bytes = std::string(no_break_space)};
    });
  }
  found.Add(*first_, messages::LoneCarriageReturns(live_runs_, live_runs_ - mended, dropped_runs_));
  if (mended == 0 || no_changes) return;
  std::string description = Counted(mended, "line end", "line ends") + " of a CR alone made CR LF";
  if (defused > 0) {
    description += "; " + Counted(defused, "word", "words") +
                   " beginning with \"z\" after them kept from ending the scan with a no-break space";
  }
  found.AddChange(first_mended, std::move(description), std::move(line_feeds), true);
}

}  // namespace yestral::check
