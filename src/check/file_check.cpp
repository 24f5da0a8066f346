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
#include <concepts>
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

class FileCheck {
 public:
  FileCheck(std::string_view bytes, const FileRole& role, Encoding encoding)
      : role_(role), text_(bytes, DataFileText::Copy::kOnDemand), keys_(KeysFor(role)), per_key_(keys_.size()),
        has_nul_(bytes.find('\0') != std::string_view::npos) {
    // The file's own line end between the records written.
    write_options_.line_end = text_.raw().find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    write_options_.no_break_space = NoBreakSpaceOf(encoding);
  }

  void OnlyLineMovingChanges() { moving_only_ = true; }
  void NoChanges() { no_changes_ = true; }

  FileReport Report() {
    live_end_ = text_.Offset(text_.seen_size());
    live_end_index_ = text_.seen_size();
    scanned_end_ = live_end_;
    if (moving_only_ && !LineMovesNeedScans()) {
      FindEndWordLine();
    } else {
      const daydata::FileScanEnd end =
          daydata::ScanFileLines(text_, keys_, [this](const Line& line) { ReadLine(line); });
      ctrl_z_ = end.ctrl_z;
    }
    if (!moving_only_) {
      CheckEnd();
      CheckEndWordsInTexts();
    }
    CheckLoneCarriageReturns();
    if (text_.raw().starts_with(kByteOrderMark) && bom_hides_ && !no_changes_) MendByteOrderMark();
    return Finish();
  }

 private:
  // What the scan for one key showed.
  struct PerKey {
    std::size_t shown = 0;
    std::size_t shown_on_first_words = 0;  // matches of a line's first word
    std::size_t meant = 0;                 // lines meant as its records
    std::optional<std::size_t> ended_at;
    std::size_t last_line = 0;  // of its last match; 0 before the first
  };
  // After a record's text was cut at its limit: what the same scan met next on
  // that line.
  struct AfterCut {
    bool match = false;  // a match; otherwise the end word at `at`
    std::size_t at = 0;
  };
  struct PendingFinding {
    std::size_t at;  // offset in the file
    std::string message;
    Severity severity;
  };
  struct PendingChange {
    std::size_t at;
    std::string description;
    std::vector<Replacement> replacements;
    bool moves_lines = false;
  };
  // An end word inside a text, and what it costs.
  struct Stop {
    std::vector<std::size_t> keys;
    msg::RecordList hidden;
    std::set<std::size_t> losing;
    bool in_record = true;
  };

  void Add(std::size_t at, std::string message, Severity severity = Severity::kWarning) {
    if (LeftOut(at, severity)) return;
    findings_.push_back({at, std::move(message), severity});
    if (findings_.size() >= 2 * kFindingsKept) KeepFirstFindings();
  }
  // The same, with the message made only when the finding may be kept.
  template <std::invocable MakeMessage>
  void Add(std::size_t at, MakeMessage make_message, Severity severity = Severity::kWarning) {
    if (!LeftOut(at, severity)) Add(at, std::string(make_message()), severity);
  }
  // Memory stays bounded in a file that is all traps: only the first
  // findings are kept, the others counted.
  void KeepFirstFindings() {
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
  bool LeftOut(std::size_t at, Severity severity) {
    if (!last_kept_ || at <= *last_kept_) return false;
    ++(severity == Severity::kNote ? notes_left_out_ : warnings_left_out_);
    return true;
  }
  // Likewise the changes: the rest waits for the next round of --fix.
  [[nodiscard]] bool RoomForChanges() const { return changes_.size() < kChangesAtMost; }
  void AddChange(std::size_t at, std::string description, std::vector<Replacement> replacements,
                 bool moves_lines = false) {
    changes_.push_back({at, std::move(description), std::move(replacements), moves_lines});
  }

  // The bytes between two offsets, as the scan reads them.
  [[nodiscard]] std::string_view Bytes(std::size_t begin, std::size_t end) const { return text_.Bytes(begin, end); }
  // The word at `at` as the scan reads it.
  [[nodiscard]] std::string WordAt(std::size_t at) const { return std::string(UpToNul(text_.Word(at))); }
  // Before the end word and the Ctrl-Z: the part of the file a scan can reach.
  [[nodiscard]] bool IsLive(std::size_t at) const { return at < live_end_; }

  // What the scans did on a line: their matches, their ends, and what came
  // next after a text cut at its limit.
  void FollowScans(const Line& line) {
    after_cuts_.clear();
    for (const daydata::EndWordMet& met : line.end_words) {
      for (const std::size_t key : met.keys) per_key_[key].ended_at = met.word;
      if (met.word == line.word) continue;
      Stop& stop = stops_[met.word];
      stop.keys = met.keys;
      // The record writer joins such a word when --fix writes the record
      // again; on any other line it stays.
      stop.in_record = keys_.FindMeant(line.meant).has_value();
    }
    for (const daydata::KeyMatch& match : line.matches) {
      last_match_ = match.word;
      PerKey& found = per_key_[match.key];
      if (match.continuation != daydata::Continuation::kNone && (found.last_line == 0 || found.last_line + 1 != line.number)) {
        Add(match.word, [&] { return msg::ContinuationAlone(keys_[match.key].key); }, Severity::kNote);
      }
      found.last_line = line.number;
      ++found.shown;
      if (match.first_on_line) ++found.shown_on_first_words;
      if (!match.first_on_line || !match.cut) continue;
      // The same scan's next event, on this line only.
      std::optional<AfterCut> next;
      const auto later = std::ranges::find_if(line.matches, [&match](const daydata::KeyMatch& other) {
        return other.key == match.key && other.word > match.word;
      });
      if (later != line.matches.end()) next = AfterCut{.match = true, .at = later->word};
      for (const daydata::EndWordMet& met : line.end_words) {
        if (met.word > match.word && (!next || met.word < next->at) && std::ranges::binary_search(met.keys, match.key)) {
          next = AfterCut{.match = false, .at = met.word};
          break;
        }
      }
      if (next) after_cuts_[match.word] = *next;
    }
  }

  // One line: what it means, and the traps in it.
  void ReadLine(const Line& line) {
    FollowScans(line);
    const KeyShape shape = line.meant.shape;
    if (const std::optional<std::size_t> key = keys_.FindMeant(line.meant)) ++per_key_[*key].meant;
    const bool record = shape == KeyShape::kKey || shape == KeyShape::kDigitCount;
    if (!end_word_ && shape == KeyShape::kEndWord && line.word == line.meant_word && line.word < live_end_) {
      end_word_ = line.word;
      live_end_ = line.word;
      live_end_index_ = text_.Index(line.word);
    }
    if (moving_only_) {
      // Only what the line-moving changes need: whether the byte order mark
      // hides a word that means something, and the words lone CRs hold.
      if (IsLive(line.word) && line.word < line.word_end && line.meant_word != line.word && shape != KeyShape::kNone) {
        bom_hides_ = true;
      }
      FindWordsFreedByLineEnds(line);
      return;
    }
    if (IsLive(line.word) && line.word < line.word_end) {
      CheckLine(line);
    } else if (record && line.word >= live_end_) {
      const std::string name = shape == KeyShape::kKey && line.meant.tail == KeyTail::kNone && !line.meant.lower_case
                                   ? line.meant.Key()
                                   : msg::Quoted(UpToNul(line.meant_bytes));
      if (end_word_ && line.word > *end_word_) after_end_word_.Add(name, line.number);
      if (const auto ctrl_z = text_.ctrl_z(); ctrl_z && line.word > text_.Offset(*ctrl_z)) {
        after_ctrl_z_.Add(name, line.number);
      }
    }
    if (has_nul_ && text_.Index(line.begin) < live_end_index_) CheckNulByte(line);
    CheckKeysInText(line);
    FindWordsFreedByLineEnds(line);
  }

  // Whether the changes that move lines need what the scans see: they do
  // for a byte order mark, and for a word beginning with "z" after a lone CR
  // on its line (those FindWordsFreedByLineEnds looks at). Otherwise they
  // need only where the first line that begins with an end word stands.
  [[nodiscard]] bool LineMovesNeedScans() const {
    const std::string_view raw = text_.raw();
    if (raw.starts_with(kByteOrderMark)) return true;
    bool needed = false;
    ForEachLoneCrRun([&](std::size_t after, std::size_t next_cr) {
      const std::size_t segment_end = std::min(next_cr, raw.find('\n', after));
      const std::string_view segment = raw.substr(0, segment_end);
      for (std::size_t at = segment.find(daydata::kEndWordInitial, after); at != std::string_view::npos;
           at = segment.find(daydata::kEndWordInitial, at + 1)) {
        if (at == after || IsWordSpace(raw[at - 1])) needed = true;
      }
      return !needed;
    });
    return needed;
  }
  // Hands `on_run` the offset after each run of CRs that a byte other than a
  // line feed follows, and where the next CR stands (or the file's size),
  // until it returns false.
  template <typename OnRun>
  void ForEachLoneCrRun(OnRun on_run) const {
    if (!text_.lone_crs()) return;
    const std::string_view raw = text_.raw();
    const std::size_t crs = text_.crs();
    for (std::size_t i = 0; i < crs; ++i) {
      const std::size_t run_end = text_.CrOffset(i) + 1;
      const std::size_t next_cr = i + 1 < crs ? text_.CrOffset(i + 1) : raw.size();
      if (next_cr == run_end) continue;  // the run goes on
      if (run_end < raw.size() && raw[run_end] != '\n' && !on_run(run_end, next_cr)) return;
    }
  }
  // The first line whose first word begins with "z", where every scan ends
  // (no text reaches past its own line), found without the scans.
  void FindEndWordLine() {
    const std::string_view raw = text_.raw();
    for (std::size_t begin = 0; begin < live_end_;) {
      std::size_t word = begin;
      while (word < live_end_ && raw[word] != '\n' && IsWordSpace(raw[word])) ++word;
      if (word < live_end_ && raw[word] == daydata::kEndWordInitial) {
        end_word_ = word;
        live_end_ = word;
        live_end_index_ = text_.Index(word);
        return;
      }
      const std::size_t feed = raw.find('\n', word);
      if (feed == std::string_view::npos) return;
      begin = feed + 1;
    }
  }

  // The words beginning with "z" that a CR LF in place of a lone CR on this
  // line would make end the scans that pass over them now: the rest of a
  // word split by it, and those inside a text that would then end before
  // them.
  void FindWordsFreedByLineEnds(const Line& line) {
    const std::string_view raw = text_.raw();
    // The CRs of the line's end stand before nothing but its line feed.
    if (!line.lone_crs) return;
    const std::string_view content = raw.substr(0, line.content_end);
    const std::string_view in_line = raw.substr(0, line.end);
    for (std::size_t cr = content.find('\r', line.begin); cr != std::string_view::npos; cr = content.find('\r', cr)) {
      std::size_t after = cr;
      while (after < line.end && raw[after] == '\r') ++after;
      const std::size_t segment_end = std::min(in_line.find('\r', after), line.end);
      const std::string_view segment = raw.substr(0, segment_end);
      for (std::size_t at = segment.find(daydata::kEndWordInitial, after); at != std::string_view::npos;
           at = segment.find(daydata::kEndWordInitial, at + 1)) {
        if (!daydata::IsEndWord(raw.substr(at, 1)) || (at > after && !IsWordSpace(raw[at - 1]))) continue;
        const bool split = at == after && cr > 0 && !IsWordSpace(raw[cr - 1]);
        const bool inside_text = std::ranges::any_of(line.matches, [at](const daydata::KeyMatch& match) {
          return match.text_begin <= at && at < match.text_end;
        });
        if (split || inside_text) freed_words_.push_back(at);
      }
      cr = after;
    }
  }

  void CheckLine(const Line& line) {
    const daydata::WordReading& meant = line.meant;
    if (line.meant_word != line.word && meant.shape != KeyShape::kNone) {
      Add(line.word, msg::ByteOrderMark(line, UpToNul(Bytes(line.word, line.word_end))));
      bom_hides_ = true;
    }
    const std::string_view word = UpToNul(line.meant_bytes);
    if (meant.shape == KeyShape::kDigitCount) {
      Add(line.word, [&] { return msg::NotAKey(word, meant.kind); });
      return;
    }
    if (meant.shape != KeyShape::kKey) return;
    const std::string key_name = meant.Key();
    if (meant.lower_case) {
      Add(line.meant_word, [&] { return msg::KeyInLowerCase(word, key_name); });
    } else if (meant.tail == KeyTail::kRunIn) {
      Add(line.meant_word, [&] { return msg::KeyRunIn(word, key_name); });
    } else if (meant.tail != KeyTail::kNone) {
      Add(line.meant_word, [&] { return msg::KeyGlued(word, key_name); });
    }
    const bool witticism_key = meant.kind == daydata::KeyKind::kWitticism;
    if (witticism_key != (role_.kind == FileKind::kWitticism)) {
      Add(line.meant_word, [&] { return msg::WrongKind(meant, role_.kind); });
      return;
    }
    if (const std::string why = msg::NoSuchDate(meant, role_.kind, role_.month.value_or(0)); !why.empty()) {
      Add(line.meant_word, why);
      return;
    }
    const std::optional<std::size_t> key = keys_.FindMeant(meant);
    if (!key) return;  // the day is past the end of this file's month
    if (meant.Day() == 29 && (role_.kind == FileKind::kWitticism ? meant.Month() == 2 : role_.month == 2)) {
      Add(line.meant_word, [&] { return msg::LeapDayOnly(key_name); }, Severity::kNote);
    }
    const bool matches = line.meant_word == line.word && meant.IsExactKey();
    if (matches) {
      CheckText(line, key_name);
      // What the end words inside texts before it hide.
      const auto& ended = per_key_[*key].ended_at;
      if (ended && *ended < line.word) {
        if (const auto stop = stops_.find(*ended); stop != stops_.end()) {
          stop->second.hidden.Add(key_name, line.number);
          stop->second.losing.insert(*key);
        }
      }
    }
    ProposeLineChange(line);
  }

  // An empty text, and one longer than the bulletin takes.
  void CheckText(const Line& line, const std::string& key) {
    // The CRs of its line end are not part of the text.
    const std::size_t end = std::max(line.word_end, std::min(line.content_end, live_text_end()));
    const std::string_view text = Bytes(line.word_end, end);
    const std::string_view shown = UpToNul(text);
    if (std::all_of(shown.begin(), shown.end(), IsWordSpace)) Add(line.word, [&] { return msg::NoText(key); });
    if (text.size() <= daydata::kTextLimit) return;
    const std::size_t cut = text_.Offset(text_.Index(line.word_end) + daydata::kTextLimit);
    Add(cut, [&] {
      std::string message = msg::TextTooLong(key, text.size());
      if (const auto next = after_cuts_.find(line.word); next != after_cuts_.end()) {
        message += next->second.match ? "; there " + key + " starts another record"
                                      : "; there " + msg::Quoted(WordAt(next->second.at)) + " ends the scan";
      }
      return message;
    });
  }
  // Where the scan stops reading: the first Ctrl-Z, or the end.
  [[nodiscard]] std::size_t live_text_end() const { return scanned_end_; }

  void ProposeLineChange(const Line& line) {
    if (no_changes_ || !RoomForChanges()) return;
    std::optional<LineFix> fix = FixRecordLine(line, text_, keys_, write_options_);
    if (!fix) return;
    AddChange(line.meant_word, std::move(fix->description),
              {{.begin = fix->begin, .end = fix->end, .bytes = std::move(fix->bytes)}});
  }

  // The byte order mark goes. Before a word that begins with "z" it kept that
  // word from ending the scan: where records after it show, the word gets a
  // no-break space in front, as the record writer writes such a word, so
  // that they keep showing.
  void MendByteOrderMark() {
    const Replacement removal{.begin = 0, .end = kByteOrderMark.size(), .bytes = {}};
    if (!NewEndWordHides(kByteOrderMark.size())) {
      AddChange(0, "byte order mark removed", {removal}, true);
      return;
    }
    AddChange(0,
              "byte order mark removed; " + msg::Quoted(WordAt(kByteOrderMark.size())) +
                  " kept from ending the scan with a no-break space before it",
              {{.begin = 0, .end = kByteOrderMark.size(), .bytes = std::string(NoBreakSpace())}}, true);
  }
  // Whether a word at `at` that begins with "z", made a word of its own by a
  // mend, would end the scan before records that show now.
  [[nodiscard]] bool NewEndWordHides(std::size_t at) const {
    return daydata::IsEndWord(text_.raw().substr(at)) && last_match_ && *last_match_ > at;
  }
  [[nodiscard]] std::string_view NoBreakSpace() const {
    return daydata::NoBreakSpaceBytes(write_options_.no_break_space);
  }

  // The end word, a Ctrl-Z that comes first, or neither.
  void CheckEnd() {
    if (end_word_) {
      if (!after_end_word_.empty()) Add(*end_word_, msg::RecordsAfterEndWord(WordAt(*end_word_), after_end_word_));
      return;
    }
    if (ctrl_z_) {
      Add(*ctrl_z_, msg::RecordsAfterCtrlZ(after_ctrl_z_));
      return;
    }
    Add(text_.raw().size(), msg::NoEndWord());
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
      Add(entry.first, msg::EndWordInText(WordAt(entry.first), dates_of(stop.keys), stop.hidden, dates_of(stop.losing),
                                          stop.in_record));
    }
  }

  // A word equal to a key that is not a line's first word: the scan for that
  // key takes the rest of the line as a record of its own.
  void CheckKeysInText(const Line& line) {
    for (const daydata::KeyMatch& match : line.matches) {
      if (!match.first_on_line) {
        Add(match.word, [&] { return msg::Phantom(keys_[match.key], daydata::ShownText(text_, match)); });
      }
    }
  }

  void CheckNulByte(const Line& line) {
    if (!has_nul_) return;
    const std::size_t end = std::min(line.end, live_end_);
    if (line.begin >= end) return;
    const std::size_t nul = text_.raw().substr(0, end).find('\0', line.begin);
    if (nul != std::string_view::npos) Add(nul, [&] { return msg::NulByte(line, nul); });
  }

  // CRs that end no line: the scan drops them, so the lines they meant to end
  // run together. Each is taken to mean a CR LF.
  void CheckLoneCarriageReturns() {
    const std::string_view raw = text_.raw();
    std::vector<Replacement> line_feeds;  // only when changes are wanted
    std::size_t count = 0;                // the replacements, kept or not
    std::optional<std::size_t> first;     // the byte after the first
    std::size_t defused = 0;
    auto freed = freed_words_.begin();
    const auto insert = [&](std::size_t at, std::string bytes) {
      ++count;
      if (!no_changes_) line_feeds.push_back({.begin = at, .end = at, .bytes = std::move(bytes)});
    };
    // Where records show after it, a word set free gets a no-break space in
    // front, as the record writer writes such a word.
    const auto defuse_up_to = [&](std::size_t end, std::size_t at_line_end) {
      for (; freed != freed_words_.end() && *freed < end; ++freed) {
        if (!IsLive(*freed) || !NewEndWordHides(*freed)) continue;
        ++defused;
        if (*freed != at_line_end) {
          insert(*freed, std::string(NoBreakSpace()));
        } else if (!no_changes_) {
          line_feeds.back().bytes += NoBreakSpace();
        }
      }
    };
    ForEachLoneCrRun([&](std::size_t run_end, std::size_t /*next_cr*/) {
      if (IsLive(run_end)) {
        defuse_up_to(run_end, raw.size());
        insert(run_end, "\n");
        if (!first) first = run_end;
        defuse_up_to(run_end + 1, run_end);
      }
      return true;
    });
    if (first) defuse_up_to(raw.size(), raw.size());
    if (!first) return;
    Add(*first, msg::LoneCarriageReturns(count));
    std::string description =
        std::to_string(count) + (count == 1 ? " line end" : " line ends") + " of a CR alone made CR LF";
    if (defused > 0) {
      description += "; " + CountOf(defused, "word", "words") +
                     " beginning with \"z\" after them kept from ending the scan with a no-break space";
    }
    if (!no_changes_) AddChange(*first, std::move(description), std::move(line_feeds), true);
  }

  FileReport Finish() {
    KeepFirstFindings();
    std::vector<std::size_t> offsets;
    std::ranges::transform(findings_, std::back_inserter(offsets), [](const PendingFinding& finding) { return finding.at; });
    std::ranges::transform(changes_, std::back_inserter(offsets), [](const PendingChange& change) { return change.at; });
    const std::vector<DataFileText::Position> places = text_.Locate(offsets);
    const auto position = [&places](std::size_t i) {
      return Position{.line = places[i].line, .column = places[i].column};
    };
    std::size_t next = 0;
    FileReport report;
    report.warnings_left_out = warnings_left_out_;
    report.notes_left_out = notes_left_out_;
    for (PendingFinding& finding : findings_) {
      report.findings.push_back(
          {.position = position(next++), .message = std::move(finding.message), .severity = finding.severity});
    }
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.position < b.position; });
    for (PendingChange& pending : changes_) {
      report.changes.push_back({.position = position(next++), .description = std::move(pending.description),
                                .replacements = std::move(pending.replacements), .moves_lines = pending.moves_lines});
    }
    std::ranges::stable_sort(report.changes, {}, [](const Change& change) { return change.replacements.front().begin; });
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      const PerKey& found = per_key_[i];
      const std::size_t written = found.meant;
      report.keys[keys_[i].key] = {.shown = found.shown, .hidden = written - std::min(written, found.shown_on_first_words)};
    }
    return report;
  }

  FileRole role_;
  DataFileText text_;
  KeySet keys_;
  std::vector<PerKey> per_key_;
  std::map<std::size_t, AfterCut> after_cuts_;  // on the line being read
  std::map<std::size_t, Stop> stops_;  // end words inside texts
  std::optional<std::size_t> end_word_;  // the first line's first word that begins with "z"
  std::optional<std::size_t> ctrl_z_;
  std::size_t live_end_ = 0;
  std::size_t live_end_index_ = 0;  // the same, in the bytes the scan reads
  std::size_t scanned_end_ = 0;     // the first Ctrl-Z, or the end
  msg::RecordList after_end_word_;
  msg::RecordList after_ctrl_z_;
  bool bom_hides_ = false;
  std::vector<PendingFinding> findings_;
  std::optional<std::size_t> last_kept_;  // once as many are found as are kept: the last kept
  std::size_t warnings_left_out_ = 0;
  std::size_t notes_left_out_ = 0;
  std::vector<PendingChange> changes_;
  daydata::RecordWriteOptions write_options_;
  bool moving_only_ = false;  // only the changes that move lines are wanted
  bool no_changes_ = false;  // no change is wanted, only the findings
  std::optional<std::size_t> last_match_;  // the word of the last match of any scan
  std::vector<std::size_t> freed_words_;   // see FindWordsFreedByLineEnds, in file order
  bool has_nul_ = false;                   // no line needs searching for one otherwise
};

}  // namespace

FileReport CheckDataFile(std::string_view bytes, const FileRole& role, Encoding encoding) {
  return FileCheck(bytes, role, encoding).Report();
}

FileReport FindTraps(std::string_view bytes, const FileRole& role, Encoding encoding) {
  FileCheck check(bytes, role, encoding);
  check.NoChanges();
  return check.Report();
}

std::vector<Change> LineMovingChanges(std::string_view bytes, const FileRole& role, Encoding encoding) {
  FileCheck check(bytes, role, encoding);
  check.OnlyLineMovingChanges();
  return check.Report().changes;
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
