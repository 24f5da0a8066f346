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
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "check.h"
#include "daydata/daydata.h"
#include "findings.h"
#include "line_fix.h"
#include "lone_cr_mends.h"
#include "lines.h"
#include "messages.h"
#include "scan_reading.h"

namespace yestral::check {
namespace {

using daydata::IsWordSpace;
namespace msg = messages;

class FileCheck {
 public:
  FileCheck(std::string_view bytes, const FileRole& role, Encoding encoding)
      : role_(role), text_(bytes, DataFileText::Copy::kOnDemand), keys_(KeysFor(role)), per_key_(keys_.size()),
        has_nul_(HoldsNul(bytes)) {
    // The file's own line end between the records written, by the data
    // files' one rule.
    write_options_.line_end = daydata::LineEndOf(bytes).value_or(daydata::kLineFeed);
    write_options_.no_break_space = encoding;
  }

  void OnlyLineMovingChanges() { moving_only_ = true; }
  void NoChanges() { no_changes_ = true; }

  FileReport Report() {
    live_end_ = text_.Offset(text_.seen_size());
    live_end_index_ = text_.seen_size();
    scanned_end_ = live_end_;
    // Only a byte order mark and lone CRs move lines.
    if (moving_only_ && !text_.raw().starts_with(kByteOrderMark) && !text_.lone_crs()) return Finish();
    const daydata::FileScanEnd end = daydata::ScanFileLines(text_, keys_, [this](const Line& line) { ReadLine(line); });
    ctrl_z_ = end.ctrl_z;
    if (!moving_only_) {
      CheckEnd();
      CheckEndWordsInTexts();
    }
    CheckLoneCarriageReturns();
    // Only marks that are the file's first bytes; after a CR they stay.
    if (bom_hides_ && !no_changes_ && text_.raw().starts_with(kByteOrderMark)) MendByteOrderMark();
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
  // An end word inside a text, and what it costs.
  struct Stop {
    std::vector<std::size_t> keys;
    msg::RecordList hidden;
    std::set<std::size_t> losing;
    bool in_record = true;
  };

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
        found_.Add(match.word, [&] { return msg::ContinuationAlone(keys_[match.key].key); }, Severity::kNote);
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
    if (!end_word_ && daydata::EndsEveryScan(line) && line.word < live_end_) {
      end_word_ = line.word;
      live_end_ = line.word;
      live_end_index_ = text_.Index(line.word);
    }
    if (moving_only_) {
      // Only what the line-moving changes need: whether the byte order mark
      // hides a word that means something, and the words lone CRs hold.
      if (IsLive(line.word) && line.word < line.word_end && line.meant_after_file_mark && shape != KeyShape::kNone) {
        bom_hides_ = true;
      }
      KeepLoneCrRuns(line);
      return;
    }
    if (IsLive(line.word) && line.word < line.word_end) {
      CheckLine(line);
    } else if (record && line.word >= live_end_) {
      const Message name = shape == KeyShape::kKey && line.meant.tail == KeyTail::kNone && !line.meant.lower_case
                               ? Message(line.meant.Key())
                               : Message(msg::Word(UpToNul(line.meant_bytes)));
      if (end_word_ && line.word > *end_word_) after_end_word_.Add(name, line.number);
      if (const auto ctrl_z = text_.ctrl_z(); ctrl_z && line.word > text_.Offset(*ctrl_z)) {
        after_ctrl_z_.Add(name, line.number);
      }
    }
    if (has_nul_ && text_.Index(line.begin) < live_end_index_) CheckNulByte(line);
    CheckKeysInText(line);
    KeepLoneCrRuns(line);
  }

  // The lone CRs of a line, with where they end a line as its author meant
  // it, for CheckLoneCarriageReturns.
  void KeepLoneCrRuns(const Line& line) {
    lone_crs_.Keep(text_, line, live_end_, rewritten_.first, rewritten_.second);
    rewritten_ = {};
  }

  void CheckLine(const Line& line) {
    const daydata::WordReading& meant = line.meant;
    if (line.meant_word != line.word && meant.shape != KeyShape::kNone) {
      const std::string_view whole = UpToNul(Bytes(line.word, line.word_end));
      if (line.meant_after_file_mark) {
        found_.Add(line.word, msg::ByteOrderMark(line, whole));
        bom_hides_ = true;
      } else {
        found_.Add(line.word, [&] { return msg::InvisiblePrefix(whole); });
      }
    }
    const std::string_view word = UpToNul(line.meant_bytes);
    if (meant.shape == KeyShape::kDigitCount) {
      found_.Add(line.word, [&] { return msg::NotAKey(word, meant.kind); });
      return;
    }
    if (meant.shape != KeyShape::kKey) return;
    const std::string key_name = meant.Key();
    if (meant.lower_case) {
      found_.Add(line.meant_word, [&] { return msg::KeyInLowerCase(word, key_name); });
    } else if (meant.tail == KeyTail::kRunIn) {
      found_.Add(line.meant_word, [&] { return msg::KeyRunIn(word, key_name); });
    } else if (meant.tail != KeyTail::kNone) {
      found_.Add(line.meant_word, [&] { return msg::KeyGlued(word, key_name); });
    }
    const bool witticism_key = meant.kind == daydata::KeyKind::kWitticism;
    if (witticism_key != (role_.kind == daydata::DataFileKind::kWitticism)) {
      found_.Add(line.meant_word, [&] { return msg::WrongKind(meant, role_.kind); });
      return;
    }
    if (Message why = msg::NoSuchDate(meant, role_.kind, role_.month.value_or(0)); !why.empty()) {
      found_.Add(line.meant_word, why);
      return;
    }
    const std::optional<std::size_t> key = keys_.FindMeant(meant);
    if (!key) return;  // the day is past the end of this file's month
    if (meant.Day() == 29 && (role_.kind == daydata::DataFileKind::kWitticism ? meant.Month() == 2 : role_.month == 2)) {
      found_.Add(line.meant_word, [&] { return msg::LeapDayOnly(key_name); }, Severity::kNote);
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
    if (std::all_of(shown.begin(), shown.end(), IsWordSpace)) found_.Add(line.word, [&] { return msg::NoText(key); });
    if (text.size() <= daydata::kTextLimit) return;
    const std::size_t cut = text_.Offset(text_.Index(line.word_end) + daydata::kTextLimit);
    found_.Add(cut, [&] {
      Message message = msg::TextTooLong(key, text.size());
      if (const auto next = after_cuts_.find(line.word); next != after_cuts_.end()) {
        message += next->second.match ? "; there " + key + " starts another record"
                                      : "; there " + msg::Word(WordAt(next->second.at)) + " ends the scan";
      }
      return message;
    });
  }
  // Where the scan stops reading: the first Ctrl-Z, or the end.
  [[nodiscard]] std::size_t live_text_end() const { return scanned_end_; }

  void ProposeLineChange(const Line& line) {
    // Without changes, a line's lone CRs are still told as --fix would
    // leave them or drop them.
    if (no_changes_ ? !line.lone_crs : !found_.RoomForChanges()) return;
    std::optional<LineFix> fix = FixRecordLine(line, text_, keys_, write_options_);
    if (!fix) return;
    rewritten_ = {fix->begin, fix->end};
    if (no_changes_) return;
    found_.AddChange(line.meant_word, std::move(fix->description),
              {{.begin = fix->begin, .end = fix->end, .bytes = std::move(fix->bytes)}});
  }

  // The byte order mark goes. Before a word that begins with "z" it kept that
  // word from ending the scan: where records after it show, the word gets a
  // no-break space in front, as the record writer writes such a word, so
  // that they keep showing.
  void MendByteOrderMark() {
    const std::size_t marks = daydata::ByteOrderMarksSize(text_.raw());
    const std::string removed = marks > kByteOrderMark.size() ? "byte order marks removed" : "byte order mark removed";
    const Replacement removal{.begin = 0, .end = marks, .bytes = {}};
    if (!NewEndWordHides(marks)) {
      found_.AddChange(0, removed, {removal}, true);
      return;
    }
    found_.AddChange(0, removed + "; " + msg::Word(WordAt(marks)) + " kept from ending the scan with a no-break space before it",
              {{.begin = 0, .end = marks, .bytes = std::string(NoBreakSpace())}}, true);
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
      if (!after_end_word_.empty()) found_.Add(*end_word_, msg::RecordsAfterEndWord(WordAt(*end_word_), after_end_word_));
      return;
    }
    if (ctrl_z_) {
      found_.Add(*ctrl_z_, msg::RecordsAfterCtrlZ(after_ctrl_z_));
      return;
    }
    found_.Add(text_.raw().size(), msg::NoEndWord());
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
      found_.Add(entry.first, msg::EndWordInText(WordAt(entry.first), dates_of(stop.keys), stop.hidden, dates_of(stop.losing),
                                          stop.in_record));
    }
  }

  // A word equal to a key that is not a line's first word: the scan for that
  // key takes the rest of the line as a record of its own.
  void CheckKeysInText(const Line& line) {
    for (const daydata::KeyMatch& match : line.matches) {
      if (!match.first_on_line) {
        found_.Add(match.word, [&] { return msg::Phantom(keys_[match.key], daydata::ShownText(text_, match)); });
      }
    }
  }

  void CheckNulByte(const Line& line) {
    if (!has_nul_) return;
    const std::size_t end = std::min(line.end, live_end_);
    if (line.begin >= end) return;
    const std::size_t nul = text_.raw().substr(0, end).find('\0', line.begin);
    if (nul != std::string_view::npos) found_.Add(nul, [&] { return msg::NulByte(line, nul); });
  }

  // CRs that end no line: the scan drops them, so what stands around them
  // runs together. Each that ends a line as its author meant it (see
  // daydata::LoneCrRuns) is taken to mean a CR LF; the others are left.
  void CheckLoneCarriageReturns() {
    lone_crs_.Report(found_, no_changes_, live_end_, [this](std::size_t at) { return NewEndWordHides(at); },
                     NoBreakSpace());
  }

  FileReport Finish() {
    FileReport report;
    found_.PlaceInto(text_, report);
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
  FindingList found_;
  daydata::RecordWriteOptions write_options_;
  bool moving_only_ = false;  // only the changes that move lines are wanted
  bool no_changes_ = false;  // no change is wanted, only the findings
  std::pair<std::size_t, std::size_t> rewritten_;  // what the change of this line writes again
  std::optional<std::size_t> last_match_;  // the word of the last match of any scan
  LoneCrMends lone_crs_;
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
  if (role.kind == daydata::DataFileKind::kWitticism) {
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
