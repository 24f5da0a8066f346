// yestral-import: records from calendar files, fortune files, vCards and
// iCalendar files, merged into yestral's data files through the record writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daydata/daydata.h"
#include "platform/platform.h"

namespace yestral::import {

// --- What the readers find ------------------------------------------------------

// Where something came from: a file and a line from 1 (0 when unknown).
struct Origin {
  std::string file;
  int line = 0;
};

// "FILE:LINE: note: MESSAGE", or "FILE: note: MESSAGE" without a line.
struct Note {
  Origin origin;
  std::string message;
  // What the notes of one kind say alike ("skipped: no tab between the date
  // and the text"), so that a report can count them; empty: the message.
  std::string kind = {};
  // A note of what is done as a rule (a long text wrapped): without
  // --verbose it is left out, and the file's count line says how many.
  bool routine = false;
};
std::string FormatNote(const Note& note, bool colour = false);

// The notes for a report: of each kind in each file the first two, then one
// line that counts the rest, and none of a routine kind; with `verbose`,
// every note. With `colour`, coloured as findings are.
std::string FormatNotes(const std::vector<Note>& notes, bool verbose, bool colour = false);

// One record to import: an event, a birthday or a witticism on a date.
struct SourceRecord {
  daydata::KeyKind kind = daydata::KeyKind::kEvent;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31, a day the month has in a leap year
  std::string text;
  Origin origin;
};

// What a reader made of its files.
struct SourceReading {
  std::vector<SourceRecord> records;  // in the order of the source
  std::vector<Note> skipped;          // entries left out, one note each
  std::vector<Note> notes;            // said, but nothing was left out
  std::vector<std::string> unread;    // complaints about files that could not be read
};

// Adds a note on `file` as a whole, without a line.
void AddNote(SourceReading& reading, const std::string& file, std::string message);

// The complaint about a source file that was not read: its name and why.
std::string UnreadComplaint(const std::string& name, const platform::FileBytes& file);

// Every file a reader reads is read whole, up to this size.
inline constexpr std::size_t kSourceSizeLimit = std::size_t{64} * 1024 * 1024;

// The text with leading and trailing whitespace dropped.
std::string_view Trimmed(std::string_view text);

// The lines of a source file one by one, each without its LF and without a
// CR before that, numbered from 1. A last line without an LF counts. A UTF-8
// byte order mark, which some editors put at the start, is no part of the
// first line.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : rest_(bytes) {
    if (rest_.starts_with(kByteOrderMark)) rest_.remove_prefix(kByteOrderMark.size());
  }
  // False once every line has been read.
  bool Next() {
    if (rest_.empty()) return false;
    const std::size_t feed = rest_.find('\n');
    line_ = rest_.substr(0, feed);
    rest_ = feed == std::string_view::npos ? std::string_view{} : rest_.substr(feed + 1);
    if (line_.ends_with('\r')) line_.remove_suffix(1);
    ++number_;
    return true;
  }
  [[nodiscard]] std::string_view line() const { return line_; }
  [[nodiscard]] int number() const { return number_; }

 private:
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string_view rest_;
  std::string_view line_;
  int number_ = 0;
};

// --- calendar files (calendar_reader.cpp) -----------------------------------------

// How a calendar file's date field reads.
struct CalendarDate {
  enum class Kind {
    kFixed,       // month and day
    kEveryMonth,  // day, in every month
    kMoving,      // a weekday, Easter, or marked with "*": not the same date every year
    kNoSuchDate,  // a month and day that no year has
    kUnreadable,
  };
  Kind kind = Kind::kUnreadable;
  int month = 0;
  int day = 0;
};

// For each month, its names in a language other than English, as
// platform::MonthNamesOf gives them.
using MonthNames = std::vector<std::vector<std::string>>;

// `easter_names` are the names that Easter= and Paskha= lines gave;
// `month_names` those of the language a LANG= line named.
CalendarDate ParseCalendarDate(std::string_view field, const std::vector<std::string>& easter_names = {},
                               const MonthNames& month_names = {});

struct CalendarOptions {
  bool birthdays = false;  // B records rather than S records
  // Where "#include" looks after the including file's own directory.
  std::vector<std::string> include_directories;
};

// The places calendar files are shared from: ~/.calendar, then the system's.
std::vector<std::string> DefaultCalendarIncludeDirectories();

SourceReading ReadCalendarFiles(const std::vector<std::string>& files, const CalendarOptions& options);

// --- fortune files (fortune_reader.cpp) -----------------------------------------

struct Fortune {
  std::string text;  // its lines joined by single spaces
  Origin origin;     // its first line
};

// The fortunes of a file, in file order; those without text are left out.
// Overstruck characters (X, backspace, Y) are read as a terminal shows them.
std::vector<Fortune> ReadFortunes(std::string_view bytes, const std::string& file);

// `line` as a terminal shows it, as col -b writes it: after a backspace
// the next character takes the column of the one before, and the last one
// written to a column stays.
std::string WithoutOverstrike(std::string_view line);

// Whether strfile's index beside `file` (`file`.dat) marks it as rotated.
bool RotatedFortuneFile(const std::string& file);

// The letters rotated by 13 places; other bytes as they are.
std::string Rot13(std::string_view text);

struct FortuneChoice {
  std::vector<SourceRecord> records;  // one witticism for each free date, in date order
  std::size_t usable = 0;             // fortunes short enough
  std::size_t too_long = 0;           // fortunes passed over as too long
  bool reused = false;                // fewer usable fortunes than dates
};

// Gives each of `free_dates` (month, day) a fortune of at most `max_lines`
// bulletin lines, in an order shuffled by `seed` alone, so the same fortunes
// and seed give the same choice everywhere.
FortuneChoice ChooseFortunes(const std::vector<Fortune>& fortunes, const std::vector<platform::LocalDate>& free_dates,
                             std::uint64_t seed, std::size_t max_lines, const daydata::RecordWriteOptions& writing);

// --- vCard (vcard_reader.cpp) -----------------------------------------------------

SourceReading ReadVcards(std::string_view bytes, const std::string& file);

// --- Birthdays from calendars (birthday_text.cpp) -------------------------------------

// Years up to this one stand for a year left out: Apple's calendars and
// contacts put 1604 there, other programs 0000. Neither reader takes one for
// a year of birth.
inline constexpr int kLastPlaceholderYear = 1604;

// The name of a birthday event titled "NAME's Birthday" ("NAME’s birthday",
// any apostrophe, any letter case); nothing for any other title.
std::optional<std::string> BirthdayName(std::string_view summary);
// For such a title the name, then " (YYYY)" with a year of birth, as a
// vCard's birthday reads; any other title as it is.
std::string BirthdayText(std::string_view summary, std::optional<int> birth_year);

// --- iCalendar (icalendar_reader.cpp) ----------------------------------------------

// Birthday records with `birthdays`, otherwise event records: each event on
// the dates on which it falls in every year from `first_year` to ten years
// after it, in the local time zone.
SourceReading ReadIcalendar(std::string_view bytes, const std::string& file, bool birthdays, int first_year);

// Why this build reads no iCalendar files, or nothing when it does.
std::optional<std::string> IcalendarUnavailable();

// --- Merging into a data file (merge.cpp) -------------------------------------------

struct MergeOptions {
  bool crlf = false;  // line ends of a new file
  daydata::Encoding no_break_space = daydata::Encoding::kUtf8;
};

struct MergedFile {
  std::string bytes;        // the whole new file
  std::size_t added = 0;          // entries written
  std::size_t added_records = 0;  // the records they were written as (more where a text was wrapped)
  std::size_t wrapped = 0;        // entries written as several records
  std::size_t present = 0;        // entries the file held already
  std::vector<Note> notes;  // what the writer changed, by line of the new file
};

// `records`, all for this file, merged into `existing` (nothing: a new
// file named `name`). Records go where the positional scan says every scan
// reads them (daydata::ReadShownRecords): just before the line on which the
// first scan stops, or before the first Ctrl-Z or at the end with an end
// word after them. Every existing byte stays; records the file shows already
// (compared as the bulletin shows them) are left out.
MergedFile MergeRecords(const std::string& name, const std::optional<std::string>& existing,
                        const std::vector<SourceRecord>& records, const MergeOptions& options);

// The texts the scan finds for `key` in `bytes`, in file order.
std::vector<std::string> ScanTexts(std::string_view bytes, std::string_view key);

// The line end of the records written into `existing`, by the data files' one
// rule (daydata::LineEndOf); for a new file (or one without a line end) CR LF
// with `crlf`, otherwise LF.
std::string_view LineEndOf(const std::optional<std::string>& existing, bool crlf);

// The key of a record: S, B or W with its digits.
std::string KeyOf(const SourceRecord& record);

// --- The whole import (importer.cpp) -------------------------------------------------

enum class Source { kCalendar, kFortune, kVcard, kIcalendar };

struct ImportOptions {
  Source source = Source::kCalendar;
  std::vector<std::string> files;
  std::string prefix;  // put in front of the data files' base names
  bool birthdays = false;
  bool crlf = false;
  bool dry_run = false;
  bool verbose = false;  // every note, rather than two of each kind and a count
  bool colour = false;   // the notes coloured as findings are
  bool force = false;  // replace data files that their owners may not write
  std::uint64_t seed = 1;
  std::size_t max_lines = 3;
  daydata::Encoding no_break_space = daydata::Encoding::kUtf8;
  std::vector<std::string> include_directories = DefaultCalendarIncludeDirectories();
  // The year from which iCalendar rules are followed; nothing when the clock
  // cannot tell.
  std::optional<int> first_year = platform::CurrentLocalYear();
};

inline constexpr int kExitAllIn = 0;
inline constexpr int kExitSkipped = 1;
inline constexpr int kExitTrouble = 2;  // a source unread, a data file unwritten, wrong usage

struct ImportOutcome {
  std::string report;  // lines for standard output, their control bytes escaped
  std::string errors;  // lines for standard error
  int exit_status = kExitAllIn;
};

ImportOutcome RunImport(const ImportOptions& options);

}  // namespace yestral::import
