// Finding and reading the configuration file.
#include <utility>

#include "config.h"

namespace yestral::config {

// The order matters, since the second read goes on where the first stopped. A first line of 25
// bytes gives its first 23 to path and the other 2 to outfile; one of exactly 23 leaves its line
// feed, so outfile comes out empty and RefuseBulletin answers kNoName.
Configuration ReadConfiguration(platform::InputStream& input) {
  Configuration configuration;
  input.ReadBoundedLine(configuration.path, kPrefixLimit);
  input.ReadBoundedLine(configuration.outfile, kBulletinNameLimit);
  return configuration;
}

namespace {

// Why a candidate was passed over, in the tools' words.
std::string PassedOverLine(const platform::PassedOver& passed) {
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
  }
  return "passing over " + passed.place + (passed.in_current_directory ? " in the current directory" : "") + ": " +
         why;
}

// The search, with the file it found still open.
std::pair<ConfigurationSearch, platform::RawFilePtr> Search() {
  platform::SearchResult found = platform::OpenOnSearchPath(kConfigurationName);
  ConfigurationSearch search{
      .place = std::move(found.place), .configuration = {}, .failure = std::move(found.failure), .passed_over = {},
      .bytes = {}};
  // Only place and failure have been moved out of `found` so far; its list and its open file are
  // still intact here.
  for (const platform::PassedOver& passed : found.passed_over) search.passed_over.push_back(PassedOverLine(passed));
  return {std::move(search), std::move(found.file)};
}

// Needs `input` open at the start of the file. A failed read leaves the configuration unset, even
// if some bytes arrived, so WhyNoConfiguration reports it.
void ReadValues(ConfigurationSearch& search, platform::InputStream& input) {
  Configuration configuration = ReadConfiguration(input);
  if (input.ReadFailed()) {
    search.failure = "a read from it failed";
  } else {
    search.configuration = std::move(configuration);
  }
  input.Close();
}

}  // namespace

ConfigurationSearch FindConfiguration(platform::InputStream& input) {
  auto [search, file] = Search();
  // What was checked is what is read: the file the search opened.
  if (search.place && input.Open(std::move(file))) ReadValues(search, input);
  // When the file could not be opened, place is set but configuration is not, and failure keeps
  // what the search gave.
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

ConfigurationSearch FindConfigurationWithBytes() {
  auto [search, file] = Search();
  // A place without a file was found but not opened; its failure text came with the search.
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
  // The bytes are stored before they are parsed, so the values come from the very bytes handed
  // back, with no second read of the file that could differ.
  search.bytes = std::move(bytes.bytes);
  platform::InputStream input;
  input.OpenBytes(*search.bytes);
  ReadValues(search, input);
  return search;
}

}  // namespace yestral::config
