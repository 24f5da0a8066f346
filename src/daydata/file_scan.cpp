// The positional scan. The record format it reads is written above the
// keyed line scan in daydata.h, and the DOS text rules it reads the bytes by
// in dos_text.h; this file reads it for every key at once.
//
// Every scan reads the same words, except inside the texts it takes: after a
// match, the scan for that key passes over its text and, when the text was
// cut at its limit inside a word, reads the rest of that word as a word of its
// own. So one walk over the words serves all keys: each key remembers where
// its scan reads again, and a word counts for a key only from there on. An
// end word stops every scan that is not inside one of its texts.
#include "file_scan.h"

#include <algorithm>
#include <numeric>

namespace yestral::daydata {
namespace {

constexpr bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }
constexpr bool IsAsciiLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

constexpr std::string_view kSeparatingMarks = ",:;-.";
constexpr int kDaysAtMost = 31;
constexpr std::size_t kDaySlots = 200;       // S and B, then two digits
constexpr std::size_t kWitticismSlots = 10000;  // four digits

// The number decimal digits write.
std::size_t DigitsValue(std::string_view digits) {
  return std::accumulate(digits.begin(), digits.end(), std::size_t{0},
                         [](std::size_t value, char digit) { return value * 10 + static_cast<std::size_t>(digit - '0'); });
}

// Whether an exact key names a date some year has: S and B with days 1 to
// 31, W with a month and a day it can have.
bool NamesADate(const WordReading& word) {
  if (!word.IsExactKey()) return false;
  const int month = word.Month();
  const int day = word.Day();
  if (word.letter != 'W') return day >= 1 && day <= kDaysAtMost;
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month);
}

}  // namespace

std::size_t WordEnd(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return bytes.size();
  return static_cast<std::size_t>(std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), IsWordSpace) -
                                  bytes.begin());
}

std::string_view UpToNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

bool HoldsNul(std::string_view bytes) { return bytes.find('\0') != std::string_view::npos; }

WordReading ParseWord(std::string_view whole_word) {
  WordReading reading;
  if (whole_word.empty()) return reading;
  if (whole_word.front() == kEndWordInitial) {
    reading.shape = WordShape::kEndWord;
    return reading;
  }
  const char letter = whole_word.front();
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (upper != 'S' && upper != 'B' && upper != 'W') return reading;
  // The scan compares up to a NUL, which is not a digit; what follows the
  // digits is cut there only when there are some.
  std::size_t digits_end = 1;
  while (digits_end < whole_word.size() && IsDigit(whole_word[digits_end])) ++digits_end;
  const std::size_t digits = digits_end - 1;
  if (digits == 0) return reading;
  const std::string_view word = UpToNul(whole_word);
  const std::string_view rest = word.substr(digits_end);
  const bool run_in = !rest.empty() && IsAsciiLetter(rest.front());
  reading.kind = upper == 'W' ? KeyKind::kWitticism : upper == 'S' ? KeyKind::kEvent : KeyKind::kBirthday;
  if (digits != (upper == 'W' ? 4U : 2U)) {
    if (letter == upper && !run_in) reading.shape = WordShape::kDigitCount;
    return reading;
  }
  reading.shape = WordShape::kKey;
  reading.letter = upper;
  reading.digits = word.substr(1, digits);
  reading.lower_case = letter != upper;
  reading.key_size = digits_end;
  if (rest.empty()) {
    reading.tail = KeyTail::kNone;
  } else if (run_in) {
    reading.tail = KeyTail::kRunIn;
  } else if (rest.size() == 1 && kSeparatingMarks.find(rest.front()) != std::string_view::npos) {
    reading.tail = KeyTail::kPunctuation;
  } else {
    reading.tail = KeyTail::kGlued;
  }
  return reading;
}

int WordReading::Month() const {
  return letter == 'W' ? static_cast<int>(DigitsValue(digits.substr(0, 2))) : 0;
}

int WordReading::Day() const {
  return static_cast<int>(DigitsValue(letter == 'W' ? digits.substr(2) : digits));
}

bool IsEndWord(std::string_view word) { return ParseWord(word).shape == WordShape::kEndWord; }

bool IsDateKey(std::string_view word) {
  return word.find('\0') == std::string_view::npos && NamesADate(ParseWord(word));
}

bool NeedsJoining(std::string_view word) {
  const WordReading reading = ParseWord(word);
  return reading.shape == WordShape::kEndWord || NamesADate(reading);
}

// --- ScanKeys ------------------------------------------------------------------------

ScanKeys::ScanKeys(DataFileKind kind, std::optional<int> month)
    : kind_(kind), number_(kind == DataFileKind::kDay ? kDaySlots : kWitticismSlots, -1) {
  if (kind == DataFileKind::kDay) {
    const int days = month ? DaysInMonth(*month) : kDaysAtMost;
    for (int day = 1; day <= days; ++day) {
      const KeyDigits digits = FormKeyDigits(day, month.value_or(1));
      keys_.push_back({FormKey(KeyKind::kEvent, digits), KeyKind::kEvent, 0, day});
      keys_.push_back({FormKey(KeyKind::kBirthday, digits), KeyKind::kBirthday, 0, day});
    }
  } else {
    for (int in_month = 1; in_month <= 12; ++in_month) {
      for (int day = 1; day <= DaysInMonth(in_month); ++day) {
        keys_.push_back(
            {FormKey(KeyKind::kWitticism, FormKeyDigits(day, in_month)), KeyKind::kWitticism, in_month, day});
      }
    }
  }
  for (std::size_t i = 0; i < keys_.size(); ++i) number_[SlotOf(ParseWord(keys_[i].key))] = static_cast<int>(i);
}

// A place for every exact key of a letter: B after S, then the digits as a
// number.
std::size_t ScanKeys::SlotOf(const WordReading& word) {
  const std::size_t slot = DigitsValue(word.digits);
  return word.letter == 'B' ? slot + 100 : slot;
}

std::optional<std::size_t> ScanKeys::Find(const WordReading& word) const {
  if (!word.IsExactKey()) return std::nullopt;
  return FindMeant(word);
}

std::optional<std::size_t> ScanKeys::FindMeant(const WordReading& word) const {
  if (word.shape != WordShape::kKey || (word.letter == 'W') != (kind_ == DataFileKind::kWitticism)) return std::nullopt;
  const int number = number_[SlotOf(word)];
  if (number < 0) return std::nullopt;
  return static_cast<std::size_t>(number);
}

std::optional<std::size_t> ScanKeys::Find(std::string_view word) const { return Find(ParseWord(word)); }

std::size_t ScanKeys::DatesInFile() const { return kind_ == DataFileKind::kDay ? keys_.size() / 2 : keys_.size(); }

// --- DataFileText ------------------------------------------------------------------------

DataFileText::DataFileText(std::string_view raw, Copy copy) : raw_(raw), all_(raw) {
  for (std::size_t cr = raw.find(kCarriageReturn); cr != std::string_view::npos; cr = raw.find(kCarriageReturn, cr + 1)) {
    kept_before_cr_.push_back(static_cast<std::uint32_t>(cr - kept_before_cr_.size()));
    if (CrInsideLine(raw, cr)) lone_crs_ = true;
  }
  // A file of CR line ends holds no line feed, but for one that ends it: a
  // file that does has lines of its own, and CRs inside them.
  ends_lines_with_crs_ = lone_crs_ && raw.find('\n') >= std::max<std::size_t>(raw.size(), 1) - 1;
  size_ = raw.size() - kept_before_cr_.size();
  all_made_ = kept_before_cr_.empty();
  if (!all_made_ && copy == Copy::kWhole) MakeCopy();
  ctrl_z_offset_ = std::min(raw.find(kCtrlZ), raw.size());
  if (ctrl_z_offset_ < raw.size()) ctrl_z_ = Index(ctrl_z_offset_);
  seen_size_ = ctrl_z_.value_or(size_);
}

void DataFileText::MakeCopy() const {
  without_crs_.reserve(size_);
  // The runs between CRs are copied whole.
  for (std::size_t at = 0; at < raw_.size();) {
    const std::size_t cr = std::min(raw_.find(kCarriageReturn, at), raw_.size());
    without_crs_.append(raw_, at, cr - at);
    at = cr + 1;
  }
  all_ = without_crs_;
  all_made_ = true;
}

std::string_view DataFileText::all() const {
  if (!all_made_) MakeCopy();
  return all_;
}

std::string_view DataFileText::Bytes(std::size_t begin, std::size_t end) const {
  if (all_made_) {
    const std::size_t from = Index(begin);
    return all_.substr(from, Index(end) - from);
  }
  // An end before the beginning: nothing when only CRs stand between them
  // (a word that ends at a CR LF, and the line's content before its CRs).
  if (end < begin) return Index(end) >= Index(begin) ? std::string_view() : all().substr(Index(begin));
  // The bytes at those offsets that are not CRs.
  const std::string_view bytes = raw_.substr(begin, end - begin);
  if (bytes.find(kCarriageReturn) == std::string_view::npos) return bytes;
  piece_.clear();
  for (const char byte : bytes) {
    if (byte != kCarriageReturn) piece_ += byte;
  }
  return piece_;
}

std::string DataFileText::Word(std::size_t offset) const {
  std::string word;
  for (std::size_t at = offset; at < ctrl_z_offset_; ++at) {
    const char byte = raw_[at];
    if (byte == kCarriageReturn) continue;
    if (IsWordSpace(byte)) break;
    word += byte;
  }
  return word;
}

// How many CRs, from the first, pass `before` (true for a first run of
// them, false for the rest). Callers mostly ask in file order, so the search
// starts from the answer before: a step or two away, most often.
template <typename Before>
std::size_t DataFileText::CountCrs(Before before) const {
  const std::size_t count = kept_before_cr_.size();
  std::size_t low = 0;
  std::size_t high = count;
  // Past every CR (the end of the file, asked for between lines) or before
  // the first: settled without moving the hint.
  if (count == 0 || !before(0)) return 0;
  if (before(count - 1)) return count;
  std::size_t& hint = cr_hint_;
  if (hint <= count && (hint == 0 || before(hint - 1))) {
    low = hint;
    for (int step = 0; step < 4 && low < count && before(low); ++step) ++low;
    if (low == count || !before(low)) return hint = low;
  } else {
    high = std::min(hint, count);
  }
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (before(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return hint = low;
}

std::size_t DataFileText::Offset(std::size_t index) const {
  // The CRs before the byte: those with at most `index` bytes of all() before them.
  return index + CountCrs([this, index](std::size_t j) { return kept_before_cr_[j] <= index; });
}

std::size_t DataFileText::Index(std::size_t offset) const {
  // The CRs before `offset`: CR number j stands at kept_before_cr_[j] + j.
  return offset - CountCrs([this, offset](std::size_t j) { return kept_before_cr_[j] + j < offset; });
}

std::vector<DataFileText::Position> DataFileText::Locate(const std::vector<std::size_t>& offsets) const {
  std::vector<std::size_t> order(offsets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::sort(order, {}, [&offsets](std::size_t i) { return offsets[i]; });
  std::vector<Position> positions(offsets.size());
  std::size_t at = 0;
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (const std::size_t i : order) {
    const std::size_t wanted = std::min(offsets[i], raw_.size());
    for (;;) {
      const std::size_t feed = raw_.substr(0, wanted).find('\n', at);
      if (feed == std::string_view::npos) break;
      ++line;
      line_start = feed + 1;
      at = feed + 1;
    }
    at = std::max(at, wanted);
    positions[i] = {.line = line, .column = offsets[i] - line_start + 1};
  }
  return positions;
}

// --- The walk ---------------------------------------------------------------------------

namespace {

// One walk of ScanFileLines over the file; without keys, only the lines and
// their first words. Places are indexes in the whole file without CRs; only
// the line being read is at hand, as `bytes_` from the index `base_`, its
// line feed (if it has one) right after them.
class LineWalk {
 public:
  LineWalk(const DataFileText& text, const ScanKeys* keys, bool at_file_start)
      : text_(text),
        keys_(keys),
        at_file_start_(at_file_start),
        raw_(text.raw()),
        seen_size_(text.seen_size()),
        scans_(keys == nullptr ? 0 : keys->size()),
        running_(scans_.size()) {
    result_.size = raw_.size();
    if (text.ctrl_z()) result_.ctrl_z = text.Offset(*text.ctrl_z());
    result_.ended_at.resize(scans_.size());
    std::iota(running_.begin(), running_.end(), std::size_t{0});
  }

  FileScanEnd Walk(const std::function<void(const ScannedLine&)>& on_line) {
    for (std::size_t raw_begin = 0, number = 1;; ++number) {
      const std::size_t raw_end = ReadLine(raw_begin, number);
      ReadFirstWord();
      FollowScans();
      std::ranges::sort(line_.matches, {}, &KeyMatch::word);
      std::ranges::sort(line_.end_words, {}, &EndWordMet::word);
      on_line(line_);
      if (!has_line_feed_) break;
      base_ += bytes_.size() + 1;
      raw_begin = raw_end + 1;
    }
    return std::move(result_);
  }

 private:
  struct KeyScan {
    std::size_t reads_from = 0;  // before this, the scan is inside a text it took
    bool ended = false;
  };
  // More CRs inside a line than this are looked up in the file's list.
  static constexpr std::size_t kCrsCountedOnALine = 8;

  [[nodiscard]] char At(std::size_t index) const { return index - base_ < bytes_.size() ? bytes_[index - base_] : '\n'; }
  [[nodiscard]] std::string_view Part(std::size_t from, std::size_t to) const {
    return bytes_.substr(from - base_, to - from);
  }
  [[nodiscard]] std::size_t LineEnd() const { return base_ + bytes_.size(); }

  // From `from`, the first index before `limit` (at most the line's end)
  // whose byte is whitespace (or, without `space`, is not), else `limit`.
  [[nodiscard]] std::size_t FindSpace(bool space, std::size_t from, std::size_t limit) const {
    std::size_t i = from - base_;
    const std::size_t size = limit - base_;
    if (space) {
      while (i < size && !IsWordSpace(bytes_[i])) ++i;
    } else {
      while (i < size && IsWordSpace(bytes_[i])) ++i;
    }
    return i + base_;
  }
  // The end of the word at `at` as the scan reads it: whitespace or the Ctrl-Z.
  [[nodiscard]] std::size_t SeenWordEnd(std::size_t at) const {
    return FindSpace(true, at, std::max(at, std::min(seen_size_, LineEnd())));
  }

  // The offset in the file of an index on the line being read, its line
  // feed included: counted from the line's own, past the few CRs inside it.
  [[nodiscard]] std::size_t Offset(std::size_t index) const {
    if (index >= base_ && line_crs_.size() <= kCrsCountedOnALine) {
      const std::size_t i = index - base_;
      if (i == bytes_.size()) return line_raw_end_;
      if (i < bytes_.size()) {
        const auto crs_before =
            static_cast<std::size_t>(std::ranges::count_if(line_crs_, [i](std::size_t kept) { return kept <= i; }));
        return line_raw_begin_ + i + crs_before;
      }
    }
    return text_.Offset(index);
  }

  // The line from `raw_begin` without its CRs: most often the line as it
  // stands, less the CRs of its line end. Returns where it ends in the file.
  std::size_t ReadLine(std::size_t raw_begin, std::size_t number) {
    const std::size_t raw_end = std::min(raw_.find('\n', raw_begin), raw_.size());
    has_line_feed_ = raw_end < raw_.size();
    line_.content_end = raw_end;
    while (line_.content_end > raw_begin && raw_[line_.content_end - 1] == kCarriageReturn) {
      --line_.content_end;
    }
    bytes_ = raw_.substr(raw_begin, line_.content_end - raw_begin);
    line_raw_begin_ = raw_begin;
    line_raw_end_ = raw_end;
    line_crs_.clear();
    line_.lone_crs = bytes_.find(kCarriageReturn) != std::string_view::npos;
    if (line_.lone_crs) {
      line_copy_.clear();
      for (const char byte : bytes_) {
        if (byte == kCarriageReturn) {
          line_crs_.push_back(line_copy_.size());
        } else {
          line_copy_ += byte;
        }
      }
      bytes_ = line_copy_;
    }
    line_.number = number;
    line_.begin = raw_begin;
    line_.end = raw_end;
    line_.before_ctrl_z = !text_.ctrl_z() || base_ < *text_.ctrl_z();
    line_.matches.clear();
    line_.end_words.clear();
    return raw_end;
  }

  // The line's first word, and the word meant past the invisible bytes
  // before it (byte order marks at the file's start, no-break spaces).
  void ReadFirstWord() {
    const std::size_t begin = base_;
    const std::size_t end = LineEnd();
    const std::size_t word = FindSpace(false, begin, end);
    // A Ctrl-Z ends the word the scan reads.
    const std::size_t word_limit = word < seen_size_ ? std::min(end, seen_size_) : end;
    const std::size_t word_end = FindSpace(true, word, std::max(word, word_limit));
    std::size_t meant_word = word;
    line_.meant_after_file_mark = false;
    if (at_file_start_ && begin == 0) {
      meant_word += ByteOrderMarksSize(Part(word, word_end));
      line_.meant_after_file_mark = meant_word != word;
    }
    // Invisible bytes before what reads as a key without them.
    if (const std::size_t invisible = InvisiblePrefixSize(Part(meant_word, word_end)); invisible > 0) {
      const WordShape shape = ParseWord(Part(meant_word + invisible, word_end)).shape;
      if (shape == WordShape::kKey || shape == WordShape::kDigitCount) {
        meant_word += invisible;
        line_.meant_after_file_mark = false;
      }
    }
    first_word_ = word;
    line_.word = Offset(word);
    line_.word_end = Offset(word_end);
    line_.meant_word = Offset(meant_word);
    line_.meant_bytes = bytes_.substr(meant_word - base_, word_end - std::min(word_end, meant_word));
    line_.meant = ParseWord(line_.meant_bytes);
  }

  // The words the scans read on the line: end words stop the scans not
  // inside a text, and keys start the texts of their own scans.
  void FollowScans() {
    const std::size_t stop = std::min(LineEnd(), seen_size_);
    at_ = std::max(at_, base_);
    while (!running_.empty() && at_ < stop) {
      at_ = FindSpace(false, at_, stop);
      if (at_ == stop) break;
      const std::size_t next = SeenWordEnd(at_);
      // Only an end word or a key written exactly counts here: most words
      // are passed over by their first two bytes.
      const char initial = At(at_);
      if (initial != kEndWordInitial &&
          ((initial != 'S' && initial != 'B' && initial != 'W') || next - at_ < 2 || !IsDigit(At(at_ + 1)))) {
        at_ = next;
        continue;
      }
      const WordReading reading = ParseWord(Part(at_, next));
      if (reading.shape == WordShape::kEndWord) {
        MeetEndWord(at_, next);
      } else if (const std::optional<std::size_t> key = keys_->Find(reading)) {
        if (!scans_[*key].ended && scans_[*key].reads_from <= at_) Take(*key, at_, next, at_ == first_word_);
      }
      at_ = next;
    }
  }

  // An end word at [at, next): every scan not inside a text ends there.
  void MeetEndWord(std::size_t at, std::size_t next) {
    EndWordMet met{.word = Offset(at), .word_end = Offset(next), .keys = {}};
    std::erase_if(running_, [&](std::size_t key) {
      if (scans_[key].reads_from > at) return false;
      EndScan(key, at);
      met.keys.push_back(key);
      return true;
    });
    if (!met.keys.empty()) {
      std::ranges::sort(met.keys);
      line_.end_words.push_back(std::move(met));
    }
  }

  void EndScan(std::size_t key, std::size_t at) {
    scans_[key].ended = true;
    result_.ended_at[key] = Offset(at);
  }

  // Takes the texts of the scan for `key` from the match at [word, word_end).
  // A text ends at its line's line feed at the latest.
  void Take(std::size_t key, std::size_t word, std::size_t word_end, bool first_on_line) {
    const std::size_t line_feed = LineEnd();
    for (;;) {
      const std::size_t limit = std::min(seen_size_, word_end + kTextLimit);
      const bool at_line_feed = has_line_feed_ && line_feed < limit;
      const std::size_t text_end = at_line_feed ? line_feed : limit;
      const bool cut = !at_line_feed && limit - word_end == kTextLimit && limit < seen_size_ && At(limit) != '\n';
      const std::size_t word_end_offset = Offset(word_end);
      const Continuation continuation = first_on_line ? ContinuationOf(Part(word_end, text_end)) : Continuation::kNone;
      line_.matches.push_back({.key = key, .word = Offset(word), .word_end = word_end_offset,
                               .text_begin = word_end_offset, .text_end = Offset(text_end), .cut = cut,
                               .first_on_line = first_on_line, .continuation = continuation});
      scans_[key].reads_from = at_line_feed ? line_feed + 1 : limit;
      if (at_line_feed || limit == seen_size_ || IsWordSpace(At(limit - 1)) || IsWordSpace(At(limit))) return;
      // Cut inside a word: its rest is a word of this scan alone.
      const std::size_t rest_end = SeenWordEnd(limit);
      const WordReading rest = ParseWord(Part(limit, rest_end));
      if (rest.shape == WordShape::kEndWord) {
        EndScan(key, limit);
        std::erase(running_, key);
        line_.end_words.push_back({.word = Offset(limit), .word_end = Offset(rest_end), .keys = {key}});
        return;
      }
      scans_[key].reads_from = rest_end;
      if (keys_->Find(rest) != key) return;
      word = limit;
      word_end = rest_end;
      first_on_line = false;
    }
  }

  const DataFileText& text_;
  const ScanKeys* keys_;
  const bool at_file_start_;
  const std::string_view raw_;
  const std::size_t seen_size_;

  // The line being read.
  std::string_view bytes_;
  std::size_t base_ = 0;
  std::string line_copy_;              // a line with CRs inside it, without them
  std::vector<std::size_t> line_crs_;  // for each CR inside the line, the bytes of it kept before it
  std::size_t line_raw_begin_ = 0;
  std::size_t line_raw_end_ = 0;
  bool has_line_feed_ = false;
  std::size_t first_word_ = 0;
  ScannedLine line_;

  // The scans.
  FileScanEnd result_;
  std::vector<KeyScan> scans_;
  std::vector<std::size_t> running_;  // keys whose scan has not ended
  std::size_t at_ = 0;                // the walk over the words the scan reads
};

FileScanEnd WalkLines(const DataFileText& text, const ScanKeys* keys, bool at_file_start,
                      const std::function<void(const ScannedLine&)>& on_line) {
  return LineWalk(text, keys, at_file_start).Walk(on_line);
}

}  // namespace

FileScanEnd ScanFileLines(const DataFileText& text, const ScanKeys& keys,
                          const std::function<void(const ScannedLine&)>& on_line) {
  return WalkLines(text, &keys, true, on_line);
}

void ReadFileLines(const DataFileText& text, bool at_file_start,
                   const std::function<void(const ScannedLine&)>& on_line) {
  WalkLines(text, nullptr, at_file_start, on_line);
}

std::string_view ShownText(const DataFileText& text, const KeyMatch& match) {
  return UpToNul(text.Bytes(match.text_begin, match.text_end));
}

// --- Where new records show ------------------------------------------------------------

ShownRecords ReadShownRecords(std::string_view raw, DataFileKind kind) {
  ShownRecords shown(kind);
  shown.texts.resize(shown.keys.size());
  const DataFileText text(raw);
  std::optional<std::size_t> first_end_line;
  const FileScanEnd end = ScanFileLines(text, shown.keys, [&](const ScannedLine& line) {
    for (const KeyMatch& match : line.matches) shown.texts[match.key].emplace_back(ShownText(text, match));
    if (!first_end_line && !line.end_words.empty()) first_end_line = line.begin;
  });
  if (first_end_line) {
    shown.insertion = {.offset = *first_end_line, .needs_line_end_before = false, .needs_end_word_after = false};
  } else {
    const std::size_t offset = end.ctrl_z.value_or(raw.size());
    shown.insertion = {.offset = offset, .needs_line_end_before = offset > 0 && raw[offset - 1] != '\n',
                       .needs_end_word_after = true};
  }
  return shown;
}

}  // namespace yestral::daydata
