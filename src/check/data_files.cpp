// Finding, reading and naming the data files; the lines a check writes; dates.
#include <algorithm>
#include <array>
#include <charconv>

#include "check.h"
#include "daydata/daydata.h"

namespace yestral::check {
namespace {

// Runs the trap check over the data files under one prefix, turns results into output text, and
// validates dates. CheckDataSet fills one entry per file; the Format functions return strings and
// leave the writing to their caller. ParseDate relies on the two helpers at the top, and no state
// is kept between calls.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A number of exactly `digits` decimal digits.
std::optional<int> ReadNumber(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit without an error, so "1x" is caught only by the end
  // test. It also accepts a minus, so "-5" would pass as two digits without the sign test.
  if (error != std::errc{} || end != text.data() + text.size() || text.front() == '-' || text.front() == '+') {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string_view MonthName(int month) {
  static constexpr std::array<std::string_view, 12> kMonthNames = {
      "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"};
  // Takes 1 to 12; for 0 the index wraps to a huge value and at() throws.
  return kMonthNames.at(static_cast<std::size_t>(month - 1));
}

CheckedDataSet CheckDataSet(const std::string& prefix, Encoding encoding) {
  CheckedDataSet data_set;
  const daydata::DataFileNames names = daydata::DataFilesUnder(prefix);
  for (std::size_t i = 0; i < data_set.size(); ++i) {
    DataFile& file = data_set.at(i);
    file.name = names.at(i).name;
    file.role = names.at(i).role;
    FileBytes bytes = platform::ReadFileBytes(file.name, daydata::kDataFileSizeLimit);
    file.read = bytes.outcome;
    if (bytes.outcome != ReadOutcome::kMissing && !bytes.name.empty()) file.name = std::move(bytes.name);
    // Only a file that was read is checked; for other outcomes the report stays as constructed,
    // and `read` tells why.
    if (bytes.outcome == ReadOutcome::kRead) file.report = FindTraps(bytes.bytes, file.role, encoding);
  }
  return data_set;
}

std::string FormatChange(std::string_view file, const Change& change, bool colour) {
  return cli::Render(file, change.position.line, change.position.column, Severity::kFixed, change.description, colour);
}

std::string FormatFinding(std::string_view file, const Finding& finding, bool colour) {
  return cli::Render(file, finding.position.line, finding.position.column, finding.severity, finding.message, colour);
}

std::string FormatSummary(const Summary& summary) {
  std::string out = "yestral-check: ";
  if (summary.warnings == 0) {
    out += "no warnings in " + Counted(summary.files, "file", "files");
  } else {
    out += Counted(summary.warnings, "warning", "warnings") + " in " + std::to_string(summary.files_with_warnings) +
           " of " + Counted(summary.files, "file", "files");
  }
  if (summary.notes > 0) out += ", " + Counted(summary.notes, "note", "notes");
  // Added after either branch, so "no warnings" covers only what could be checked.
  if (summary.unread > 0) out += "; " + Counted(summary.unread, "file", "files") + " could not be checked";
  return out + "\n";
}

std::optional<platform::LocalDate> ParseDate(std::string_view text) {
  std::optional<int> year;
  if (text.size() == 10) {
    if (text[4] != '-') return std::nullopt;
    year = ReadNumber(text.substr(0, 4), 4);
    if (!year) return std::nullopt;
    // Drops "2024-" from "2024-02-29", leaving "02-29" for the same checks as a date given without
    // a year.
    text.remove_prefix(5);
  }
  if (text.size() != 5 || text[2] != '-') return std::nullopt;
  const std::optional<int> month = ReadNumber(text.substr(0, 2), 2);
  const std::optional<int> day = ReadNumber(text.substr(3, 2), 2);
  if (!month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  int days = DaysInMonth(*month);
  // Only a given year can shorten February: 2023-02-29 is refused, while a date without a year
  // keeps the limit from DaysInMonth.
  if (*month == 2 && year && !IsLeapYear(*year)) days = 28;
  if (*day > days) return std::nullopt;
  // Year 0 stands for no year given.
  return platform::LocalDate{.month = *month, .day = *day, .year = year.value_or(0)};
}

}  // namespace yestral::check
