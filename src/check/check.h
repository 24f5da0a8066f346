// yestral-check: finds the traps in the data files that cost a bulletin its
// records, and shows what each date's bulletin holds.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/finding.h"
#include "daydata/daydata.h"
#include "platform/platform.h"

namespace yestral::check {

// --- One data file -----------------------------------------------------------

// What a file is for, as daydata names it: its kind and, for a day file, its
// month (none when the name does not tell; then every day from 1 to 31 is
// checked).
using FileRole = daydata::DataFileRole;
using daydata::RoleFromName;

// Line and column from 1, counted in the file's original bytes (CRs and
// everything after a Ctrl-Z included), as editors count them.
struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
  auto operator<=>(const Position&) const = default;
};

// A warning: the bulletin loses something. A note: nothing is lost, but a
// record shows less often than its author may think.
using Severity = cli::Severity;
using Message = cli::Message;

// A finding of one file: cli::Finding without the file's name, which the
// report of the file holds once.
struct Finding {
  Position position;
  Message message;
  Severity severity = Severity::kWarning;
};

// Bytes [begin, end) of a file, as on disk, replaced by `bytes`.
using Replacement = cli::FixIt;

// A change --fix makes, with what it says about it.
struct Change {
  Position position;
  Message description;
  std::vector<Replacement> replacements;  // in file order, none overlapping
  bool moves_lines = false;               // a byte order mark or line ends: mended before the lines
};

// What the scan for one key finds in a file.
struct KeyOutcome {
  std::size_t shown = 0;   // records the bulletin shows
  std::size_t hidden = 0;  // records written for this key that its scan does not show
};

struct FileReport {
  std::vector<Finding> findings;           // by line, then column; the first 1000
  std::size_t warnings_left_out = 0;       // found after those
  std::size_t notes_left_out = 0;
  std::vector<Change> changes;             // what --fix would do, in file order; the first 100000
  std::map<std::string, KeyOutcome> keys;  // every key some date scans this file for
};

// How --fix writes the no-break space that joins words: in UTF-8, or as the
// one byte of code page 437 or of Latin-1 (the data format's own encodings).
using Encoding = daydata::Encoding;

// Checks a data file from its bytes as they are on disk.
FileReport CheckDataFile(std::string_view bytes, const FileRole& role, Encoding encoding = Encoding::kUtf8);

// The same report as CheckDataFile without its changes (`changes` stays
// empty), found without working them out: for a check that mends nothing.
FileReport FindTraps(std::string_view bytes, const FileRole& role, Encoding encoding = Encoding::kUtf8);

// Only the changes that move lines (a byte order mark, lone CRs), found by
// as much of the check as they need.
std::vector<Change> LineMovingChanges(std::string_view bytes, const FileRole& role, Encoding encoding);

// The finding for a data file the run cannot open: what every bulletin of its
// dates loses.
Finding MissingFileFinding(const FileRole& role);

// --- Fixing ----------------------------------------------------------------------

struct FixedFile {
  std::string bytes;            // the file as --fix leaves it
  std::vector<Change> changes;  // what changed, each at its place in the file as it was then
  FileReport report;            // the check of the fixed bytes: what is left
};

// Applies every change the check proposes: first those that move lines (a
// byte order mark, lone CRs), then, in one pass over the file, each record
// line's as the check reaches it, writing the new bytes as it goes. A change
// never makes a record that showed stop showing. Each change goes to
// `on_change` as it is made, or else into `changes`. Without
// `changes_left`, the report of what is left holds its findings only (no
// changes), found by a cheaper check.
FixedFile FixDataFile(std::string_view bytes, const FileRole& role, Encoding encoding = Encoding::kUtf8,
                      const std::function<void(const Change&)>& on_change = {}, bool changes_left = true);

// The changes applied to `bytes`.
std::string ApplyChanges(std::string_view bytes, const std::vector<Change>& changes);

// A unified diff of two versions of the file `name`, with three lines of
// context; empty when they are the same.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after);

// "FILE:LINE:COLUMN: fixed: what changed" and a line feed, coloured with
// `colour`.
std::string FormatChange(std::string_view file, const Change& change, bool colour = false);

// --- The configuration file ----------------------------------------------------

// What the run loses to the configuration file's bytes: values cut at their
// limits, an empty bulletin name, a bulletin that cannot be created.
// `place` is where the configuration was found, so that a bulletin that
// would take its place is found too; `base`, where a tool reads its relative
// names from when not the current directory. A third line other than the
// look-ahead is told too.
std::vector<Finding> CheckConfigurationFile(std::string_view raw, const std::optional<std::string>& place = {},
                                            const std::optional<std::string>& base = {});

// --- Reading files -------------------------------------------------------------

using platform::FileBytes;
using platform::ReadOutcome;

// --- The data files of one configuration ---------------------------------------

struct DataFile {
  std::string name;  // prefix and base name, as on disk when found
  FileRole role;
  ReadOutcome read = ReadOutcome::kCannotOpen;
  std::optional<FileReport> report;  // once read
};

// The twelve day files, January first, then the witticism file.
using CheckedDataSet = std::array<DataFile, 13>;

// Reads and checks every data file under the configured prefix.
CheckedDataSet CheckDataSet(const std::string& prefix, Encoding encoding = Encoding::kUtf8);

// A year at a glance: for every date, how many events, birthdays and
// witticisms its bulletin shows, with empty dates and hidden records marked,
// then the totals. A date whose day file the run cannot open shows nothing;
// one whose files could not be checked is marked unknown. Fits in 80 columns.
std::string FormatYear(const CheckedDataSet& data_set);

// --- Output ----------------------------------------------------------------------

// "FILE:LINE:COLUMN: warning: message" (or "note:") and a line feed,
// coloured with `colour`.
std::string FormatFinding(std::string_view file, const Finding& finding, bool colour = false);

// What a check found, for its last line.
struct Summary {
  std::size_t warnings = 0;
  std::size_t notes = 0;
  std::size_t files_with_warnings = 0;
  std::size_t files = 0;    // checked
  std::size_t unread = 0;   // could not be checked
};
std::string FormatSummary(const Summary& summary);

using cli::Counted;

// --- Dates ---------------------------------------------------------------------

using daydata::DaysInMonth;
// "January" to "December".
std::string_view MonthName(int month);

// "MM-DD", or "YYYY-MM-DD" where the year decides whether 29 February exists.
// Nothing for anything else, or a date no calendar has.
std::optional<platform::LocalDate> ParseDate(std::string_view text);

}  // namespace yestral::check
