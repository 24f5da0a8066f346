// Finding and reading the configuration file.
#include "config.h"

namespace yestral::config {

Configuration ReadConfiguration(platform::InputStream& input) {
  Configuration configuration;
  input.ReadBoundedLine(configuration.path, kPrefixLimit);
  input.ReadBoundedLine(configuration.outfile, kBulletinNameLimit);
  return configuration;
}

ConfigurationSearch FindConfiguration(platform::InputStream& input) {
  platform::SearchResult found = platform::FindOnSearchPath(kConfigurationName);
  ConfigurationSearch search{.place = std::move(found.place), .configuration = {}, .passed_over = {}};
  if (found.passed_over) {
    search.passed_over.push_back("passing over " + *found.passed_over +
                                 " in the current directory: it belongs to user " +
                                 std::to_string(found.passed_over_owner) + ", neither to you nor to root");
  }
  if (!search.place || !input.Open(*search.place)) return search;
  Configuration configuration = ReadConfiguration(input);
  if (!input.ReadFailed()) search.configuration = std::move(configuration);
  input.Close();
  return search;
}

}  // namespace yestral::config
