// The configuration: finding yestral.cfg, reading its two values with their
// limits, and the one rule for what may be the bulletin. Every program asks
// here; none reads the file or decides about the bulletin itself.
#pragma once

#include <optional>
#include <span>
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
  // Why the file found could not be read, in the system's words where it
  // gave them; empty when it was read, or when the system gave no reason.
  std::string failure;
  // One line for each candidate passed over, for the caller to tell the
  // user: "passing over yestral.cfg in the current directory: ...".
  std::vector<std::string> passed_over;
  // The file's bytes as they are on disk, when they were asked for: read
  // from the same open file as the values.
  std::optional<std::string> bytes;
};

// A configuration is two short lines; the whole of one larger than this is
// not read.
inline constexpr std::size_t kConfigurationBytesLimit = std::size_t{1} << 20;

// Looks for kConfigurationName in the current directory, then along PATH, and
// reads its values through `input`, which is closed again afterwards. A
// candidate that anyone else could have put there (in the current directory,
// or through a relative PATH entry) counts only when it belongs to the user
// or to root; each one passed over is named in `passed_over`. A read error
// counts as a file that could not be opened.
ConfigurationSearch FindConfiguration(platform::InputStream& input);
// The same, keeping the file's bytes too (at most kConfigurationBytesLimit;
// a larger file counts as one that cannot be read).
ConfigurationSearch FindConfigurationWithBytes();
// Why the search gave no configuration, in the tools' words ("yestral.cfg is
// neither ...", "cannot read the configuration file ...: ..."); nothing when
// it gave one.
std::optional<std::string> WhyNoConfiguration(const ConfigurationSearch& search);

// --- What may be the bulletin ------------------------------------------------------
//
// Every run empties the bulletin and writes it anew, and every later run
// reads its inputs by their names: a bulletin that takes an input's name,
// even one that is not there yet, would become that input.

enum class BulletinRefusal {
  kNoName,                // empty, or a name no file can have (a NUL byte)
  kNamesAnInput,          // the configuration, a day file or wit.wit, by any name that reaches it
  kNamesAConfiguration,   // named yestral.cfg: a later run would take it for its configuration
  kNoDirectory,           // its directory is missing
  kDirectoryNotWritable,  // no new file can be made in its directory
  kDirectory,             // it is a directory
  kReadOnly,              // it is read-only, or not the user's to write
  kNoFile,                // a FIFO, a socket or a disk device
};

// The names of the files a run reads: the configuration (when found) and
// the thirteen data files under `prefix`, whether they exist or not.
std::vector<std::string> InputNames(const std::string& prefix, const std::optional<std::string>& configuration);

// Why `outfile` may not be the bulletin of the configuration found at
// `configuration` with the data prefix `prefix`; nothing when it may. It
// may not carry the name of an input, existing or not, in any letter case,
// through any name that reaches the same directory or a link that leads to
// such a name, nor be the same file as one; and it must be a file the run
// can create or empty. The run, its preview, the configuration check and
// yestral-setup all ask this.
std::optional<BulletinRefusal> RefuseBulletin(const std::string& outfile, const std::string& prefix,
                                              const std::optional<std::string>& configuration);
// The same with `outfile` and the inputs already looked at
// (platform::ReachOfNames of InputNames), so that a run, which refuses the
// inputs again at the bulletin's open, looks at each name once.
std::optional<BulletinRefusal> RefuseBulletin(const std::string& outfile, const platform::NameReach& bulletin,
                                              std::span<const platform::NameReach> inputs);

// The refusal in a few words, for a message: "its directory does not exist".
std::string_view RefusalReason(BulletinRefusal refusal);

}  // namespace yestral::config
