// The console and the clock: messages and reports on the screen, the screen
// cleared, and today's local date.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace yestral::platform {

// Clears the screen and homes the cursor, but only when standard output is a
// terminal; a pipe or a file receives nothing from this.
void ClearScreen();

// Writes a message to standard output with every LF written as CR LF.
void WriteMessage(std::string_view message);
// The same on standard error, for when standard output carries a bulletin.
void WriteErrorMessage(std::string_view message);

// Writes the text of a tool's report as it is, LF line ends kept, to standard
// output or standard error: for terminals, pipes and editors.
void WriteReport(std::string_view text);
void WriteErrorReport(std::string_view text);

// Whether a message or report meant for standard output could not be written
// whole (a full disk, a closed pipe, a file grown to its size limit).
bool StandardOutputFailed();

// Opens the null device on each of standard input, output and error that is
// closed, so that no file opened later takes its number and receives what is
// meant for the screen; false when that failed. Every program calls this
// before it opens anything else.
bool OpenStandardStreams();

enum class ReportStream { kOutput, kError };
// Whether standard output or standard error is a terminal that shows ANSI
// colours (on Windows, a console that takes escape sequences).
bool IsColourTerminal(ReportStream stream);

struct LocalDate {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int year = 0;   // 0 where it is not known (a date given without its year)
};

// Today's date in the local time zone (TZ is honoured); nothing when the
// system cannot tell it.
std::optional<LocalDate> CurrentLocalDate();

// This year in the local time zone; nothing when the system cannot tell.
std::optional<int> CurrentLocalYear();

struct LocalDay {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
};

// The local date (TZ is honoured) of the moment `seconds` after 1970-01-01
// 00:00 UTC; nothing when the system cannot tell it.
std::optional<LocalDay> LocalDayAt(std::int64_t seconds);

}  // namespace yestral::platform
