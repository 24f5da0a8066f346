// The wording of the checker's findings: what the bulletin loses, where.
#include "messages.h"

#include <algorithm>

#include <fmt/format.h>

namespace yestral::check::messages {
namespace {

// Add stores wording for this many records and just counts the rest, so six records read as four
// names and "2 more".
constexpr std::size_t kRecordsNamedAtMost = 4;

// Month 0 marks a key that holds a day alone, as in a day file: day 7 gives "7", while month 6
// with day 7 gives "06-07".
std::string DateName(const DateKey& key) {
  return key.month == 0 ? fmt::format("{}", key.day) : fmt::format("{:02}-{:02}", key.month, key.day);
}

// The witticism case breaks out to the last return, so a value is returned whatever `kind` holds.
// With no default label, compilers can warn when a new kind is added to the enum but not here.
std::string_view RecordKind(daydata::KeyKind kind) {
  switch (kind) {
    case daydata::KeyKind::kEvent:
      return "an event";
    case daydata::KeyKind::kBirthday:
      return "a birthday";
    case daydata::KeyKind::kWitticism:
      break;
  }
  return "a witticism";
}

}  // namespace

// Takes the vector by value because it sorts and shortens it; the keys pointed to stay as they
// are, and no pointer may be null. `dates_in_file` has to count distinct dates, since it is
// compared with the list once duplicates are gone.
std::string DescribeDates(std::vector<const DateKey*> keys, std::size_t dates_in_file) {
  const auto order = [](const DateKey* a, const DateKey* b) {
    return std::pair(a->month, a->day) < std::pair(b->month, b->day);
  };
  const auto same_date = [](const DateKey* a, const DateKey* b) { return a->month == b->month && a->day == b->day; };
  // unique removes only neighbours that are equal, so the sort has to come first. Two keys of
  // different kinds for one date then count as one date.
  std::sort(keys.begin(), keys.end(), order);
  keys.erase(std::unique(keys.begin(), keys.end(), same_date), keys.end());
  // Looking at the first key is enough: month 0 sorts before the real months, and the keys of one
  // file either all have a month or all lack one.
  const bool days = !keys.empty() && keys.front()->month == 0;
  if (keys.size() == dates_in_file) return days ? "every day" : "every date";
  // Runs of dates that follow each other, day by day.
  const auto next = [](const DateKey& a, const DateKey& b) {
    // Keys without a month are settled here, as both months are 0, so they don't get to
    // DaysInMonth. The line below joins across a month's end: 01-31 and 02-01 follow each other,
    // but 12-31 and 01-01 do not.
    if (a.month == b.month) return b.day == a.day + 1;
    return b.month == a.month + 1 && b.day == 1 && a.day == DaysInMonth(a.month);
  };
  std::vector<std::string> runs;
  // The step is at the end of the body: i jumps past the run just written. Days 1 to 6 and 8 give
  // the runs "1-6" and "8".
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t last = i;
    while (last + 1 < keys.size() && next(*keys[last], *keys[last + 1])) ++last;
    std::string run = DateName(*keys[i]);
    // Dates already hold a hyphen, so their runs are joined with " to ", as in "01-01 to 06-06".
    if (last > i) run += (days ? "-" : " to ") + DateName(*keys[last]);
    runs.push_back(run);
    i = last + 1;
  }
  // Singular or plural depends on the number of dates, not of runs: the single run "1-6" still
  // takes "days".
  const std::string what = days ? (keys.size() == 1 ? "day " : "days ") : (keys.size() == 1 ? "date " : "dates ");
  return what + JoinedList(runs);
}

void RecordList::Add(Message key, std::size_t line) {
  // Past the limit a record is counted without being worded, so count_ is at least named_.size()
  // and the subtraction in Named cannot wrap around.
  if (named_.size() < kRecordsNamedAtMost) named_.push_back(std::move(key) + fmt::format(" on line {}", line));
  ++count_;
}

Message RecordList::Named() const {
  // Works on a copy, so that "2 more" does not enter the list itself and records can still be
  // added after a call.
  std::vector<Message> names = named_;
  if (count_ > named_.size()) names.emplace_back(fmt::format("{} more", count_ - named_.size()));
  return Joined(names);
}

// The verb is part of the phrase, so callers append " never shown" without having to care about
// the number.
std::string CountOfRecords(std::size_t count) {
  return count == 1 ? "the record after it is" : fmt::format("the {} records after it are", count);
}

// Expects at least one record in `after`; unlike RecordsAfterCtrlZ it has no wording for an empty
// list.
Message RecordsAfterEndWord(std::string_view end_word, const RecordList& after) {
  return "end word " + Word(end_word) + ": " + CountOfRecords(after.size()) + " never shown (" + after.Named() + ")";
}

Message RecordsAfterCtrlZ(const RecordList& after) {
  return "a Ctrl-Z (0x1A) ends the file here, before its end word: " +
         (after.empty() ? std::string("nothing after it is read")
                        : CountOfRecords(after.size()) + " never shown (" + after.Named() + ")");
}

Message NoEndWord() { return "no end word: the file should end with a line holding \"z\""; }

// The mark costs something different by line: an end word no longer matches and so fails to stop
// the scan, while a record's key no longer matches and the record is lost.
Message ByteOrderMark(const Line& line, std::string_view first_word) {
  return "a UTF-8 byte order mark (EF BB BF) begins the file and is read as part of its first word, " +
         Word(first_word) + ", so " +
         (line.meant.shape == KeyShape::kEndWord ? std::string("that word does not end the scan")
                                           : std::string("this record is never shown"));
}

// Expects count >= left >= dropped and count >= 1. There are three wordings: all CRs inside words
// or texts and all dropped by --fix; all inside but some left; and at least one that was meant as
// a line end.
Message LoneCarriageReturns(std::size_t count, std::size_t left, std::size_t dropped) {
  constexpr std::string_view kInside =
      "a CR (0x0D) without a line feed after it, inside a word or a text: the run drops ";
  // Must be tested before the next case, whose condition also holds here.
  if (left == count && dropped == left) {
    // Those in a record that --fix writes again go with the rest of its bytes.
    return count == 1 ? fmt::format("{}it and reads what stands around it as one; --fix drops it too, when it writes"
                                    " the record again",
                                    kInside)
                      : fmt::format("{}CRs and reads what stands around them as one; --fix drops the file's {} such"
                                    " CRs too, when it writes their records again",
                                    kInside, count);
  }
  if (left == count) {
    // dropped is below left in this branch, so with a single CR it is 0 and --fix leaves that CR.
    if (count == 1) {
      return fmt::format("{}it and reads what stands around it as one; --fix leaves it, since a line end there would"
                         " change what the bulletin shows",
                         kInside);
    }
    // With count 3, left 3 and dropped 1, this reads "drops the 1 in records that it writes again,
    // and leaves the other 2".
    const std::string what = dropped > 0 ? fmt::format("drops the {} in records that it writes again, and leaves the"
                                                       " other {}",
                                                       dropped, left - dropped)
                                         : fmt::format("leaves the file's {} such CRs", count);
    return fmt::format("{}CRs and reads what stands around them as one; --fix {}, since line ends there would change"
                       " what the bulletin shows",
                       kInside, what);
  }
  // Here left < count, so some CR stands where a line should end. Count 5, left 2 and dropped 1
  // add all three clauses below: 5 such line ends, 2 of them inside words or texts, but for the 1
  // that is dropped.
  std::string message =
      "a CR (0x0D) without a line feed after it ends no line: the run drops CRs, so the next line runs into this one";
  if (count > 1) message += fmt::format("; the file has {} such line ends", count);
  if (left > 0) message += fmt::format(", {} of them inside words or texts, where --fix leaves them", left);
  if (dropped > 0) message += fmt::format(" (but for the {} in records that it writes again, which it drops)", dropped);
  return message;
}

Message InvisiblePrefix(std::string_view whole) {
  // Only two prefixes are told apart: whatever does not start with the byte order mark is called a
  // no-break space, so callers must pass no other kind of prefix.
  const std::string what = whole.starts_with(kByteOrderMark) ? "a UTF-8 byte order mark (EF BB BF)"
                                                             : "a no-break space";
  return what + " stands before the key and is read as part of its word, " + Word(whole) +
         ", so this record is never shown";
}

// `word` is text from the file and goes through Word, which quotes and shortens it; `key` is the
// key it should have matched and goes in as it is.
Message KeyInLowerCase(std::string_view word, std::string_view key) {
  return "key " + Word(word) + " is in lower case; keys match only in upper case, so it never matches " +
         std::string(key) + " and this record is never shown";
}

Message KeyGlued(std::string_view word, std::string_view key) {
  return "key " + Word(word) + " is glued to what follows it, so it never matches " + std::string(key) +
         " and this record is never shown; put a space after the key";
}

Message KeyRunIn(std::string_view word, std::string_view key) {
  return "key " + std::string(key) + " runs into the text in " + Word(word) +
         ", so it never matches and this record is never shown; put a space after the key";
}

Message NotAKey(std::string_view word, daydata::KeyKind kind) {
  return Word(word) + " is not a key: " +
         std::string(kind == daydata::KeyKind::kWitticism ? "a witticism key has four digits, month and day, as in W0607"
                                         : "an event or birthday key has two digits, as in S07") +
         "; this record is never shown";
}

// Relies on the caller having found that key and file do not fit. It does not test this: in a day
// file any key passed is called a witticism key.
Message WrongKind(const daydata::WordReading& key, daydata::DataFileKind kind) {
  const std::string name = key.Key();
  if (kind == daydata::DataFileKind::kDay) {
    return name + " is a witticism key, but a day file is scanned only for event (S) and birthday (B) keys, so it is"
                  " never shown; it belongs in wit.wit";
  }
  return name + " is " + std::string(key.kind == daydata::KeyKind::kEvent ? "an event" : "a birthday") +
         " key, but wit.wit is scanned only for witticism (W) keys, so it is never shown; it belongs in a day file";
}

// The tests run from month to day, and the first that fails gives the reason. S31 with file_month
// 4 gets "April has 30 days", and W1301 gets "there is no month 13".
Message NoSuchDate(const daydata::WordReading& key, daydata::DataFileKind kind, int file_month) {
  const bool witticism = kind == daydata::DataFileKind::kWitticism;
  // A witticism key carries its own month; an event or birthday key takes the month of its file.
  const int month = witticism ? key.Month() : file_month;
  const int day = key.Day();
  std::string why;
  if (witticism && (month < 1 || month > 12)) {
    // Uses the digits as written, so month 00 is shown as "00" rather than "0".
    why = "there is no month " + std::string(key.digits.substr(0, 2));
  } else if (day == 0) {
    why = "days count from 01";
  } else if (day > 31) {
    why = fmt::format("no month has a day {}", day);
  } else if (month != 0 && day > DaysInMonth(month)) {
    why = month == 2 ? "February has 28 days, 29 in leap years"
                     : fmt::format("{} has {} days", MonthName(month), DaysInMonth(month));
  }
  if (why.empty()) return why;
  return key.Key() + " matches no date: " + why + "; this record is never shown";
}

Message LeapDayOnly(std::string_view key) {
  return std::string(key) + " is shown only in leap years, the only ones with a 29 February";
}

Message NoText(std::string_view key) {
  return "record " + std::string(key) + " has no text: the bulletin gets an empty line for it";
}

// The words "from here" rely on the finding being placed at the first byte past kTextLimit.
Message TextTooLong(std::string_view key, std::size_t length) {
  return fmt::format("the text of {} is {} bytes long: the bulletin shows its first {}, and the rest, from here, is"
                     " read again as words",
                     key, length, daydata::kTextLimit);
}

// `dates` are those whose scan the word ends, `losing_dates` those that lose a record by it. When
// `hidden` is empty, `losing_dates` goes unused.
Message EndWordInText(std::string_view word, const std::string& dates, const RecordList& hidden,
                          const std::string& losing_dates, bool in_record) {
  Message message = "the word " + Word(word) +
                        (in_record ? " inside this text" : " on this line") +
                        " ends the scan for " + dates;
  message += hidden.empty() ? "; no record after it is lost yet" : "; it hides " + hidden.Named() + ", lost on " + losing_dates;
  return in_record ? message : message + "; --fix leaves it, since the line is no record of this file";
}

Message Phantom(const DateKey& key, std::string_view text) {
  // DateName gives a bare number for a key without a month, so "day " is put before it; "06-07"
  // can stand alone.
  const std::string when = key.month == 0 ? "day " + DateName(key) : DateName(key);
  return key.key + " inside the text on this line makes a phantom record: " + when + " shows " + Word(text) +
         " as " + std::string(RecordKind(key.kind));
}

Message ContinuationAlone(std::string_view key) {
  const std::string name(key);
  return "this " + name + " record's text begins with more than one space, which marks it as going on with the " +
         name + " record on the line before, but that line holds none: the export makes it an entry of its own";
}

Message NulByte(const Line& line, std::size_t nul) {
  std::string message = "a NUL byte (0x00): ";
  // `nul` and word_end must be offsets from the same start. A NUL within the first word affects
  // matching; one further on cuts the text if the line is a record.
  if (nul < line.word_end) return message + "the word is compared only up to it";
  if (line.meant.shape == KeyShape::kKey) {
    return message + "the bulletin shows the text of " + line.meant.Key() + " only up to here";
  }
  return message + "words are compared, and texts shown, only up to it";
}

}  // namespace yestral::check::messages
