// --fix: the changes the check proposes, applied in one pass, and the unified
// diff that --diff shows of them.
#include <algorithm>
#include <dtl.hpp>
#include <iterator>
#include <sstream>

#include "check.h"
#include "line_fix.h"
#include "lines.h"
#include "scan_reading.h"

namespace yestral::check {
namespace {

std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', begin), bytes.size());
    lines.emplace_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// Whether the check can propose a change that moves lines: a byte order
// mark, or a CR that no line feed follows.
bool MayMoveLines(std::string_view bytes) { return bytes.starts_with(kByteOrderMark) || daydata::HasLoneCrs(bytes); }

// The file with the changes that move lines made, handed out a run of whole
// lines at a time: the pass over the record lines holds one run, not a copy
// of the file. The changes are kept in a form of their own, so that the
// caller can let them go.
class MovedText {
 public:
  MovedText(std::string_view bytes, const std::vector<Change>& changes) : bytes_(bytes) {
    std::vector<const Replacement*> replacements;
    for (const Change& change : changes) {
      std::ranges::transform(change.replacements, std::back_inserter(replacements),
                             [](const Replacement& replacement) { return &replacement; });
    }
    std::ranges::stable_sort(replacements, {}, [](const Replacement* replacement) { return replacement->begin; });
    made_.reserve(replacements.size());
    std::size_t at = 0;
    for (const Replacement* replacement : replacements) {
      if (replacement->begin < at) continue;  // overlaps one made already, as ApplyChanges leaves it
      added_ += replacement->bytes;
      made_.push_back({.begin = replacement->begin, .end = replacement->end, .added_end = added_.size()});
      at = replacement->end;
    }
  }

  // The next run of lines: it ends after a line feed, or at the end of the
  // file; empty after the last. A view into the file where nothing in it
  // changed, else into a buffer the next call reuses.
  std::string_view Next() {
    offset_ += size_;
    run_.clear();
    for (;;) {
      if (next_ < made_.size() && made_[next_].begin == at_) {
        const std::size_t added_begin = next_ == 0 ? 0 : made_[next_ - 1].added_end;
        run_.append(added_, added_begin, made_[next_].added_end - added_begin);
        at_ = made_[next_].end;
        ++next_;
        continue;
      }
      if (at_ >= bytes_.size()) break;
      const std::size_t until = next_ < made_.size() ? made_[next_].begin : bytes_.size();
      const std::string_view piece = bytes_.substr(at_, until - at_);
      const std::size_t wanted = run_.size() < kRunSize ? kRunSize - run_.size() : 0;
      if (const std::size_t feed = piece.size() > wanted ? piece.find('\n', wanted) : std::string_view::npos;
          feed != std::string_view::npos) {
        const std::string_view head = piece.substr(0, feed + 1);
        at_ += head.size();
        if (run_.empty()) {
          size_ = head.size();
          return head;
        }
        run_ += head;
        break;
      }
      if (run_.empty() && until == bytes_.size()) {
        at_ = until;
        size_ = piece.size();
        return piece;
      }
      run_ += piece;
      at_ = until;
    }
    size_ = run_.size();
    return run_;
  }
  // Where the last run begins in the changed file.
  [[nodiscard]] std::size_t offset() const { return offset_; }

 private:
  static constexpr std::size_t kRunSize = std::size_t{1} << 18;
  // Bytes [begin, end) of the file replaced by those of added_ from where
  // the replacement before ends up to added_end.
  struct Made {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t added_end = 0;
  };

  std::string_view bytes_;
  std::vector<Made> made_;  // in file order, none overlapping
  std::string added_;
  std::size_t next_ = 0;    // the first not made yet
  std::size_t at_ = 0;      // in bytes_
  std::string run_;
  std::size_t offset_ = 0;  // where the last run begins
  std::size_t size_ = 0;    // and its size
};

}  // namespace

std::string ApplyChanges(std::string_view bytes, const std::vector<Change>& changes) {
  std::vector<const Replacement*> replacements;
  for (const Change& change : changes) {
    std::ranges::transform(change.replacements, std::back_inserter(replacements),
                           [](const Replacement& replacement) { return &replacement; });
  }
  std::ranges::stable_sort(replacements, {}, [](const Replacement* replacement) { return replacement->begin; });
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t at = 0;
  for (const Replacement* replacement : replacements) {
    if (replacement->begin < at) continue;  // overlaps one applied already
    out.append(bytes.substr(at, replacement->begin - at));
    out += replacement->bytes;
    at = replacement->end;
  }
  out.append(bytes.substr(at));
  return out;
}

namespace {

// Every record line's change, in one pass over the lines of `moved`, a run
// of them at a time, its new bytes appended to `out` as it goes. The scans
// end at the first line that begins with an end word, or at the first
// Ctrl-Z; nothing after that is changed.
void FixRecordLines(MovedText& moved, const KeySet& keys, const daydata::RecordWriteOptions& options, std::string& out,
                    const std::function<void(Change&&)>& made) {
  std::size_t lines_before = 0;
  bool live = true;
  for (std::string_view run = moved.Next(); !run.empty(); run = moved.Next()) {
    if (!live) {
      out += run;
      continue;
    }
    const DataFileText text(run, DataFileText::Copy::kOnDemand);
    const std::size_t base = moved.offset();
    std::size_t live_end = text.Offset(text.seen_size());
    std::size_t copied = 0;
    std::size_t last_line = 1;
    daydata::ReadFileLines(text, base == 0, [&](const Line& line) {
      last_line = line.number;
      if (daydata::EndsEveryScan(line) && line.word < live_end) {
        live_end = line.word;
      }
      if (line.word >= live_end || line.word == line.word_end) return;
      std::optional<LineFix> fix = FixRecordLine(line, text, keys, options);
      if (!fix) return;
      out.append(run.substr(copied, fix->begin - copied));
      out += fix->bytes;
      copied = fix->end;
      Change change{.position = {.line = lines_before + line.number, .column = line.meant_word - line.begin + 1},
                    .description = std::move(fix->description), .replacements = {}, .moves_lines = false};
      change.replacements.push_back(
          {.begin = base + fix->begin, .end = base + fix->end, .bytes = std::move(fix->bytes)});
      made(std::move(change));
    });
    out.append(run.substr(copied));
    lines_before += last_line - 1;
    live = live_end == run.size();
  }
}

}  // namespace

FixedFile FixDataFile(std::string_view bytes, const FileRole& role, Encoding encoding,
                      const std::function<void(const Change&)>& on_change, bool changes_left) {
  FixedFile fixed;
  const auto made = [&](Change&& change) {
    if (on_change) {
      on_change(change);
    } else {
      fixed.changes.push_back(std::move(change));
    }
  };
  {
    // The byte order mark and the line ends first: the records' own changes
    // are made on the lines as they then stand.
    std::vector<Change> moving;
    if (MayMoveLines(bytes)) moving = LineMovingChanges(bytes, role, encoding);
    for (const Change& change : moving) made(Change(change));
    daydata::RecordWriteOptions options;
    // The file's own line end between the records written; a CR alone is
    // made CR LF by a line feed after it.
    const bool crlf = daydata::LineEndOf(bytes) == daydata::kCrLf || std::ranges::any_of(moving, [](const Change& change) {
                        return std::ranges::any_of(change.replacements, [](const Replacement& replacement) {
                          return replacement.bytes.starts_with('\n');
                        });
                      });
    options.line_end = crlf ? daydata::kCrLf : daydata::kLineFeed;
    options.no_break_space = encoding;
    MovedText moved(bytes, moving);
    moving = {};
    fixed.bytes.reserve(bytes.size() + bytes.size() / 8);
    FixRecordLines(moved, KeysFor(role), options, fixed.bytes, made);
  }
  // What is left.
  fixed.report = changes_left ? CheckDataFile(fixed.bytes, role, encoding) : FindTraps(fixed.bytes, role, encoding);
  return fixed;
}

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after) {
  if (before == after) return {};
  dtl::Diff<std::string, std::vector<std::string>> diff(Lines(before), Lines(after));
  diff.compose();
  diff.composeUnifiedHunks();
  std::ostringstream out;
  out << "--- " << name << "\n+++ " << name << "\n";
  diff.printUnifiedFormat(out);
  return out.str();
}

}  // namespace yestral::check
