// Checking yestral.cfg as the run reads it: two values with their limits,
// and a bulletin that the one rule for the bulletin lets the run write.
#include <algorithm>

#include "check.h"
#include "cli/command_line.h"
#include "config/config.h"

namespace yestral::check {
namespace {

// Line and column of the `kept`-th byte the run reads (CRs are dropped), in
// the original bytes.
Position PositionOfKept(std::string_view raw, std::size_t kept) {
  Position position;
  for (std::size_t at = 0; at < raw.size(); ++at) {
    if (raw[at] != '\r') {
      if (kept == 0) break;
      --kept;
    }
    if (raw[at] == '\n') {
      ++position.line;
      position.column = 1;
    } else {
      ++position.column;
    }
  }
  return position;
}

}  // namespace

std::vector<Finding> CheckConfigurationFile(std::string_view raw, const std::optional<std::string>& place) {
  std::string read;  // the bytes as the run reads them
  std::ranges::copy_if(raw.substr(0, raw.find(platform::kCtrlZ)), std::back_inserter(read),
                       [](char byte) { return byte != '\r'; });
  std::vector<Finding> findings;
  const auto add = [&](std::size_t at, std::string message) {
    findings.push_back({.position = PositionOfKept(raw, at), .message = std::move(message), .severity = Severity::kWarning});
  };
  const std::string limit_of_prefix = std::to_string(config::kPrefixLimit);
  const std::size_t first_end = std::min(read.find('\n'), read.size());
  std::size_t name_begin = first_end + 1;  // where the bulletin name is read from
  if (first_end == config::kPrefixLimit && first_end < read.size()) {
    add(first_end - 1, "the data prefix fills all " + limit_of_prefix +
                           " bytes the run reads, so the line feed after it is left to end the bulletin name,"
                           " which is then empty: no bulletin is written; the prefix can have at most " +
                           std::to_string(config::kPrefixLimit - 1) + " bytes");
    name_begin = first_end;
  } else if (first_end > config::kPrefixLimit) {
    add(config::kPrefixLimit, "the data prefix is " + std::to_string(first_end) + " bytes long, but the run reads only " +
                               limit_of_prefix + "; it takes the rest of this line, from here, as the bulletin name");
    name_begin = config::kPrefixLimit;
  }
  name_begin = std::min(name_begin, read.size());
  const std::size_t name_end = std::min(read.find('\n', name_begin), read.size());
  const std::size_t name_length = name_end - name_begin;
  if (name_length > config::kBulletinNameLimit) {
    add(name_begin + config::kBulletinNameLimit,
        "the bulletin name is " + std::to_string(name_length) + " bytes long, but the run reads only " +
            std::to_string(config::kBulletinNameLimit) + "; the bulletin is written to " +
            cli::Quoted(read.substr(name_begin, config::kBulletinNameLimit)));
  }
  const std::string name = read.substr(name_begin, std::min(name_length, config::kBulletinNameLimit));
  if (name.empty()) {
    if (first_end != config::kPrefixLimit) {
      add(name_begin, "no bulletin name: the run cannot create its bulletin and ends with \"Bulletin File Not Written\"");
      // Without a line feed after the prefix there is no second line yet:
      // the name is missing where that line would begin.
      if (first_end == read.size()) {
        findings.back().position = {.line = PositionOfKept(raw, first_end).line + 1, .column = 1};
      }
    }
  } else if (const std::optional<config::BulletinRefusal> refusal =
                 config::RefuseBulletin(name, read.substr(0, std::min(first_end, config::kPrefixLimit)), place)) {
    add(name_begin, "the bulletin " + cli::Quoted(name) + " is refused: " + std::string(config::RefusalReason(*refusal)) +
                        "; the run ends with \"Bulletin File Not Written\"");
  }
  return findings;
}

}  // namespace yestral::check
