// Checking one data file: the scans for every key a date uses, the lines as
// their author meant them, and the traps found where the two readings part,
// each with the change that mends it where its meaning is clear.
//
// The author of a data file means one record per line, its key the line's
// first word; the scan reads words. Every trap is a place where the scan
// finds something else than a line-by-line reading would: an end word inside
// a text, a key inside a text, a key that never matches, a text cut short.
// Nothing after the end word (or a Ctrl-Z) is read, so nothing there costs
// the bulletin anything beyond the records it holds.
#include <algorithm>
#include <map>
#include <set>

#include "check.h"
#include "daydata/daydata.h"
#include "line_fix.h"
#include "lines.h"
#include "messages.h"
#include "scan_reading.h"

namespace yestral::check {
namespace {

using daydata::IsWordSpace;
namespace msg = messages;

constexpr std::size_t kFindingsKept = 1000;     // in one report
constexpr std::size_t kChangesAtMost = 100000;  // proposed by one check

// What the scans found, gathered as they report it.
class ScanResults : public ScanObserver {
 public:
  struct PerKey {
    std::size_t shown = 0;
    std::size_t shown_on_first_words = 0;  // matches of a line's first word
    std::optional<std::size_t> ended_at;
  };
  struct PhantomMatch {
    std::size_t key;
    std::size_t text_begin;
    std::size_t text_end;
  };
  // After a record's text was cut at its limit: what the same scan met next on
  // that line.
  struct AfterCut {
    bool match = false;  // a match; otherwise the end word at `at`
    std::size_t at = 0;
  };

  ScanResults(std::string_view seen, std::size_t keys) : seen_(seen), keys_(keys), cut_(keys) {}

  void Matched(std::size_t key, std::size_t word, std::size_t text_begin, std::size_t text_end,
               bool first_on_line) override {
    Follow(key, word, true);
    PerKey& found = keys_[key];
    ++found.shown;
    if (first_on_line) {
      ++found.shown_on_first_words;
    } else {
      phantoms_.emplace(word, PhantomMatch{key, text_begin, text_end});
    }
    if (first_on_line && text_end - text_begin == daydata::kTextLimit && text_end < seen_.size() &&
        seen_[text_end] != '\n') {
      const std::size_t line_feed = seen_.find('\n', text_end);
      cut_[key] = {word, line_feed == std::string_view::npos ? seen_.size() : line_feed};
    }
  }

  void Ended(std::size_t key, std::size_t word) override {
    Follow(key, word, false);
    keys_[key].ended_at = word;
  }

  [[nodiscard]] const std::vector<PerKey>& keys() const { return keys_; }
  [[nodiscard]] const std::map<std::size_t, PhantomMatch>& phantoms() const { return phantoms_; }
  [[nodiscard]] const std::map<std::size_t, AfterCut>& after_cuts() const { return after_cuts_; }

 private:
  struct Cut {
    std::size_t word = 0;
    std::size_t line_end = 0;
  };

  void Follow(std::size_t key, std::size_t at, bool match) {
    if (!cut_[key]) return;
    if (at < cut_[key]->line_end) after_cuts_[cut_[key]->word] = {match, at};
    cut_[key].reset();
  }

  std::string_view seen_;
  std::vector<PerKey> keys_;
  std::vector<std::optional<Cut>> cut_;  // a line-first record cut at its limit, per key
  std::map<std::size_t, PhantomMatch> phantoms_;
  std::map<std::size_t, AfterCut> after_cuts_;
};

class FileCheck {
 public:
  FileCheck(std::string_view bytes, const FileRole& role, Encoding encoding)
      : role_(role), text_(bytes), keys_(role), scans_(text_.seen(), keys_.size()) {
    // The file's own line end between the records written.
    write_options_.line_end = text_.raw().find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    write_options_.no_break_space = NoBreakSpaceOf(encoding);
    ReadScans(text_.seen(), keys_, scans_);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      const auto& ended = scans_.keys()[i].ended_at;
      if (ended && !IsFirstWordOfLine(*ended)) stops_[*ended].keys.push_back(i);
    }
  }

  FileReport Report() {
    ReadLines();
    CheckEnd();
    CheckEndWordsInTexts();
    CheckKeysInTexts();
    CheckLoneCarriageReturns();
    if (text_.raw().starts_with(kByteOrderMark) && bom_hides_) {
      AddChange(0, "byte order mark removed", {{.begin = 0, .end = kByteOrderMark.size(), .bytes = {}}});
    }
    return Finish();
  }

 private:
  struct PendingFinding {
    std::size_t at;  // index into all()
    std::string message;
    Severity severity;
  };
  // A replacement of [begin, end) of all(); `to_content_end` takes `end` back
  // over the CRs before it in the original bytes, so a line's CR LF stays.
  struct PendingReplacement {
    std::size_t begin;
    std::size_t end;
    std::string bytes;
    bool to_content_end = false;
  };
  struct PendingChange {
    std::size_t at;
    std::string description;
    std::vector<PendingReplacement> in_text;  // positions in all()
    std::vector<Replacement> in_raw;          // positions in the original bytes
  };
  // An end word inside a text, and what it costs.
  struct Stop {
    std::vector<std::size_t> keys;
    msg::RecordList hidden;
    std::set<std::size_t> losing;
  };

  void Add(std::size_t at, std::string message, Severity severity = Severity::kWarning) {
    findings_.push_back({at, std::move(message), severity});
    if (findings_.size() >= 2 * kFindingsKept) KeepFirstFindings();
  }
  // Memory stays bounded in a file that is all traps: only the first
  // findings are kept, the others counted.
  void KeepFirstFindings() {
    std::ranges::stable_sort(findings_, {}, [](const PendingFinding& finding) { return finding.at; });
    for (std::size_t i = kFindingsKept; i < findings_.size(); ++i) {
      ++(findings_[i].severity == Severity::kNote ? notes_left_out_ : warnings_left_out_);
    }
    if (findings_.size() > kFindingsKept) findings_.resize(kFindingsKept);
  }
  // Likewise the changes: the rest waits for the next round of --fix.
  [[nodiscard]] bool RoomForChanges() const { return changes_.size() < kChangesAtMost; }
  void AddChange(std::size_t at, std::string description, std::vector<Replacement> in_raw) {
    changes_.push_back({at, std::move(description), {}, std::move(in_raw)});
  }

  [[nodiscard]] std::string_view Bytes(std::size_t begin, std::size_t end) const {
    return text_.all().substr(begin, end - begin);
  }
  // The word at `at` as the scan reads it.
  [[nodiscard]] std::string_view WordAt(std::size_t at) const {
    return UpToNul(Bytes(at, WordEnd(text_.seen(), at)));
  }
  [[nodiscard]] bool IsFirstWordOfLine(std::size_t at) const {
    const std::string_view all = text_.all();
    while (at > 0 && all[at - 1] != '\n') {
      if (!IsWordSpace(all[at - 1])) return false;
      --at;
    }
    return true;
  }
  // Before the end word and the Ctrl-Z: the part of the file a scan can reach.
  [[nodiscard]] bool IsLive(std::size_t at) const { return at < live_end_; }
  // One pass over the lines: what each means, and the traps in each.
  void ReadLines() {
    const std::string_view all = text_.all();
    live_end_ = text_.seen().size();
    std::size_t line_number = 1;
    for (std::size_t begin = 0;; ++line_number) {
      const Line line = ReadLine(all, begin, text_.seen().size());
      if (line.shape == KeyShape::kKey) ++meant_[line.key];
      const bool record = line.shape == KeyShape::kKey || line.shape == KeyShape::kDigitCount;
      if (!end_word_ && line.shape == KeyShape::kEndWord && line.word == line.meant_word &&
          line.word < live_end_) {
        end_word_ = line.word;
        live_end_ = line.word;
      }
      if (IsLive(line.word) && line.word < line.word_end) {
        CheckLine(line, line_number);
      } else if (record && line.word >= live_end_) {
        const std::string name = line.shape == KeyShape::kKey && line.tail == KeyTail::kNone && !line.lower_case
                                     ? line.key
                                     : msg::Quoted(UpToNul(Bytes(line.meant_word, line.word_end)));
        if (end_word_ && line.word > *end_word_) after_end_word_.Add(name, line_number);
        if (text_.ctrl_z() && line.word > *text_.ctrl_z()) after_ctrl_z_.Add(name, line_number);
      }
      if (begin < live_end_) CheckNulByte(line);
      if (line.end == all.size()) break;
      begin = line.end + 1;
    }
  }

  void CheckLine(const Line& line, std::size_t line_number) {
    if (line.meant_word != line.word && line.shape != KeyShape::kNone) {
      Add(line.word, msg::ByteOrderMark(line, UpToNul(Bytes(line.word, line.word_end))));
      bom_hides_ = true;
    }
    if (line.shape == KeyShape::kDigitCount) {
      Add(line.word, msg::NotAKey(UpToNul(Bytes(line.meant_word, line.word_end))));
      return;
    }
    if (line.shape != KeyShape::kKey) return;
    const std::string_view word = UpToNul(Bytes(line.meant_word, line.word_end));
    if (line.lower_case) {
      Add(line.meant_word, msg::KeyInLowerCase(word, line.key));
    } else if (line.tail == KeyTail::kRunIn) {
      Add(line.meant_word, msg::KeyRunIn(word, line.key));
    } else if (line.tail != KeyTail::kNone) {
      Add(line.meant_word, msg::KeyGlued(word, line.key));
    }
    const bool witticism_key = line.key.front() == 'W';
    if (witticism_key != (role_.kind == FileKind::kWitticism)) {
      Add(line.meant_word, msg::WrongKind(line.key, role_.kind));
      return;
    }
    if (const std::string why = msg::NoSuchDate(line.key, role_.kind, role_.month.value_or(0)); !why.empty()) {
      Add(line.meant_word, why);
      return;
    }
    const std::optional<std::size_t> key = keys_.Find(line.key);
    if (!key) return;  // the day is past the end of this file's month
    if ((role_.kind == FileKind::kWitticism && line.key.substr(1) == "0229") ||
        (role_.month == 2 && line.key.substr(1) == "29")) {
      Add(line.meant_word, msg::LeapDayOnly(line.key), Severity::kNote);
    }
    const bool matches = line.meant_word == line.word && line.tail == KeyTail::kNone && !line.lower_case;
    if (matches) {
      CheckText(line, *key);
      // What the end words inside texts before it hide.
      const auto& ended = scans_.keys()[*key].ended_at;
      if (ended && *ended < line.word) {
        if (const auto stop = stops_.find(*ended); stop != stops_.end()) {
          stop->second.hidden.Add(line.key, line_number);
          stop->second.losing.insert(*key);
        }
      }
    }
    ProposeLineChange(line);
  }

  // An empty text, and one longer than the bulletin takes.
  void CheckText(const Line& line, std::size_t key) {
    const std::size_t end = std::min(line.end, text_.seen().size());
    const std::string_view text = Bytes(line.word_end, end);
    const std::string_view shown = UpToNul(text);
    if (std::all_of(shown.begin(), shown.end(), IsWordSpace)) Add(line.word, msg::NoText(line.key));
    if (text.size() <= daydata::kTextLimit) return;
    const std::size_t cut = line.word_end + daydata::kTextLimit;
    std::string message = msg::TextTooLong(line.key, text.size());
    const auto& after = scans_.after_cuts();
    if (const auto next = after.find(line.word); next != after.end() && scans_.keys()[key].shown > 0) {
      message += next->second.match ? "; there " + line.key + " starts another record"
                                    : "; there " + msg::Quoted(WordAt(next->second.at)) + " ends the scan";
    }
    Add(cut, std::move(message));
  }

  void ProposeLineChange(const Line& line) {
    if (!RoomForChanges()) return;
    std::optional<LineFix> fix = FixRecordLine(line, text_.all(), text_.seen().size(), keys_, write_options_);
    if (!fix) return;
    changes_.push_back({line.meant_word, std::move(fix->description),
                        {{.begin = fix->begin, .end = fix->end, .bytes = std::move(fix->bytes),
                          .to_content_end = fix->to_line_end}},
                        {}});
  }

  // The end word, a Ctrl-Z that comes first, or neither.
  void CheckEnd() {
    if (end_word_) {
      if (!after_end_word_.empty()) Add(*end_word_, msg::RecordsAfterEndWord(WordAt(*end_word_), after_end_word_));
      return;
    }
    if (const auto ctrl_z = text_.ctrl_z()) {
      Add(*ctrl_z, msg::RecordsAfterCtrlZ(after_ctrl_z_));
      return;
    }
    Add(text_.all().size(), msg::NoEndWord());
  }

  // A word beginning with "z" that is not a line's first word: it ends every
  // scan that reaches it, for the rest of the file.
  void CheckEndWordsInTexts() {
    const auto dates_of = [this](const auto& numbers) {
      std::vector<const DateKey*> dates;
      std::ranges::transform(numbers, std::back_inserter(dates), [this](std::size_t key) { return &keys_[key]; });
      return msg::DescribeDates(dates, keys_.DatesInFile());
    };
    for (const auto& entry : stops_) {
      const Stop& stop = entry.second;
      Add(entry.first, msg::EndWordInText(WordAt(entry.first), dates_of(stop.keys), stop.hidden, dates_of(stop.losing)));
    }
  }

  // A word equal to a key that is not a line's first word: the scan for that
  // key takes the rest of the line as a record of its own.
  void CheckKeysInTexts() {
    for (const auto& entry : scans_.phantoms()) {
      const ScanResults::PhantomMatch& phantom = entry.second;
      Add(entry.first, msg::Phantom(keys_[phantom.key], UpToNul(Bytes(phantom.text_begin, phantom.text_end))));
    }
  }

  void CheckNulByte(const Line& line) {
    const std::size_t end = std::min(line.end, live_end_);
    if (line.begin >= end) return;
    const std::size_t nul = text_.all().substr(0, end).find('\0', line.begin);
    if (nul != std::string_view::npos) Add(nul, msg::NulByte(line, nul));
  }

  // CRs that end no line: the scan drops them, so the lines they meant to end
  // run together. Each is taken to mean a CR LF.
  void CheckLoneCarriageReturns() {
    const std::string_view raw = text_.raw();
    std::vector<Replacement> line_feeds;
    std::optional<std::size_t> first;  // index in all() of the byte after the first
    std::size_t crs = 0;
    for (std::size_t at = raw.find('\r'); at != std::string_view::npos; at = raw.find('\r', at)) {
      std::size_t run_end = at;
      while (run_end < raw.size() && raw[run_end] == '\r') ++run_end;
      crs += run_end - at;
      const std::size_t next = run_end - crs;  // the byte after the CRs, in all()
      if (run_end < raw.size() && raw[run_end] != '\n' && IsLive(next)) {
        line_feeds.push_back({.begin = run_end, .end = run_end, .bytes = "\n"});
        if (!first) first = next;
      }
      at = run_end;
    }
    if (!first) return;
    const std::size_t count = line_feeds.size();
    Add(*first, msg::LoneCarriageReturns(count));
    AddChange(*first, std::to_string(count) + (count == 1 ? " line end" : " line ends") + " of a CR alone made CR LF",
              std::move(line_feeds));
  }

  FileReport Finish() {
    KeepFirstFindings();
    std::vector<std::size_t> indexes;
    std::ranges::transform(findings_, std::back_inserter(indexes), [](const PendingFinding& finding) { return finding.at; });
    for (const PendingChange& change : changes_) {
      indexes.push_back(change.at);
      for (const PendingReplacement& replacement : change.in_text) {
        indexes.push_back(replacement.begin);
        indexes.push_back(replacement.end);
      }
    }
    const std::vector<DosText::Place> places = text_.Locate(indexes);
    std::size_t next = 0;
    FileReport report;
    report.warnings_left_out = warnings_left_out_;
    report.notes_left_out = notes_left_out_;
    for (PendingFinding& finding : findings_) {
      report.findings.push_back(
          {.position = places[next++].position, .message = std::move(finding.message), .severity = finding.severity});
    }
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.position < b.position; });
    const std::string_view raw = text_.raw();
    for (PendingChange& pending : changes_) {
      const bool moves_lines = !pending.in_raw.empty();
      Change change{.position = places[next++].position, .description = std::move(pending.description),
                    .replacements = std::move(pending.in_raw), .moves_lines = moves_lines};
      for (PendingReplacement& replacement : pending.in_text) {
        const std::size_t begin = places[next++].offset;
        std::size_t end = places[next++].offset;
        while (replacement.to_content_end && end > begin && raw[end - 1] == '\r') --end;
        change.replacements.push_back({.begin = begin, .end = end, .bytes = std::move(replacement.bytes)});
      }
      report.changes.push_back(std::move(change));
    }
    std::ranges::stable_sort(report.changes, {}, [](const Change& change) { return change.replacements.front().begin; });
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      const ScanResults::PerKey& found = scans_.keys()[i];
      const auto meant = meant_.find(keys_[i].key);
      const std::size_t written = meant == meant_.end() ? 0 : meant->second;
      report.keys[keys_[i].key] = {.shown = found.shown, .hidden = written - std::min(written, found.shown_on_first_words)};
    }
    return report;
  }

  FileRole role_;
  DosText text_;
  KeySet keys_;
  ScanResults scans_;
  std::map<std::size_t, Stop> stops_;  // end words inside texts
  std::map<std::string, std::size_t> meant_;  // lines meant as records, by the key they mean
  std::optional<std::size_t> end_word_;  // the first line's first word that begins with "z"
  std::size_t live_end_ = 0;
  msg::RecordList after_end_word_;
  msg::RecordList after_ctrl_z_;
  bool bom_hides_ = false;
  std::vector<PendingFinding> findings_;
  std::size_t warnings_left_out_ = 0;
  std::size_t notes_left_out_ = 0;
  std::vector<PendingChange> changes_;
  daydata::RecordWriteOptions write_options_;
};

}  // namespace

FileReport CheckDataFile(std::string_view bytes, const FileRole& role, Encoding encoding) {
  return FileCheck(bytes, role, encoding).Report();
}

Finding MissingFileFinding(const FileRole& role) {
  if (role.kind == FileKind::kWitticism) {
    return {.position = {},
            .message = "the run cannot open this file: every bulletin ends after its birthdays, without a witticism"
                       " or the reminder",
            .severity = Severity::kWarning};
  }
  const std::string month = role.month ? "of " + std::string(MonthName(*role.month)) : "of this month";
  return {.position = {},
          .message = "the run cannot open this file: on every day " + month +
                     " it writes no bulletin, only \"Yest.??? Does Not Exist !\"",
          .severity = Severity::kWarning};
}

}  // namespace yestral::check
