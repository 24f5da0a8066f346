// The checker's reading of the keyed line scan: the scans for every key a
// file is scanned for, all in one pass, with where each match and each end
// stands. The run's own scan (daydata::ScanKeyedLines) yields only texts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"

namespace yestral::check {

// A key with the date it belongs to; month 0 for a day file's keys.
struct DateKey {
  std::string key;
  int month = 0;
  int day = 0;
};

// The keys some date scans a file of `role` for, numbered from 0.
class KeySet {
 public:
  explicit KeySet(const FileRole& role);
  [[nodiscard]] std::size_t size() const { return keys_.size(); }
  [[nodiscard]] const DateKey& operator[](std::size_t i) const { return keys_[i]; }
  [[nodiscard]] const std::vector<DateKey>& keys() const { return keys_; }
  // The number of the key `word` is, or nothing.
  [[nodiscard]] std::optional<std::size_t> Find(std::string_view word) const;
  // The dates a file of this kind has: days for a day file, dates for wit.wit.
  [[nodiscard]] std::size_t DatesInFile() const;

 private:
  [[nodiscard]] std::optional<std::size_t> Slot(std::string_view word) const;

  FileKind kind_;
  std::vector<DateKey> keys_;
  std::vector<int> number_;  // by letter and digits, the key's number or -1
};

// What the scans do, reported as they go. Each key's events come in file
// order; events of different keys may come in any order.
class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  // The scan for `key` matched the word at `word`; its text is [text_begin,
  // text_end). `first_on_line` when only whitespace stands before the word on
  // its line.
  virtual void Matched(std::size_t key, std::size_t word, std::size_t text_begin, std::size_t text_end,
                       bool first_on_line) = 0;
  // The scan for `key` stopped at the end word at `word`.
  virtual void Ended(std::size_t key, std::size_t word) = 0;
};

// Runs the scan for every key of `keys` over `seen` (the bytes the scan
// reads: no CRs, nothing from a Ctrl-Z on). A scan that reports no end ran
// to the end of the bytes.
void ReadScans(std::string_view seen, const KeySet& keys, ScanObserver& observer);

}  // namespace yestral::check
