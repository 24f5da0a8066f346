// yestral-export: the data set's events and birthdays, as the bulletins show
// them, written as one iCalendar file of yearly all-day events.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daydata/daydata.h"

namespace yestral::exporting {

// --- What the bulletins show (shown_entries.cpp) ----------------------------------

// A place in a data file: its name and a line from 1.
struct Origin {
  std::string file;
  std::size_t line = 0;
};

// "FILE:LINE: note: MESSAGE" and a line feed, coloured with `colour`.
struct Note {
  Origin origin;
  std::string message;
};
std::string FormatNote(const Note& note, bool colour = false);

// One entry a bulletin shows: a record and the records of its key marked as
// its continuations on the lines after it.
struct Entry {
  daydata::KeyKind kind = daydata::KeyKind::kEvent;
  int month = 1;
  int day = 1;
  // The text in the data set's encoding, its records joined, with its
  // no-break spaces as spaces and whitespace at either end dropped.
  std::string text;
  Origin origin;  // its first record
  std::size_t records = 1;
};

struct ShownEntries {
  std::vector<Entry> entries;  // by date, then events before birthdays, then in file order
  std::vector<Note> notes;     // records no bulletin shows, and records cut short, by line
  std::size_t left_out = 0;    // records that no bulletin shows
};

// The entries the bulletins of every date show from the bytes of a data
// file, as on disk: the day file of `month`, or with no month the witticism
// file. `file` names it in the notes; `encoding` is how it is written, which
// decides the bytes of its no-break space.
ShownEntries ReadShownEntries(std::string_view bytes, const std::string& file, std::optional<int> month,
                              daydata::Encoding encoding);

// --- The iCalendar file (calendar_writer.cpp) ---------------------------------------

// The year every event starts in: a leap year, so that 29 February is a date.
inline constexpr int kFirstYear = 2000;

struct CalendarEvent {
  daydata::KeyKind kind = daydata::KeyKind::kEvent;
  int month = 1;
  int day = 1;
  std::string summary;  // UTF-8
};

// An entry's text as a summary: converted to UTF-8 from `encoding` (a byte
// that is no UTF-8 becomes U+FFFD), control characters as spaces, trimmed.
std::string SummaryOf(std::string_view text, daydata::Encoding encoding);

// The UID of an event, from its date, section and summary alone; the n-th
// event of the same date, section and summary (from 0) gets its own.
std::string UidOf(const CalendarEvent& event, std::size_t occurrence = 0);

// A content line as the file holds it: folded into lines of at most 75
// octets, each after the first begun by a space, never inside a UTF-8
// character; every line ended by CR LF.
std::string FoldedLine(std::string_view content);

// The whole iCalendar file: CR LF line ends, long lines folded, texts
// escaped.
std::string WriteCalendar(const std::vector<CalendarEvent>& events);

// --- The whole export (exporter.cpp) ---------------------------------------------------

struct ExportOptions {
  std::string prefix;  // put in front of the data files' base names
  daydata::Encoding encoding = daydata::Encoding::kUtf8;
  bool witticisms = false;  // each date's witticism as an event too
  bool count_only = false;  // the counts and notes, without the calendar
};

inline constexpr int kExitExported = 0;
inline constexpr int kExitTrouble = 2;  // a data file unread, the calendar unwritten, wrong usage

struct ExportOutcome {
  std::string calendar;  // the iCalendar file; empty after trouble or when counting only
  std::vector<Note> notes;
  std::size_t events = 0;
  std::size_t birthdays = 0;
  std::size_t witticisms = 0;
  std::size_t left_out = 0;         // records no bulletin shows
  std::vector<std::string> unread;  // complaints about data files that could not be read
};

// Reads the twelve day files under the prefix (and wit.wit with
// `witticisms`) and makes the calendar of what they show.
ExportOutcome RunExport(const ExportOptions& options);

// "12 events and 3 birthdays", with witticisms when there are any.
std::string CountsOf(const ExportOutcome& outcome);

}  // namespace yestral::exporting
