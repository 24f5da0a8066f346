// Finding the configuration file, and the one reading and writing of its
// lines.
#include <algorithm>
#include <span>
#include <utility>

#include "config.h"

namespace yestral::config {

namespace {

// The bytes of the file as read, taken in order, with the position reached.
class ConfigurationReader {
 public:
  explicit ConfigurationReader(daydata::DosTextStream& input) : input_(input) {}

  // One value: bytes until a line feed (taken, not kept), the end, or
  // `limit` kept bytes, whose next byte stays unread.
  ValueRead Read(std::string& out, std::size_t limit) {
    out.clear();
    ValueRead read{.begin = offset_, .line = line_, .column = column_, .stop = ReadStop::kEnd, .rest_of_line = 0};
    while (true) {
      if (out.size() == limit) {
        read.stop = ReadStop::kLimit;
        break;
      }
      const std::span<const char> bytes = input_.Look();
      if (bytes.empty()) break;
      const auto take = static_cast<std::ptrdiff_t>(std::min(limit - out.size(), bytes.size()));
      const auto line_feed = std::find(bytes.begin(), bytes.begin() + take, '\n');
      out.append(bytes.begin(), line_feed);
      if (line_feed != bytes.begin() + take) {
        Take(static_cast<std::size_t>(line_feed - bytes.begin()) + 1, true);
        read.stop = ReadStop::kLineFeed;
        break;
      }
      Take(static_cast<std::size_t>(take), false);
    }
    read.rest_of_line = out.size();
    return read;
  }

  // Passes over the rest of the line and its line feed; the bytes before
  // it, and whether the file ended first.
  struct Skipped {
    std::size_t bytes = 0;
    bool at_end = false;
  };
  Skipped SkipLine() {
    Skipped skipped;
    while (true) {
      const std::span<const char> bytes = input_.Look();
      if (bytes.empty()) {
        skipped.at_end = true;
        return skipped;
      }
      const auto line_feed = std::find(bytes.begin(), bytes.end(), '\n');
      const auto before = static_cast<std::size_t>(line_feed - bytes.begin());
      skipped.bytes += before;
      if (line_feed != bytes.end()) {
        Take(before + 1, true);
        return skipped;
      }
      Take(before, false);
    }
  }

  [[nodiscard]] std::size_t LineFeedsTaken() const { return line_ - 1; }

 private:
  // Takes `count` bytes, the last a line feed when `ends_line`.
  void Take(std::size_t count, bool ends_line) {
    input_.Consume(count);
    offset_ += count;
    if (ends_line) {
      ++line_;
      column_ = 1;
    } else {
      column_ += count;
    }
  }

  daydata::DosTextStream& input_;
  std::size_t offset_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 1;
};

}  // namespace

Configuration ReadConfiguration(daydata::DosTextStream& input) {
  ConfigurationReader reader(input);
  Configuration configuration;
  configuration.path_read = reader.Read(configuration.path, kPrefixLimit);
  configuration.outfile_read = reader.Read(configuration.outfile, kBulletinNameLimit);
  // The third line begins after the file's second line feed, wherever the
  // two reads stopped.
  bool more = true;
  for (bool first_skip = true; more && reader.LineFeedsTaken() < 2; first_skip = false) {
    const ConfigurationReader::Skipped skipped = reader.SkipLine();
    more = !skipped.at_end;
    // A bulletin name cut at its limit goes on to the end of its line.
    if (first_skip && configuration.outfile_read.stop == ReadStop::kLimit) {
      configuration.outfile_read.rest_of_line += skipped.bytes;
    }
  }
  // A prefix cut at its limit goes on in the bulletin name, which begins on
  // the same line.
  if (configuration.path_read.stop == ReadStop::kLimit) {
    configuration.path_read.rest_of_line += configuration.outfile_read.rest_of_line;
  }
  if (more) {
    std::string third;
    configuration.third_line_read = reader.Read(third, kThirdLineLimit);
    configuration.ahead = AheadDays(third).value_or(0);
    configuration.third_line = std::move(third);
  }
  return configuration;
}

std::optional<int> AheadDays(std::string_view line) {
  if (!line.starts_with(kAheadWord)) return std::nullopt;
  line.remove_prefix(kAheadWord.size());
  if (!line.starts_with(' ')) return std::nullopt;
  line.remove_prefix(1);
  if (line.empty() || line.size() > 2 || line.front() == '0') return std::nullopt;
  int days = 0;
  for (const char digit : line) {
    if (digit < '0' || digit > '9') return std::nullopt;
    days = days * 10 + (digit - '0');
  }
  if (days > kAheadMost) return std::nullopt;
  return days;
}

bool CanStandInTheFile(std::string_view name) { return name.find_first_of("\n\r\x1a") == std::string_view::npos; }

std::optional<std::string> ConfigurationText(std::string_view path, std::string_view outfile, int ahead) {
  if (path.size() > kPrefixMost || outfile.size() > kBulletinNameLimit || !CanStandInTheFile(path) ||
      !CanStandInTheFile(outfile) || ahead < 0 || ahead > kAheadMost) {
    return std::nullopt;
  }
  std::string text = std::string(path) + "\n" + std::string(outfile) + "\n";
  if (ahead > 0) text += std::string(kAheadWord) + " " + std::to_string(ahead) + "\n";
  return text;
}

namespace {

// Why a candidate is passed over, in the tools' words.
std::string PassedOverReason(const platform::PassedOver& passed) {
  const std::string who = "user " + std::to_string(passed.owner);
  std::string why;
  switch (passed.why) {
    case platform::PassedOver::Why::kOwner:
      why = "it belongs to " + who + ", neither to you nor to root";
      break;
    case platform::PassedOver::Why::kLinkOwner:
      why = "it is a symbolic link that belongs to " + who + ", neither to you nor to root";
      break;
    case platform::PassedOver::Why::kTargetOwner:
      why = "it links to a file that belongs to " + who + ", neither to you nor to root";
      break;
    case platform::PassedOver::Why::kDirectoryOwner:
      why = "its directory belongs to " + who + ", neither to you nor to root";
      break;
    case platform::PassedOver::Why::kDirectoryWritable:
      why = "its directory can be written by users other than you and root";
      break;
  }
  return why;
}

std::string PassedOverLine(const platform::PassedOver& passed) {
  return "passing over " + passed.place + (passed.in_current_directory ? " in the current directory" : "") + ": " +
         PassedOverReason(passed);
}

// The search, with the file it found still open. A tool looks in the home
// directory last; one named by a relative HOME is not looked in, and the
// user is told why.
std::pair<ConfigurationSearch, platform::RawFilePtr> Search(Seeker seeker) {
  const bool tool = seeker == Seeker::kTool;
  std::optional<std::string> home = tool ? platform::HomeDirectory() : std::nullopt;
  platform::SearchResult found = platform::OpenOnSearchPath(kConfigurationName, home);
  ConfigurationSearch search{
      .place = std::move(found.place), .configuration = {}, .failure = std::move(found.failure), .passed_over = {},
      .bytes = {}, .base = {}};
  for (const platform::PassedOver& passed : found.passed_over) search.passed_over.push_back(PassedOverLine(passed));
  if (found.at_home) search.base = std::move(home);
  if (tool && !search.place) {
    if (const std::optional<platform::IgnoredHome> ignored = platform::HomeNotTaken()) {
      search.passed_over.push_back("passing over the home directory: " + ignored->variable + " is \"" +
                                   ignored->value + "\", which is not an absolute name");
    }
  }
  return {std::move(search), std::move(found.file)};
}

void ReadValues(ConfigurationSearch& search, daydata::DosTextStream& input) {
  Configuration configuration = ReadConfiguration(input);
  if (input.ReadFailed()) {
    search.failure = "a read from it failed";
  } else {
    search.configuration = std::move(configuration);
  }
  input.Close();
}

// A tool's configuration at home holds names relative to the home directory.
void MakeValuesAbsolute(ConfigurationSearch& search) {
  if (!search.configuration || !search.base) return;
  std::string& path = search.configuration->path;
  std::string& outfile = search.configuration->outfile;
  path = FromBase(path, search.base);
  // An empty name stays empty: it names no bulletin anywhere.
  if (!outfile.empty()) outfile = FromBase(outfile, search.base);
}

bool IsAbsolute(std::string_view name) { return name.starts_with('/') || name.starts_with('\\'); }

}  // namespace

std::string FromBase(const std::string& name, const std::optional<std::string>& base) {
  if (!base || IsAbsolute(name)) return name;
  return (base->ends_with('/') ? *base : *base + "/") + name;
}

ConfigurationSearch FindConfiguration(daydata::DosTextStream& input, Seeker seeker) {
  auto [search, file] = Search(seeker);
  // What was checked is what is read: the file the search opened.
  if (search.place && input.Open(std::move(file))) ReadValues(search, input);
  MakeValuesAbsolute(search);
  return search;
}

std::optional<std::string> WhyNoConfiguration(const ConfigurationSearch& search) {
  if (!search.place) return std::string(kConfigurationName) + " is neither in the current directory nor along PATH";
  // With a failure text the message ends in a colon and that text; without one it stops after the
  // file's place.
  if (!search.configuration) {
    return "cannot read the configuration file " + *search.place +
           (search.failure.empty() ? std::string() : ": " + search.failure);
  }
  return std::nullopt;
}

std::optional<std::string> ConfigurationUsedLine(const ConfigurationSearch& search) {
  // A find along PATH is the run's own as well, and is named in every
  // message that names its files.
  if (!search.place || !search.configuration || !search.base) return std::nullopt;
  return "using the configuration " + *search.place + " (names relative to " + *search.base + ")";
}

ConfigurationSearch FindConfigurationWithBytes(Seeker seeker) {
  auto [search, file] = Search(seeker);
  if (!search.place || !file) return search;
  platform::FileBytes bytes = platform::ReadFileBytes(std::move(file), kConfigurationBytesLimit, *search.place);
  if (bytes.outcome == platform::ReadOutcome::kTooLarge) {
    search.failure = "it is larger than a configuration can be";
    return search;
  }
  if (bytes.outcome != platform::ReadOutcome::kRead) {
    search.failure = bytes.failure.empty() ? std::string("a read from it failed") : bytes.failure;
    return search;
  }
  search.bytes = std::move(bytes.bytes);
  daydata::DosTextStream input;
  input.OpenBytes(*search.bytes);
  ReadValues(search, input);
  MakeValuesAbsolute(search);
  return search;
}

std::optional<std::string> OwnerObjection(const std::string& name) {
  const std::optional<platform::PassedOver> objection = platform::OwnerObjection(name);
  if (!objection) return std::nullopt;
  return PassedOverReason(*objection);
}

}  // namespace yestral::config
