// yestral-check: finds the traps in the data files that cost a bulletin its
// records, and shows what each date's bulletin holds.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace yestral::check {

// --- One data file -----------------------------------------------------------

enum class FileKind { kDay, kWitticism };

// What a file is for: its kind and, for a day file, its month (none when the
// name does not tell; then every day from 1 to 31 is checked).
struct FileRole {
  FileKind kind = FileKind::kDay;
  std::optional<int> month;
};

// The role a base name stands for: yest.jan to yest.dec and wit.wit, in any
// letter case, as the run finds them. Nothing for any other name.
std::optional<FileRole> RoleFromName(std::string_view file_name);

// Line and column from 1, counted in the file's original bytes (CRs and
// everything after a Ctrl-Z included), as editors count them.
struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
  auto operator<=>(const Position&) const = default;
};

// A warning: the bulletin loses something. A note: nothing is lost, but a
// record shows less often than its author may think.
enum class Severity { kWarning, kNote };

struct Finding {
  Position position;
  std::string message;
  Severity severity = Severity::kWarning;
};

// What the scan for one key finds in a file.
struct KeyOutcome {
  std::vector<std::string> shown;  // the texts the bulletin shows, up to a NUL, in file order
  std::size_t hidden = 0;          // records written for this key that its scan does not show
};

struct FileReport {
  std::vector<Finding> findings;           // by line, then column
  std::map<std::string, KeyOutcome> keys;  // every key some date scans this file for
};

// Checks a data file from its bytes as they are on disk.
FileReport CheckDataFile(std::string_view bytes, const FileRole& role);

// The finding for a data file the run cannot open: what every bulletin of its
// dates loses.
Finding MissingFileFinding(const FileRole& role);

// --- Reading files -------------------------------------------------------------

// Files are read whole; a hand-kept data file is far below this.
inline constexpr std::size_t kFileSizeLimit = std::size_t{64} * 1024 * 1024;

using platform::FileBytes;
using platform::ReadOutcome;

// --- The data files of one configuration ---------------------------------------

struct DataFile {
  std::string name;  // prefix and base name, as the run forms it
  FileRole role;
  ReadOutcome read = ReadOutcome::kCannotOpen;
  std::optional<FileReport> report;  // once read
};

// The twelve day files, January first, then the witticism file.
using DataSet = std::array<DataFile, 13>;

// Reads and checks every data file under the configured prefix.
DataSet CheckDataSet(const std::string& prefix);

// A year at a glance: for every date, how many events, birthdays and
// witticisms its bulletin shows, with empty dates and hidden records marked,
// then the totals. Fits in 80 columns.
std::string FormatYear(const DataSet& data_set);

// --- Output ----------------------------------------------------------------------

// "FILE:LINE:COLUMN: warning: message" (or "note:") and a line feed.
std::string FormatFinding(std::string_view file, const Finding& finding);

// What a check found, for its last line.
struct Summary {
  std::size_t warnings = 0;
  std::size_t notes = 0;
  std::size_t files_with_warnings = 0;
  std::size_t files = 0;    // checked
  std::size_t unread = 0;   // could not be checked
};
std::string FormatSummary(const Summary& summary);

// "1 file", "2 files": `count` and the noun that goes with it.
std::string CountOf(std::size_t count, std::string_view one, std::string_view many);

// --- Dates ---------------------------------------------------------------------

// Days in `month` (1 to 12) of a leap year: the dates a bulletin can have.
int DaysInMonth(int month);
// "January" to "December".
std::string_view MonthName(int month);

// "MM-DD", or "YYYY-MM-DD" where the year decides whether 29 February exists.
// Nothing for anything else, or a date no calendar has.
std::optional<platform::LocalDate> ParseDate(std::string_view text);

}  // namespace yestral::check
