// Checking one data file: the file as the scan sees it, the scan for every key
// a date uses, and the traps found where the two readings part.
//
// The author of a data file means one record per line, its key the line's
// first word; the scan reads words. Every trap is a place where the scan
// finds something else than a line-by-line reading would: an end word inside
// a text, a key inside a text, a key that never matches, a text cut short.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <set>

#include "check.h"
#include "daydata/daydata.h"

namespace yestral::check {
namespace {

// The word rules of the keyed line scan, from daydata.h; the agreement
// tests hold the rest of this reading to the scan itself.
using daydata::IsWordSpace;
using daydata::kEndWordInitial;
constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1a';
constexpr char kNul = '\0';

constexpr std::size_t kRecordsNamedAtMost = 4;  // in one message
constexpr std::size_t kQuotedBytesAtMost = 24;

constexpr bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }
constexpr bool IsAsciiLetterOrDigit(char byte) {
  return IsDigit(byte) || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// The bytes of a word or text for a message: printable ASCII as it is, any
// other byte as \xNN, long ones shortened.
std::string Quoted(std::string_view bytes, std::size_t at_most = kQuotedBytesAtMost) {
  std::string out = "\"";
  for (const char byte : bytes.substr(0, at_most)) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7f && byte != '"' && byte != '\\') {
      out += byte;
    } else {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", static_cast<unsigned>(code));
      out += escaped.data();
    }
  }
  if (bytes.size() > at_most) out += "...";
  return out + "\"";
}

std::string_view UpToNul(std::string_view bytes) { return bytes.substr(0, bytes.find(kNul)); }

// "a", "a and b", "a, b and c".
std::string JoinedList(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

// --- The file as the scan sees it -------------------------------------------------

// The file's bytes with every CR dropped, as the scan reads them, and the way
// back to line and column in the original bytes.
class DosText {
 public:
  explicit DosText(std::string_view raw) {
    text_.reserve(raw.size());
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\n') line_starts_.push_back(i + 1);
      if (raw[i] == kCarriageReturn) {
        dropped_before_.push_back(text_.size());
        continue;
      }
      text_ += raw[i];
    }
    const std::size_t ctrl_z_at = text_.find(kCtrlZ);
    if (ctrl_z_at != std::string::npos) ctrl_z_ = ctrl_z_at;
    seen_size_ = ctrl_z_.value_or(text_.size());
  }

  // Everything the author wrote, CRs dropped; a Ctrl-Z is kept as a byte.
  [[nodiscard]] std::string_view all() const { return text_; }
  // What the scan reads: up to the first Ctrl-Z.
  [[nodiscard]] std::string_view seen() const { return std::string_view(text_).substr(0, seen_size_); }
  [[nodiscard]] std::optional<std::size_t> ctrl_z() const { return ctrl_z_; }

  // Where the byte at `index` of all() stands in the original file.
  [[nodiscard]] Position PositionOf(std::size_t index) const {
    const auto dropped = std::upper_bound(dropped_before_.begin(), dropped_before_.end(), index);
    const std::size_t raw = index + static_cast<std::size_t>(dropped - dropped_before_.begin());
    const auto line = std::upper_bound(line_starts_.begin(), line_starts_.end(), raw);
    const auto number = static_cast<std::size_t>(line - line_starts_.begin());
    return {.line = number, .column = raw - line_starts_[number - 1] + 1};
  }
  [[nodiscard]] Position End() const { return PositionOf(text_.size()); }

 private:
  std::string text_;
  std::vector<std::size_t> dropped_before_;  // for each dropped CR, the index of the byte after it
  std::vector<std::size_t> line_starts_;     // offsets in the original bytes
  std::optional<std::size_t> ctrl_z_;
  std::size_t seen_size_ = 0;
};

// --- Lines and what their first words mean ------------------------------------------

enum class KeyShape {
  kNone,         // not meant as a record: a comment, a blank line
  kEndWord,      // begins with "z"
  kKey,          // a key, as the scan compares it
  kGlued,        // a key with punctuation after it: "S07,"
  kLowerCase,    // "s07"
  kDigitCount,   // "S7", "W607"
};

struct Line {
  std::size_t begin = 0;  // indexes into DosText::all()
  std::size_t end = 0;    // the line feed, or the end
  std::size_t word = 0;   // the first word; word == word_end when the line has none
  std::size_t word_end = 0;
  KeyShape shape = KeyShape::kNone;
  std::string key;  // the key it stands for, for kKey, kGlued and kLowerCase
};

Line ReadShape(Line line, std::string_view whole_word) {
  const std::string_view word = UpToNul(whole_word);  // the scan compares up to a NUL
  if (whole_word.empty()) return line;
  if (whole_word.front() == kEndWordInitial) {
    line.shape = KeyShape::kEndWord;
    return line;
  }
  if (word.empty()) return line;
  const char letter = word.front();
  const bool upper = letter == 'S' || letter == 'B' || letter == 'W';
  const bool lower = letter == 's' || letter == 'b' || letter == 'w';
  std::size_t digits_end = 1;
  while (digits_end < word.size() && IsDigit(word[digits_end])) ++digits_end;
  const std::size_t digits = digits_end - 1;
  const std::string_view rest = word.substr(digits_end);
  if ((!upper && !lower) || digits == 0 || (!rest.empty() && IsAsciiLetterOrDigit(rest.front()))) return line;
  const std::size_t wanted = (letter == 'W' || letter == 'w') ? 4 : 2;
  if (digits != wanted) {
    if (upper) line.shape = KeyShape::kDigitCount;
    return line;
  }
  line.key = std::string(word.substr(0, digits_end));
  if (lower) {
    line.key.front() = static_cast<char>(letter - 'a' + 'A');
    line.shape = KeyShape::kLowerCase;
  } else {
    line.shape = rest.empty() ? KeyShape::kKey : KeyShape::kGlued;
  }
  return line;
}

std::vector<Line> ReadLines(std::string_view all) {
  std::vector<Line> lines;
  for (std::size_t begin = 0; begin <= all.size();) {
    std::size_t end = all.find('\n', begin);
    if (end == std::string_view::npos) end = all.size();
    Line line{.begin = begin, .end = end, .word = begin, .word_end = begin, .shape = KeyShape::kNone, .key = {}};
    while (line.word < end && IsWordSpace(all[line.word])) ++line.word;
    line.word_end = line.word;
    while (line.word_end < end && !IsWordSpace(all[line.word_end])) ++line.word_end;
    lines.push_back(ReadShape(line, all.substr(line.word, line.word_end - line.word)));
    if (end == all.size()) break;
    begin = end + 1;
  }
  return lines;
}

bool IsRecordShape(KeyShape shape) { return shape != KeyShape::kNone && shape != KeyShape::kEndWord; }

// --- The scan, for every key some date uses ---------------------------------------------

// A key with the date it belongs to; month 0 for a day file's keys.
struct DateKey {
  std::string key;
  int month = 0;
  int day = 0;
};

std::vector<DateKey> KeysScanned(const FileRole& role) {
  std::vector<DateKey> keys;
  if (role.kind == FileKind::kDay) {
    const int days = role.month ? DaysInMonth(*role.month) : 31;
    for (int day = 1; day <= days; ++day) {
      const daydata::KeyDigits digits = daydata::FormKeyDigits(day, role.month.value_or(1));
      keys.push_back({daydata::FormKey(daydata::KeyKind::kEvent, digits), 0, day});
      keys.push_back({daydata::FormKey(daydata::KeyKind::kBirthday, digits), 0, day});
    }
    return keys;
  }
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= DaysInMonth(month); ++day) {
      keys.push_back({daydata::FormKey(daydata::KeyKind::kWitticism, daydata::FormKeyDigits(day, month)), month, day});
    }
  }
  return keys;
}

struct Match {
  std::size_t word = 0;  // where the key word stands
  std::size_t text_begin = 0;
  std::size_t text_end = 0;
};

struct Scan {
  std::vector<Match> matches;
  std::optional<std::size_t> end_word;  // where it stopped; none: at the end of the file
};

std::size_t WordEndFrom(std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && !IsWordSpace(bytes[at])) ++at;
  return at;
}

using KeyIndex = std::map<std::string, std::size_t, std::less<>>;

// The keyed line scan as daydata.h describes it, for every key at once. The
// words that can stop or match a scan are found in one pass; each key's scan
// then goes from one of them to the next, and reads bytes itself only after a
// match, where its text may end in the middle of a word.
class Scanner {
 public:
  Scanner(std::string_view seen, const KeyIndex& keys) : seen_(seen), key_words_(keys.size()) {
    for (std::size_t at = 0;;) {
      while (at < seen.size() && IsWordSpace(seen[at])) ++at;
      if (at == seen.size()) break;
      const std::size_t end = WordEndFrom(seen, at);
      const std::string_view word = UpToNul(seen.substr(at, end - at));
      if (seen[at] == kEndWordInitial) {
        end_words_.push_back(at);
      } else if (const auto key = keys.find(word); key != keys.end()) {
        key_words_[key->second].push_back(at);
      }
      at = end;
    }
  }

  [[nodiscard]] Scan ScanFor(std::size_t key_number, std::string_view key) const {
    Scan scan;
    const std::vector<std::size_t>& key_words = key_words_[key_number];
    std::size_t at = 0;
    for (;;) {
      std::size_t word = at;
      if (at > 0 && at < seen_.size() && !IsWordSpace(seen_[at - 1]) && !IsWordSpace(seen_[at])) {
        // A text cut at its limit inside a word: the rest of that word is
        // read as a word of its own.
        if (seen_[at] == kEndWordInitial) {
          scan.end_word = at;
          return scan;
        }
        if (UpToNul(seen_.substr(at, WordEndFrom(seen_, at) - at)) != key) {
          at = WordEndFrom(seen_, at);
          continue;
        }
      } else {
        const std::size_t next_key = NextFrom(key_words, at);
        const std::size_t next_end_word = NextFrom(end_words_, at);
        if (next_end_word < next_key) {
          scan.end_word = next_end_word;
          return scan;
        }
        if (next_key == seen_.size()) return scan;
        word = next_key;
      }
      const std::size_t word_end = WordEndFrom(seen_, word);
      const std::size_t limit = std::min(seen_.size(), word_end + daydata::kTextLimit);
      const std::size_t line_feed = seen_.substr(0, limit).find('\n', word_end);
      const bool ends_at_line_feed = line_feed != std::string_view::npos;
      const std::size_t text_end = ends_at_line_feed ? line_feed : limit;
      scan.matches.push_back({.word = word, .text_begin = word_end, .text_end = text_end});
      at = ends_at_line_feed ? line_feed + 1 : limit;
    }
  }

 private:
  // The first of `starts` at or after `at`; the end of the file when none.
  [[nodiscard]] std::size_t NextFrom(const std::vector<std::size_t>& starts, std::size_t at) const {
    const auto found = std::lower_bound(starts.begin(), starts.end(), at);
    return found == starts.end() ? seen_.size() : *found;
  }

  std::string_view seen_;
  std::vector<std::size_t> end_words_;               // where words beginning with "z" begin
  std::vector<std::vector<std::size_t>> key_words_;  // for each key, where words equal to it begin
};

// --- Describing dates ---------------------------------------------------------------

std::string DateName(const DateKey& key) {
  std::array<char, 16> name{};
  if (key.month == 0) {
    std::snprintf(name.data(), name.size(), "%d", key.day);
  } else {
    std::snprintf(name.data(), name.size(), "%02d-%02d", key.month, key.day);
  }
  return name.data();
}

// "day 7", "days 1-6 and 8-31", "every day"; "06-07", "01-01 to 06-06 and ...".
std::string DescribeDates(std::vector<const DateKey*> keys, std::size_t dates_in_file) {
  const auto order = [](const DateKey* a, const DateKey* b) {
    return std::pair(a->month, a->day) < std::pair(b->month, b->day);
  };
  const auto same_date = [](const DateKey* a, const DateKey* b) { return a->month == b->month && a->day == b->day; };
  std::sort(keys.begin(), keys.end(), order);
  keys.erase(std::unique(keys.begin(), keys.end(), same_date), keys.end());
  const bool days = !keys.empty() && keys.front()->month == 0;
  if (keys.size() == dates_in_file) return days ? "every day" : "every date";
  // Runs of dates that follow each other, day by day.
  const auto next = [](const DateKey& a, const DateKey& b) {
    if (a.month == b.month) return b.day == a.day + 1;
    return b.month == a.month + 1 && b.day == 1 && a.day == DaysInMonth(a.month);
  };
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t last = i;
    while (last + 1 < keys.size() && next(*keys[last], *keys[last + 1])) ++last;
    std::string run = DateName(*keys[i]);
    if (last > i) run += (days ? "-" : " to ") + DateName(*keys[last]);
    runs.push_back(run);
    i = last + 1;
  }
  const std::string what = days ? (keys.size() == 1 ? "day " : "days ") : (keys.size() == 1 ? "date " : "dates ");
  return what + JoinedList(runs);
}

std::string_view RecordKind(char key_letter) {
  switch (key_letter) {
    case 'S':
      return "an event";
    case 'B':
      return "a birthday";
    default:
      return "a witticism";
  }
}

// --- The check --------------------------------------------------------------------

class FileCheck {
 public:
  FileCheck(std::string_view bytes, const FileRole& role)
      : role_(role), text_(bytes), lines_(ReadLines(text_.all())), keys_(KeysScanned(role)) {
    const std::string_view seen = text_.seen();
    for (std::size_t i = 0; i < keys_.size(); ++i) key_index_[keys_[i].key] = i;
    const Scanner scanner(seen, key_index_);
    for (std::size_t i = 0; i < keys_.size(); ++i) scans_.push_back(scanner.ScanFor(i, keys_[i].key));
    for (const Line& line : lines_) {
      if (line.word < line.word_end) line_first_words_.insert(line.word);
      if (!end_word_ && line.shape == KeyShape::kEndWord && line.word < seen.size()) end_word_ = line.word;
      const bool meant = line.shape == KeyShape::kKey || line.shape == KeyShape::kGlued ||
                         line.shape == KeyShape::kLowerCase;
      if (meant) meant_for_[line.key].push_back(&line);
    }
  }

  FileReport Report() {
    FileReport report;
    CheckEnd();
    CheckRecordLines();
    CheckEndWordsInTexts();
    CheckKeysInTexts();
    CheckNulBytes();
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.position < b.position; });
    report.findings = std::move(findings_);
    for (std::size_t i = 0; i < keys_.size(); ++i) report.keys[keys_[i].key] = Outcome(i);
    return report;
  }

 private:
  void Add(std::size_t index, std::string message, Severity severity = Severity::kWarning) {
    findings_.push_back({.position = text_.PositionOf(index), .message = std::move(message), .severity = severity});
  }

  [[nodiscard]] std::string_view Bytes(std::size_t begin, std::size_t end) const {
    return text_.all().substr(begin, end - begin);
  }
  [[nodiscard]] std::string_view Word(const Line& line) const { return Bytes(line.word, line.word_end); }
  [[nodiscard]] std::size_t LineNumber(const Line& line) const { return text_.PositionOf(line.word).line; }
  [[nodiscard]] const DateKey* Scanned(const std::string& key) const {
    const auto found = key_index_.find(key);
    return found == key_index_.end() ? nullptr : &keys_[found->second];
  }
  // Before the end word and the Ctrl-Z: the part of the file a scan can reach.
  [[nodiscard]] bool IsLive(std::size_t index) const {
    return index < text_.seen().size() && (!end_word_ || index < *end_word_);
  }

  // "S05 on line 20, B07 on line 21 and 3 more".
  std::string NameRecords(const std::vector<const Line*>& records) const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < records.size() && i < kRecordsNamedAtMost; ++i) {
      const Line& record = *records[i];
      const std::string key = record.key.empty() ? Quoted(UpToNul(Word(record))) : record.key;
      names.push_back(key + " on line " + std::to_string(LineNumber(record)));
    }
    if (records.size() > kRecordsNamedAtMost) names.push_back(std::to_string(records.size() - kRecordsNamedAtMost) + " more");
    return JoinedList(names);
  }

  std::vector<const Line*> RecordsAfter(std::size_t index) const {
    std::vector<const Line*> records;
    for (const Line& line : lines_) {
      if (line.word > index && IsRecordShape(line.shape)) records.push_back(&line);
    }
    return records;
  }

  static std::string CountOfRecords(std::size_t count) {
    return count == 1 ? "the record after it is" : "the " + std::to_string(count) + " records after it are";
  }

  // The end word, a Ctrl-Z that comes first, or neither.
  void CheckEnd() {
    if (end_word_) {
      const std::vector<const Line*> after = RecordsAfter(*end_word_);
      if (!after.empty()) {
        Add(*end_word_, "end word " + Quoted(UpToNul(Bytes(*end_word_, WordEnd(*end_word_)))) + ": " +
                            CountOfRecords(after.size()) + " never shown (" + NameRecords(after) + ")");
      }
      return;
    }
    if (const auto ctrl_z = text_.ctrl_z()) {
      const std::vector<const Line*> after = RecordsAfter(*ctrl_z);
      std::string message = "a Ctrl-Z (0x1A) ends the file here, before its end word: ";
      message += after.empty() ? "nothing after it is read" : CountOfRecords(after.size()) + " never shown (" +
                                                                   NameRecords(after) + ")";
      Add(*ctrl_z, std::move(message));
      return;
    }
    Add(text_.all().size(), "no end word: the file should end with a line holding \"z\"");
  }

  // Keys that never match, and the texts of those that do.
  void CheckRecordLines() {
    for (const Line& line : lines_) {
      if (!IsLive(line.word) || !IsRecordShape(line.shape)) continue;
      const std::string word = Quoted(UpToNul(Word(line)));
      switch (line.shape) {
        case KeyShape::kGlued:
          Add(line.word, "key " + word + " is glued to what follows it, so it never matches " + line.key +
                             " and this record is never shown; put a space after the key");
          break;
        case KeyShape::kLowerCase:
          Add(line.word, "key " + word + " is in lower case; keys match only in upper case, so it never matches " +
                             line.key + " and this record is never shown");
          break;
        case KeyShape::kDigitCount:
          Add(line.word, word + " is not a key: " +
                             std::string(Word(line).front() == 'W'
                                             ? "a witticism key has four digits, month and day, as in W0607"
                                             : "an event or birthday key has two digits, as in S07") +
                             "; this record is never shown");
          break;
        case KeyShape::kKey:
          if (CheckKeyKind(line) && CheckKeyDate(line)) CheckText(line);
          break;
        case KeyShape::kNone:
        case KeyShape::kEndWord:
          break;
      }
    }
  }

  bool CheckKeyKind(const Line& line) {
    const bool witticism_key = line.key.front() == 'W';
    if (witticism_key == (role_.kind == FileKind::kWitticism)) return true;
    if (witticism_key) {
      Add(line.word, line.key + " is a witticism key, but a day file is scanned only for event (S) and birthday (B)"
                                " keys, so it is never shown; it belongs in wit.wit");
    } else {
      Add(line.word, line.key + " is " + (line.key.front() == 'S' ? "an event" : "a birthday") +
                         " key, but wit.wit is scanned only for witticism (W) keys, so it is never shown; it belongs"
                         " in a day file");
    }
    return false;
  }

  // Whether some date scans for the key; reports the dates that cannot.
  bool CheckKeyDate(const Line& line) {
    const std::string& key = line.key;
    const auto number = [&key](std::size_t at) { return (key[at] - '0') * 10 + (key[at + 1] - '0'); };
    const bool witticism = role_.kind == FileKind::kWitticism;
    const int month = witticism ? number(1) : role_.month.value_or(0);
    const int day = number(witticism ? 3 : 1);
    std::string why;
    if (witticism && (month < 1 || month > 12)) {
      why = "there is no month " + key.substr(1, 2);
    } else if (day == 0) {
      why = "days count from 01";
    } else if (day > 31) {
      why = "no month has a day " + std::to_string(day);
    } else if (month != 0 && day > DaysInMonth(month)) {
      why = std::string(MonthName(month)) + " has " +
            (month == 2 ? "28 days, 29 in leap years" : std::to_string(DaysInMonth(month)) + " days");
    }
    if (!why.empty()) {
      Add(line.word, key + " matches no date: " + why + "; this record is never shown");
      return false;
    }
    if (month == 2 && day == 29) {
      Add(line.word, key + " is shown only in leap years, the only ones with a 29 February", Severity::kNote);
    }
    return Scanned(key) != nullptr;
  }

  // An empty text, and one longer than the bulletin takes.
  void CheckText(const Line& line) {
    const std::size_t end = std::min(line.end, text_.seen().size());
    const std::string_view text = Bytes(line.word_end, end);
    const std::string_view shown = UpToNul(text);
    if (std::all_of(shown.begin(), shown.end(), IsWordSpace)) {
      Add(line.word, "record " + line.key + " has no text: the bulletin gets an empty line for it");
    }
    if (text.size() <= daydata::kTextLimit) return;
    const std::size_t cut = line.word_end + daydata::kTextLimit;
    std::string message = "the text of " + line.key + " is " + std::to_string(text.size()) + " bytes long: the bulletin"
                          " shows its first " + std::to_string(daydata::kTextLimit) +
                          ", and the rest, from here, is read again as words";
    const Scan& scan = scans_[key_index_.at(line.key)];
    const bool reached = std::any_of(scan.matches.begin(), scan.matches.end(),
                                     [&line](const Match& match) { return match.word == line.word; });
    if (reached) {
      const auto phantom = std::find_if(scan.matches.begin(), scan.matches.end(),
                                        [&](const Match& match) { return match.word >= cut && match.word < end; });
      if (phantom != scan.matches.end()) {
        message += "; there " + line.key + " starts another record";
      } else if (scan.end_word && *scan.end_word >= cut && *scan.end_word < end) {
        message += "; there " + Quoted(UpToNul(Bytes(*scan.end_word, WordEnd(*scan.end_word)))) +
                   " ends the scan";
      }
    }
    Add(cut, std::move(message));
  }

  [[nodiscard]] std::size_t WordEnd(std::size_t at) const {
    const std::string_view all = text_.all();
    std::size_t end = at;
    while (end < all.size() && !IsWordSpace(all[end])) ++end;
    return end;
  }

  // Records written for `key` that stand after `index` and before the end
  // word: what a scan stopped at `index` loses.
  std::vector<const Line*> RecordsHiddenAfter(std::size_t index, const std::string& key) const {
    std::vector<const Line*> records;
    const auto meant = meant_for_.find(key);
    if (meant == meant_for_.end()) return records;
    std::ranges::copy_if(meant->second, std::back_inserter(records), [&](const Line* line) {
      return line->word > index && IsLive(line->word) && line->shape == KeyShape::kKey;
    });
    return records;
  }

  // A word beginning with "z" that is not a line's first word: it ends every
  // scan that reaches it, for the rest of the file.
  void CheckEndWordsInTexts() {
    std::map<std::size_t, std::vector<std::size_t>> stopped;  // word -> keys whose scan ends there
    for (std::size_t i = 0; i < scans_.size(); ++i) {
      const auto& end_word = scans_[i].end_word;
      if (end_word && !line_first_words_.contains(*end_word)) stopped[*end_word].push_back(i);
    }
    for (const auto& [word, key_indexes] : stopped) {
      std::vector<const DateKey*> dates;
      std::vector<const Line*> hidden;
      std::vector<const DateKey*> losing;
      for (const std::size_t i : key_indexes) {
        dates.push_back(&keys_[i]);
        const std::vector<const Line*> lost = RecordsHiddenAfter(word, keys_[i].key);
        if (!lost.empty()) losing.push_back(&keys_[i]);
        hidden.insert(hidden.end(), lost.begin(), lost.end());
      }
      std::sort(hidden.begin(), hidden.end(), [](const Line* a, const Line* b) { return a->word < b->word; });
      std::string message = "the word " + Quoted(UpToNul(Bytes(word, WordEnd(word)))) +
                            " inside this text ends the scan for " + DescribeDates(dates, DatesInFile());
      if (hidden.empty()) {
        message += "; no record after it is lost yet";
      } else {
        message += "; it hides " + NameRecords(hidden) + ", lost on " + DescribeDates(losing, DatesInFile());
      }
      Add(word, std::move(message));
    }
  }

  // A word equal to a key that is not a line's first word: the scan for that
  // key takes the rest of the line as a record of its own.
  void CheckKeysInTexts() {
    std::map<std::size_t, std::pair<std::size_t, Match>> phantoms;  // word -> key, match
    for (std::size_t i = 0; i < scans_.size(); ++i) {
      for (const Match& match : scans_[i].matches) {
        if (!line_first_words_.contains(match.word)) phantoms.emplace(match.word, std::pair(i, match));
      }
    }
    for (const auto& [word, found] : phantoms) {
      const DateKey& key = keys_[found.first];
      const Match& match = found.second;
      const std::string when = key.month == 0 ? "day " + DateName(key) : DateName(key);
      Add(word, key.key + " inside the text on this line makes a phantom record: " + when + " shows " +
                    Quoted(UpToNul(Bytes(match.text_begin, match.text_end))) + " as " +
                    std::string(RecordKind(key.key.front())));
    }
  }

  void CheckNulBytes() {
    for (const Line& line : lines_) {
      const std::size_t end = std::min(line.end, text_.seen().size());
      if (line.begin >= end) continue;
      const std::size_t nul = text_.all().substr(0, end).find(kNul, line.begin);
      if (nul == std::string_view::npos) continue;
      std::string message = "a NUL byte (0x00): ";
      if (nul < line.word_end) {
        message += "the word is compared only up to it";
      } else if (line.shape == KeyShape::kKey) {
        message += "the bulletin shows the text of " + line.key + " only up to here";
      } else {
        message += "words are compared, and texts shown, only up to it";
      }
      Add(nul, std::move(message));
    }
  }

  [[nodiscard]] std::size_t DatesInFile() const {
    return role_.kind == FileKind::kDay ? keys_.size() / 2 : keys_.size();
  }

  [[nodiscard]] KeyOutcome Outcome(std::size_t i) const {
    KeyOutcome outcome;
    std::set<std::size_t> matched;
    for (const Match& match : scans_[i].matches) {
      outcome.shown.emplace_back(UpToNul(Bytes(match.text_begin, match.text_end)));
      matched.insert(match.word);
    }
    const auto meant = meant_for_.find(keys_[i].key);
    if (meant == meant_for_.end()) return outcome;
    for (const Line* line : meant->second) {
      if (!matched.contains(line->word)) ++outcome.hidden;
    }
    return outcome;
  }

  FileRole role_;
  DosText text_;
  std::vector<Line> lines_;
  std::vector<DateKey> keys_;
  std::vector<Scan> scans_;  // one for each of keys_
  KeyIndex key_index_;
  std::map<std::string, std::vector<const Line*>> meant_for_;  // lines meant as records, by the key they mean
  std::set<std::size_t> line_first_words_;
  std::optional<std::size_t> end_word_;  // the first line's first word that begins with "z"
  std::vector<Finding> findings_;
};

}  // namespace

int DaysInMonth(int month) {
  static constexpr std::array<int, 12> kLongestMonth = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kLongestMonth.at(static_cast<std::size_t>(month - 1));
}

std::string_view MonthName(int month) {
  static constexpr std::array<std::string_view, 12> kMonthNames = {
      "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"};
  return kMonthNames.at(static_cast<std::size_t>(month - 1));
}

FileReport CheckDataFile(std::string_view bytes, const FileRole& role) { return FileCheck(bytes, role).Report(); }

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
