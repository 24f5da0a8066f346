// Checking yestral.cfg as the run reads it: the findings come from the
// configuration's one reading, which says where each value began and why
// its read stopped, and the bulletin is asked of the one rule for it.
#include "check.h"
#include "cli/command_line.h"
#include "config/config.h"

namespace yestral::check {
namespace {

Position At(const config::ValueRead& read, std::size_t into = 0) {
  return {.line = read.line, .column = read.column + into};
}

const std::string kEndsNotWritten = "ends with \"Bulletin File Not Written\"";

}  // namespace

// Columns count the bytes as the run reads them, carriage returns left out.
std::vector<Finding> CheckConfigurationFile(std::string_view raw, const std::optional<std::string>& place,
                                            const std::optional<std::string>& base) {
  daydata::DosTextStream input;
  input.OpenBytes(raw);
  const config::Configuration read = config::ReadConfiguration(input);
  const config::ValueRead& prefix = read.path_read;
  const config::ValueRead& name = read.outfile_read;
  std::vector<Finding> findings;
  const auto add = [&](Position position, std::string message) {
    findings.push_back({.position = position, .message = std::move(message), .severity = Severity::kWarning});
  };
  const std::string limit_of_prefix = std::to_string(config::kPrefixLimit);
  const std::string most_of_prefix = std::to_string(config::kPrefixMost);
  // The last byte of a prefix that filled its limit.
  const Position prefix_end = At(prefix, config::kPrefixLimit - 1);
  bool name_explained = false;  // an empty name is told by the prefix's finding
  if (prefix.stop == config::ReadStop::kLimit && read.outfile.empty() && name.stop == config::ReadStop::kLineFeed) {
    add(prefix_end, "the data prefix fills all " + limit_of_prefix +
                        " bytes the run reads, so the line feed after it is left to end the bulletin name,"
                        " which is then empty: no bulletin is written; the prefix can have at most " +
                        most_of_prefix + " bytes");
    name_explained = true;
  } else if (prefix.stop == config::ReadStop::kLimit && read.outfile.empty()) {
    add(prefix_end, "the data prefix fills all " + limit_of_prefix +
                        " bytes the run reads and the file ends after them, so the bulletin name is empty: no"
                        " bulletin is written; the prefix can have at most " +
                        most_of_prefix + " bytes");
    name_explained = true;
  } else if (prefix.stop == config::ReadStop::kLimit) {
    add(At(name), "the data prefix is " + std::to_string(prefix.rest_of_line) +
                      " bytes long, but the run reads only " + limit_of_prefix +
                      "; it takes the rest of this line, from here, as the bulletin name");
  }
  if (name.stop == config::ReadStop::kLimit && name.rest_of_line > config::kBulletinNameLimit) {
    add(At(name, config::kBulletinNameLimit),
        "the bulletin name is " + std::to_string(name.rest_of_line) + " bytes long, but the run reads only " +
            std::to_string(config::kBulletinNameLimit) + "; the bulletin is written to " + cli::Quoted(read.outfile));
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
    add(At(name), "the bulletin " + cli::Quoted(read.outfile) + " is refused: " +
                      std::string(config::RefusalReason(*refusal)) + "; the run " + kEndsNotWritten);
  }
  if (read.third_line && !read.third_line->empty() && read.ahead == 0) {
    add(At(read.third_line_read),
        "line 3 is " + cli::Quoted(*read.third_line) + ", but the run takes only \"" +
            std::string(config::kAheadWord) + " N\" there, with N from 1 to " + std::to_string(config::kAheadMost) +
            ", for a \"Coming up\" section of the next N days' birthdays; it makes none and reads the line no"
            " further");
  }
  return findings;
}

}  // namespace yestral::check
