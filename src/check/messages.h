// The wording of the checker's findings and changes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lines.h"
#include "scan_reading.h"

namespace yestral::check::messages {

// A data file's bytes in a message: quoted, long ones shortened.
using cli::Word;
using cli::JoinedList;
using cli::Joined;

// "day 7", "days 1-6 and 8-31", "every day"; "06-07", "dates 01-01 to 06-06
// and ...", "every date".
std::string DescribeDates(std::vector<const DateKey*> keys, std::size_t dates_in_file);

// A list of records named by key and line, the first few of them: "S05 on
// line 20, B07 on line 21 and 3 more".
class RecordList {
 public:
  void Add(Message key, std::size_t line);
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] Message Named() const;

 private:
  std::vector<Message> named_;
  std::size_t count_ = 0;
};

// "the record after it is", "the 3 records after it are".
std::string CountOfRecords(std::size_t count);

Message RecordsAfterEndWord(std::string_view end_word, const RecordList& after);
Message RecordsAfterCtrlZ(const RecordList& after);
Message NoEndWord();
Message ByteOrderMark(const Line& line, std::string_view first_word);
// `count` CRs that end no line, `left` of them inside words or texts, where
// --fix leaves them, but for the `dropped` of those in records that it
// writes again.
Message LoneCarriageReturns(std::size_t count, std::size_t left, std::size_t dropped);
// Invisible bytes (a no-break space, a byte order mark) before a key at a
// line's start, read as part of its word `whole`.
Message InvisiblePrefix(std::string_view whole);
Message KeyInLowerCase(std::string_view word, std::string_view key);
Message KeyGlued(std::string_view word, std::string_view key);
Message KeyRunIn(std::string_view word, std::string_view key);
Message NotAKey(std::string_view word, daydata::KeyKind kind);
Message WrongKind(const daydata::WordReading& key, daydata::DataFileKind kind);
// Empty when some date has the key's month and day.
Message NoSuchDate(const daydata::WordReading& key, daydata::DataFileKind kind, int file_month);
Message LeapDayOnly(std::string_view key);
Message NoText(std::string_view key);
Message TextTooLong(std::string_view key, std::size_t length);
// `in_record` when the word stands in the text of a record --fix writes
// again; on any other line --fix leaves it.
Message EndWordInText(std::string_view word, const std::string& dates, const RecordList& hidden,
                          const std::string& losing_dates, bool in_record = true);
Message Phantom(const DateKey& key, std::string_view text);
Message NulByte(const Line& line, std::size_t nul);
Message ContinuationAlone(std::string_view key);

}  // namespace yestral::check::messages
