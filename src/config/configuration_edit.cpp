// A configuration read at a place given, and one of its lines changed with
// every other byte kept.
#include <algorithm>
#include <vector>

#include "config.h"
#include "daydata/file_scan.h"

namespace yestral::config {
namespace {

// One line of the file as on disk: its bytes without the line end, and the
// line end ("\r\n", "\n", or none for a last line without one).
struct Line {
  std::string text;
  std::string end;
};

// The file's lines, split at its line feeds as the reading counts them; a
// file that ends in a line feed has an empty last line without a line end.
std::vector<Line> LinesOf(std::string_view bytes) {
  std::vector<Line> lines;
  for (std::size_t at = 0;;) {
    const std::size_t feed = bytes.find('\n', at);
    if (feed == std::string_view::npos) {
      lines.push_back({std::string(bytes.substr(at)), {}});
      return lines;
    }
    const std::size_t text_end = feed > at && bytes[feed - 1] == '\r' ? feed - 1 : feed;
    lines.push_back({std::string(bytes.substr(at, text_end - at)), std::string(bytes.substr(text_end, feed + 1 - text_end))});
    at = feed + 1;
  }
}

Configuration Read(std::string_view bytes) {
  daydata::DosTextStream input;
  input.OpenBytes(bytes);
  Configuration configuration = ReadConfiguration(input);
  input.Close();
  return configuration;
}

}  // namespace

std::optional<ConfigurationOnDisk> ReadConfigurationAt(const std::string& name, std::string* failure) {
  platform::FileBytes bytes = platform::ReadFileBytes(name, kConfigurationBytesLimit);
  if (bytes.outcome != platform::ReadOutcome::kRead) {
    if (failure != nullptr) {
      if (bytes.outcome == platform::ReadOutcome::kMissing) {
        failure->clear();
      } else if (bytes.outcome == platform::ReadOutcome::kTooLarge) {
        *failure = "it is larger than a configuration can be";
      } else {
        *failure = bytes.failure.empty() ? std::string("a read from it failed") : bytes.failure;
      }
    }
    return std::nullopt;
  }
  Configuration configuration = Read(bytes.bytes);
  return ConfigurationOnDisk{.place = std::move(bytes.name), .bytes = std::move(bytes.bytes),
                             .configuration = std::move(configuration)};
}

std::optional<ConfigurationOnDisk> ReadHomeConfiguration(const std::string& home, std::string* failure) {
  if (home.empty()) {
    if (failure != nullptr) failure->clear();
    return std::nullopt;
  }
  return ReadConfigurationAt((home.ends_with('/') ? home : home + "/") + std::string(kConfigurationName), failure);
}

std::string AheadLine(int ahead) {
  return ahead > 0 ? std::string(kAheadWord) + " " + std::to_string(ahead) : std::string();
}

std::optional<std::string> WithLine(std::string_view bytes, ConfigurationLine line, std::string_view value) {
  if (!CanStandInTheFile(value)) return std::nullopt;
  const auto index = static_cast<std::size_t>(line) - 1;
  std::vector<Line> lines = LinesOf(bytes);
  const bool removing = line == ConfigurationLine::kAhead && value.empty();
  if (removing && lines.size() <= index) return std::string(bytes);
  // Whether the line is there already, rather than an empty end of the file.
  const bool present =
      index < lines.size() && (!lines.at(index).text.empty() || !lines.at(index).end.empty());
  // The lines added end as the file's records would: daydata's one rule.
  const std::string added_end(daydata::LineEndOf(bytes).value_or("\n"));
  while (lines.size() <= index) {
    lines.back().end = added_end;
    lines.push_back({});
  }
  Line& changed = lines.at(index);
  changed.text = value;
  const bool last = index + 1 == lines.size() || (index + 2 == lines.size() && lines.back().text.empty());
  if (removing && last) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index), lines.end());
    if (lines.empty()) return std::string();
  } else if (!present && !value.empty()) {
    // A line added at the end ends as the others do.
    changed.end = added_end;
    lines.push_back({});
  }
  std::string text;
  for (const Line& each : lines) text += each.text + each.end;

  // What the reading takes from it: the new value, and the others as before.
  const Configuration before = Read(bytes);
  const Configuration after = Read(text);
  const bool prefix_kept = line == ConfigurationLine::kPrefix ? after.path == value && value.size() <= kPrefixMost
                                                              : after.path == before.path;
  const bool bulletin_kept = line == ConfigurationLine::kBulletin ? after.outfile == value : after.outfile == before.outfile;
  const bool ahead_kept =
      line == ConfigurationLine::kAhead ? after.ahead == AheadDays(value).value_or(0) && (removing || after.ahead > 0)
                                        : after.ahead == before.ahead;
  if (!prefix_kept || !bulletin_kept || !ahead_kept) return std::nullopt;
  return text;
}

}  // namespace yestral::config
