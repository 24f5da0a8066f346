// What every import must keep, checked on the records a reader gives: merged
// into a data file, each record shows on its date, nothing that showed stops
// showing, every byte of the file stays, and a second merge of the same
// records adds nothing. A failed check aborts, for the fuzzer to report.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daydata/daydata.h"
#include "import/import.h"

namespace yestral::fuzzing {

// Whether `run` stands, whole and in order, somewhere in `texts`.
inline bool ContainsRun(const std::vector<std::string>& texts, const std::vector<std::string>& run) {
  return std::search(texts.begin(), texts.end(), run.begin(), run.end()) != texts.end();
}

// Whether `part` is `whole` with some of its entries left out.
inline bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  auto at = whole.begin();
  for (const std::string& text : part) {
    at = std::find(at, whole.end(), text);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

// Every key that some date scans this file for: the events and birthdays
// of the month, or every date's witticism (month 0).
inline std::vector<std::string> KeysOfFile(int month) {
  std::vector<std::string> keys;
  for (int m = month == 0 ? 1 : month; m <= (month == 0 ? 12 : month); ++m) {
    for (int day = 1; day <= daydata::DaysInMonth(m); ++day) {
      const daydata::KeyDigits digits = daydata::FormKeyDigits(day, m);
      if (month == 0) {
        keys.push_back(daydata::FormKey(daydata::KeyKind::kWitticism, digits));
      } else {
        keys.push_back(daydata::FormKey(daydata::KeyKind::kEvent, digits));
        keys.push_back(daydata::FormKey(daydata::KeyKind::kBirthday, digits));
      }
    }
  }
  return keys;
}

// `records`, all of the file of `month` (0: wit.wit), merged into `existing`;
// what showed before is compared for `keys`, and for the records' own keys.
inline void CheckMerge(int month, const std::optional<std::string>& existing,
                       const std::vector<import::SourceRecord>& records, const import::MergeOptions& options,
                       std::vector<std::string> keys) {
  const std::string name = month == 0 ? "wit.wit" : std::string(daydata::DayFileBaseName(month));
  const import::MergedFile merged = import::MergeRecords(name, existing, records, options);
  const std::string_view old = existing ? std::string_view(*existing) : std::string_view{};
  const std::string_view now = merged.bytes;

  // Every existing byte stays: the new file is the old one with one block
  // put in.
  if (now.size() < old.size()) std::abort();
  std::size_t same_start = 0;
  while (same_start < old.size() && old[same_start] == now[same_start]) ++same_start;
  std::size_t same_end = 0;
  while (same_end < old.size() - same_start && old[old.size() - 1 - same_end] == now[now.size() - 1 - same_end]) {
    ++same_end;
  }
  if (same_start + same_end < old.size()) std::abort();

  // Nothing that showed stops showing.
  std::map<std::string, std::vector<std::string>> shown;
  for (const import::SourceRecord& record : records) keys.push_back(import::KeyOf(record));
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (const std::string& key : keys) {
    std::vector<std::string> after = import::ScanTexts(now, key);
    if (!IsSubsequence(import::ScanTexts(old, key), after)) std::abort();
    shown.emplace(key, std::move(after));
  }

  // Each record shows on its date, as the writer wrote it.
  const daydata::RecordWriteOptions writing{.no_break_space = options.no_break_space,
                                            .columns = daydata::kBulletinColumns};
  for (const import::SourceRecord& record : records) {
    const std::string key = import::KeyOf(record);
    const std::vector<std::string> pieces = daydata::WriteRecord(key, record.text, writing).pieces;
    if (pieces.empty()) continue;
    const auto found = shown.find(key);
    if (found == shown.end() || !ContainsRun(found->second, pieces)) std::abort();
  }

  // A second merge of the same records adds nothing.
  const import::MergedFile again = import::MergeRecords(name, merged.bytes, records, options);
  if (again.added != 0 || again.bytes != merged.bytes) std::abort();
}

// A small day file, or witticism file, with the traps a hand-written one
// has, and the keys it holds.
inline std::string TrapFile(int month) {
  if (month == 0) return "W0101 kept\r\nW0229 leap\r\n# W0301 in a comment\r\nz\r\nW0401 hidden\r\n";
  return "S01 kept\r\nB15 Ada\r\nS02 trailing blank \r\n"
         "S07 a text cut at the limit, aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa Mozart\r\n"
         "# notes S03\r\nz\r\nS04 after the end word\r\n";
}
inline std::vector<std::string> TrapFileKeys(int month) {
  if (month == 0) return {"W0101", "W0229", "W0301", "W0401"};
  return {"S01", "B15", "S02", "S07", "S03", "S04"};
}

// The records a reader gave, each data file's merged into a new file and
// into a file with traps.
inline void CheckReaderRecords(const std::vector<import::SourceRecord>& records) {
  std::map<int, std::vector<import::SourceRecord>> by_file;
  for (const import::SourceRecord& record : records) {
    if (record.month < 1 || record.month > 12 || record.day < 1 || record.day > daydata::DaysInMonth(record.month)) {
      std::abort();  // a reader gave a date no bulletin has
    }
    by_file[record.kind == daydata::KeyKind::kWitticism ? 0 : record.month].push_back(record);
  }
  for (const auto& [month, file_records] : by_file) {
    CheckMerge(month, std::nullopt, file_records, {}, {});
    CheckMerge(month, TrapFile(month), file_records, {.crlf = true}, TrapFileKeys(month));
  }
}

}  // namespace yestral::fuzzing
