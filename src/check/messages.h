// The wording of the checker's findings and changes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lines.h"
#include "scan_reading.h"

namespace yestral::check::messages {

// Bytes for a message: printable ASCII as it is, any other byte as \xNN,
// long ones shortened; in double quotes.
std::string Quoted(std::string_view bytes);

// "a", "a and b", "a, b and c".
std::string JoinedList(const std::vector<std::string>& items);

// "day 7", "days 1-6 and 8-31", "every day"; "06-07", "dates 01-01 to 06-06
// and ...", "every date".
std::string DescribeDates(std::vector<const DateKey*> keys, std::size_t dates_in_file);

// A list of records named by key and line, the first few of them: "S05 on
// line 20, B07 on line 21 and 3 more".
class RecordList {
 public:
  void Add(std::string key, std::size_t line);
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] std::string Named() const;

 private:
  std::vector<std::string> named_;
  std::size_t count_ = 0;
};

// "the record after it is", "the 3 records after it are".
std::string CountOfRecords(std::size_t count);

std::string RecordsAfterEndWord(std::string_view end_word, const RecordList& after);
std::string RecordsAfterCtrlZ(const RecordList& after);
std::string NoEndWord();
std::string ByteOrderMark(const Line& line, std::string_view first_word);
// `count` CRs that end no line, `left` of them inside words or texts, where
// --fix leaves them, but for the `dropped` of those in records that it
// writes again.
std::string LoneCarriageReturns(std::size_t count, std::size_t left, std::size_t dropped);
// Invisible bytes (a no-break space, a byte order mark) before a key at a
// line's start, read as part of its word `whole`.
std::string InvisiblePrefix(std::string_view whole);
std::string KeyInLowerCase(std::string_view word, std::string_view key);
std::string KeyGlued(std::string_view word, std::string_view key);
std::string KeyRunIn(std::string_view word, std::string_view key);
std::string NotAKey(std::string_view word, daydata::KeyKind kind);
std::string WrongKind(const daydata::WordReading& key, FileKind kind);
// Empty when some date has the key's month and day.
std::string NoSuchDate(const daydata::WordReading& key, FileKind kind, int file_month);
std::string LeapDayOnly(std::string_view key);
std::string NoText(std::string_view key);
std::string TextTooLong(std::string_view key, std::size_t length);
// `in_record` when the word stands in the text of a record --fix writes
// again; on any other line --fix leaves it.
std::string EndWordInText(std::string_view word, const std::string& dates, const RecordList& hidden,
                          const std::string& losing_dates, bool in_record = true);
std::string Phantom(const DateKey& key, std::string_view text);
std::string NulByte(const Line& line, std::size_t nul);
std::string ContinuationAlone(std::string_view key);

}  // namespace yestral::check::messages
