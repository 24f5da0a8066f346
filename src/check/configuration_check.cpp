// Checking yestral.cfg as the run reads it: the findings come from the
// configuration's one reading, which says where each value began and why
// its read stopped, and the bulletin is asked of the one rule for it.
#include <fmt/format.h>

#include <algorithm>

#include "check.h"
#include "cli/finding.h"
#include "config/config.h"
#include "daydata/file_scan.h"

namespace yestral::check {
namespace {

// A place as the run reads the file: carriage returns dropped.
Position At(const config::ValueRead& read, std::size_t into = 0) {
  return {.line = read.line, .column = read.column + into};
}

// Where the byte read at `read` stands in `raw`, counting its line's
// carriage returns as they are on disk.
Position OnDisk(std::string_view raw, Position read) {
  std::size_t at = 0;
  for (std::size_t line = 1; line < read.line && at < raw.size(); ++line) {
    const std::size_t feed = raw.find('\n', at);
    at = feed == std::string_view::npos ? raw.size() : feed + 1;
  }
  std::size_t column = 1;
  std::size_t counted = 1;
  for (; at < raw.size() && raw[at] != '\n'; ++at, ++column) {
    if (raw[at] == '\r') continue;
    if (counted == read.column) break;
    ++counted;
  }
  return {.line = read.line, .column = column + (read.column - std::min(counted, read.column))};
}

// The blanks that end `value`: spaces, tabs and UTF-8 no-break spaces.
std::size_t TrailingBlanks(std::string_view value) {
  std::size_t end = value.size();
  while (end > 0) {
    if (value[end - 1] == ' ' || value[end - 1] == '\t') {
      --end;
    } else if (const std::string_view no_break_space = daydata::NoBreakSpaceBytes(daydata::Encoding::kUtf8);
               value.substr(0, end).ends_with(no_break_space)) {
      end -= no_break_space.size();
    } else {
      break;
    }
  }
  return value.size() - end;
}

const std::string kEndsNotWritten = "ends with \"Bulletin File Not Written\"";

}  // namespace

// The values are read as the run reads them; the columns count the bytes on
// disk, carriage returns included.
std::vector<Finding> CheckConfigurationFile(std::string_view raw, const std::optional<std::string>& place,
                                            const std::optional<std::string>& base) {
  daydata::DosTextStream input;
  input.OpenBytes(raw);
  const config::Configuration read = config::ReadConfiguration(input);
  const config::ValueRead& prefix = read.path_read;
  const config::ValueRead& name = read.outfile_read;
  std::vector<Finding> findings;
  const auto add = [&](Position position, Message message) {
    findings.push_back({.position = position, .message = std::move(message), .severity = Severity::kWarning});
  };
  // The last byte of a prefix that filled its limit.
  const Position prefix_end = At(prefix, config::kPrefixLimit - 1);
  bool name_explained = false;  // an empty name is told by the prefix's finding
  if (prefix.stop == config::ReadStop::kLimit && read.outfile.empty() && name.stop == config::ReadStop::kLineFeed) {
    add(prefix_end, fmt::format("the data prefix fills all {} bytes the run reads, so the line feed after it is left"
                                " to end the bulletin name, which is then empty: no bulletin is written; the prefix"
                                " can have at most {} bytes",
                                config::kPrefixLimit, config::kPrefixMost));
    name_explained = true;
  } else if (prefix.stop == config::ReadStop::kLimit && read.outfile.empty()) {
    add(prefix_end, fmt::format("the data prefix fills all {} bytes the run reads and the file ends after them, so"
                                " the bulletin name is empty: no bulletin is written; the prefix can have at most {}"
                                " bytes",
                                config::kPrefixLimit, config::kPrefixMost));
    name_explained = true;
  } else if (prefix.stop == config::ReadStop::kLimit) {
    add(At(name), fmt::format("the data prefix is {} bytes long, but the run reads only {}; it takes the rest of this"
                              " line, from here, as the bulletin name",
                              prefix.rest_of_line, config::kPrefixLimit));
  }
  // A name of exactly the limit is still its whole line.
  const bool name_cut = name.stop == config::ReadStop::kLimit && name.rest_of_line > config::kBulletinNameLimit;
  if (name_cut) {
    add(At(name, config::kBulletinNameLimit),
        fmt::format("the bulletin name is {} bytes long, but the run reads only {}; the bulletin is written to ",
                    name.rest_of_line, config::kBulletinNameLimit) +
            cli::Bytes(read.outfile));
  }
  if (read.outfile.empty()) {
    if (!name_explained) {
      // Without a line feed after the prefix there is no second line yet:
      // the name is missing where that line would begin.
      const Position missing =
          prefix.stop == config::ReadStop::kEnd ? Position{.line = prefix.line + 1, .column = 1} : At(name);
      add(missing, "no bulletin name: the run cannot create its bulletin and " + kEndsNotWritten);
    }
  } else if (const std::optional<config::BulletinRefusal> refusal =
                 config::RefuseBulletin(config::FromBase(read.outfile, base), config::FromBase(read.path, base), place)) {
    add(At(name), "the bulletin " + cli::Bytes(read.outfile) + " is refused: " +
                      std::string(config::RefusalReason(*refusal)) + "; the run " + kEndsNotWritten);
  }
  if (read.third_line && !read.third_line->empty() && read.ahead == 0) {
    add(At(read.third_line_read),
        "line 3 is " + cli::Bytes(*read.third_line) +
            fmt::format(", but the run takes only \"{} N\" there, with N from 1 to {}, for a \"Coming up\" section of"
                        " the next N days' birthdays; it makes none and reads the line no further",
                        config::kAheadWord, config::kAheadMost));
  }
  // Bytes that no one sees, read as part of a value all the same.
  if (read.path.starts_with(daydata::kByteOrderMark)) {
    add(At(prefix), "a UTF-8 byte order mark (EF BB BF) begins line 1 and is read as part of the data prefix, " +
                        cli::Bytes(read.path) + ", so every data file the run opens has a name that begins with it");
  }
  if (name.column == 1 && read.outfile.starts_with(daydata::kByteOrderMark)) {
    add(At(name), "a UTF-8 byte order mark (EF BB BF) begins line 2 and is read as part of the bulletin name, " +
                      cli::Bytes(read.outfile) + ", so the bulletin is written to a file whose name begins with it");
  }
  if (const std::size_t blanks = TrailingBlanks(read.path); blanks > 0 && prefix.stop != config::ReadStop::kLimit) {
    add(At(prefix, read.path.size() - blanks),
        "the data prefix " + cli::Bytes(read.path) +
            " ends with blanks, which the run keeps: the names of its data files have them, as " +
            cli::Bytes(read.path + std::string(daydata::DayFileBaseName(1))));
  }
  if (const std::size_t blanks = TrailingBlanks(read.outfile); blanks > 0 && !name_cut) {
    add(At(name, read.outfile.size() - blanks),
        "the bulletin name " + cli::Bytes(read.outfile) +
            " ends with blanks, which the run keeps: the bulletin is written to a file whose name ends with them, not"
            " to " +
            cli::Bytes(read.outfile.substr(0, read.outfile.size() - blanks)));
  }
  for (Finding& finding : findings) finding.position = OnDisk(raw, finding.position);
  std::ranges::stable_sort(findings, {}, &Finding::position);
  return findings;
}

}  // namespace yestral::check
