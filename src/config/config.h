// The configuration: finding yestral.cfg, reading its two values with their
// limits, and the one rule for what may be the bulletin. Every program asks
// here; none reads the file or decides about the bulletin itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace yestral::config {

inline constexpr std::string_view kConfigurationName = "yestral.cfg";
inline constexpr std::size_t kPrefixLimit = 23;
inline constexpr std::size_t kBulletinNameLimit = 31;

struct Configuration {
  std::string path;     // data prefix, line 1, at most kPrefixLimit bytes
  std::string outfile;  // bulletin file name, line 2, at most kBulletinNameLimit bytes
};

// Reads the two values from the start of `input`, verbatim (nothing trimmed).
// Each read stops at a line feed, the end, or its limit; a read stopped by the
// limit leaves the next byte, even a line feed, to the next read.
Configuration ReadConfiguration(platform::InputStream& input);

// The outcome of looking for the configuration file as a run does.
struct ConfigurationSearch {
  std::optional<std::string> place;            // where it was found
  std::optional<Configuration> configuration;  // its values, when it could be opened and read
  // One line for each candidate passed over, for the caller to tell the
  // user: "passing over yestral.cfg in the current directory: ...".
  std::vector<std::string> passed_over;
};

// Looks for kConfigurationName in the current directory, then along PATH, and
// reads its values through `input`, which is closed again afterwards. A
// candidate that anyone else could have put there (in the current directory,
// or through a relative PATH entry) counts only when it belongs to the user
// or to root; each one passed over is named in `passed_over`. A read error
// counts as a file that could not be opened.
ConfigurationSearch FindConfiguration(platform::InputStream& input);

}  // namespace yestral::config
