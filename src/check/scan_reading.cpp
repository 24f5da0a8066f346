// The scans for every key of a file in one pass over its words.
//
// Every scan reads the same words, except inside the texts it takes: after a
// match, the scan for that key passes over its text and, when the text was
// cut at its limit inside a word, reads the rest of that word as a word of its
// own. So one walk over the words serves all keys: each key remembers where
// its scan reads again, and a word counts for a key only from there on. An
// end word stops every scan that is not inside one of its texts.
#include "scan_reading.h"

#include <algorithm>

#include "daydata/daydata.h"
#include "lines.h"

namespace yestral::check {
namespace {

using daydata::IsWordSpace;
using daydata::kEndWordInitial;

constexpr std::size_t kDaysAtMost = 31;

}  // namespace

KeySet::KeySet(const FileRole& role) : kind_(role.kind) {
  if (role.kind == FileKind::kDay) {
    const int days = role.month ? DaysInMonth(*role.month) : static_cast<int>(kDaysAtMost);
    for (int day = 1; day <= days; ++day) {
      const daydata::KeyDigits digits = daydata::FormKeyDigits(day, role.month.value_or(1));
      keys_.push_back({daydata::FormKey(daydata::KeyKind::kEvent, digits), 0, day});
      keys_.push_back({daydata::FormKey(daydata::KeyKind::kBirthday, digits), 0, day});
    }
  } else {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(month); ++day) {
        keys_.push_back(
            {daydata::FormKey(daydata::KeyKind::kWitticism, daydata::FormKeyDigits(day, month)), month, day});
      }
    }
  }
  number_.assign(kind_ == FileKind::kDay ? 200 : 10000, -1);
  for (std::size_t i = 0; i < keys_.size(); ++i) number_[*Slot(keys_[i].key)] = static_cast<int>(i);
}

std::optional<std::size_t> KeySet::Find(std::string_view word) const {
  const std::optional<std::size_t> slot = Slot(word);
  if (!slot || number_[*slot] < 0) return std::nullopt;
  return static_cast<std::size_t>(number_[*slot]);
}

// A place for every word of a key's letter and length: the letter, then the
// digits read as a number.
std::optional<std::size_t> KeySet::Slot(std::string_view word) const {
  const bool day_file = kind_ == FileKind::kDay;
  if (word.size() != (day_file ? 3U : 5U)) return std::nullopt;
  std::size_t number = 0;
  for (const char digit : word.substr(1)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(digit - '0');
  }
  if (!day_file) return word.front() == 'W' ? std::optional(number) : std::nullopt;
  if (word.front() == 'S') return number;
  if (word.front() == 'B') return 100 + number;
  return std::nullopt;
}

std::size_t KeySet::DatesInFile() const { return kind_ == FileKind::kDay ? keys_.size() / 2 : keys_.size(); }

void ReadScans(std::string_view seen, const KeySet& keys, ScanObserver& observer) {
  struct KeyScan {
    std::size_t reads_from = 0;  // before this, the scan is inside a text it took
    bool ended = false;
  };
  std::vector<KeyScan> scans(keys.size());
  std::vector<std::size_t> running(keys.size());  // keys whose scan has not ended
  for (std::size_t i = 0; i < running.size(); ++i) running[i] = i;

  // Takes the texts of the scan for `key` from the match at [word, word_end).
  const auto take = [&](std::size_t key, std::size_t word, std::size_t word_end, bool first_on_line) {
    for (;;) {
      const std::size_t limit = std::min(seen.size(), word_end + daydata::kTextLimit);
      const std::size_t line_feed = seen.substr(0, limit).find('\n', word_end);
      const bool at_line_feed = line_feed != std::string_view::npos;
      observer.Matched(key, word, word_end, at_line_feed ? line_feed : limit, first_on_line);
      scans[key].reads_from = at_line_feed ? line_feed + 1 : limit;
      if (at_line_feed || limit == seen.size() || IsWordSpace(seen[limit - 1]) || IsWordSpace(seen[limit])) return;
      // Cut inside a word: its rest is a word of this scan alone.
      const std::size_t rest_end = WordEnd(seen, limit);
      if (seen[limit] == kEndWordInitial) {
        scans[key].ended = true;
        observer.Ended(key, limit);
        return;
      }
      scans[key].reads_from = rest_end;
      if (UpToNul(seen.substr(limit, rest_end - limit)) != keys[key].key) return;
      word = limit;
      word_end = rest_end;
      first_on_line = false;
    }
  };

  bool first_on_line = true;
  for (std::size_t at = 0; !running.empty();) {
    while (at < seen.size() && IsWordSpace(seen[at])) {
      if (seen[at] == '\n') first_on_line = true;
      ++at;
    }
    if (at == seen.size()) break;
    const std::size_t end = WordEnd(seen, at);
    if (seen[at] == kEndWordInitial) {
      std::erase_if(running, [&](std::size_t key) {
        if (scans[key].ended) return true;
        if (scans[key].reads_from > at) return false;
        scans[key].ended = true;
        observer.Ended(key, at);
        return true;
      });
    } else if (const std::optional<std::size_t> key = keys.Find(UpToNul(seen.substr(at, end - at)))) {
      if (!scans[*key].ended && scans[*key].reads_from <= at) take(*key, at, end, first_on_line);
    }
    first_on_line = false;
    at = end;
  }
}

}  // namespace yestral::check
