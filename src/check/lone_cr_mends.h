// The CRs of a data file that end no line, as the check's walk meets them:
// counted, and the ones that end a line as its author meant it kept, to be
// told as one finding and mended as one change.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "findings.h"
#include "lines.h"

namespace yestral::check {

class LoneCrMends {
 public:
  // Takes the runs of lone CRs on `line` that stand before `live_end`. The
  // walk reaches the end word, which ends what is live, before the CRs
  // after it, so a run passed over here is never live later. The runs inside
  // words or texts between `rewritten_begin` and `rewritten_end` are those
  // that the change which writes those bytes again drops.
  void Keep(const DataFileText& text, const Line& line, std::size_t live_end, std::size_t rewritten_begin = 0,
            std::size_t rewritten_end = 0);

  // The finding, and unless `no_changes` the change that makes the runs that
  // end a line CR LF, into `found`. A word beginning with "z" that such a
  // line end would free, and that `hides_records` says would hide records
  // that show now, gets `no_break_space` before it; `live_end` is where
  // what is read ends.
  void Report(FindingList& found, bool no_changes, std::size_t live_end,
              const std::function<bool(std::size_t)>& hides_records, std::string_view no_break_space) const;

 private:
  std::vector<daydata::LoneCrRun> line_ending_runs_;  // the live runs that end a line, in file order
  std::size_t live_runs_ = 0;
  std::size_t dropped_runs_ = 0;  // inside words or texts that a change writes again
  std::optional<std::size_t> first_;  // the byte after the first live run
};

}  // namespace yestral::check
