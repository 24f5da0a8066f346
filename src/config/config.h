// The configuration: finding yestral.cfg, the one reading of its lines with
// their limits, its writer, and the one rule for what may be the bulletin.
// The run, the configuration check and yestral-setup all come here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daydata/dos_text.h"
#include "platform/platform.h"

namespace yestral::config {

inline constexpr std::string_view kConfigurationName = "yestral.cfg";

// --- The limits ------------------------------------------------------------------

// The bytes each read takes at most.
inline constexpr std::size_t kPrefixLimit = 23;
inline constexpr std::size_t kBulletinNameLimit = 31;
// A first line of exactly kPrefixLimit bytes leaves its line feed to the
// second read, which then ends at once with an empty bulletin name: a
// prefix that is to be read back whole has one byte less.
inline constexpr std::size_t kPrefixMost = kPrefixLimit - 1;
// The look-ahead line, "ahead N": the word, and the days N may give.
inline constexpr std::string_view kAheadWord = "ahead";
inline constexpr int kAheadMost = 31;
// The bytes of the third line that are read; "ahead 31" needs 8.
inline constexpr std::size_t kThirdLineLimit = 64;

// --- The reading -----------------------------------------------------------------
//
// yestral.cfg is DOS text: the first line is the data prefix, the second the
// bulletin's name. Each value is one read that stops at a line feed (taken,
// not kept), at the end of the file, or once it holds its limit; a read
// stopped by the limit leaves the next byte, even a line feed, to the next
// read, so a long first line spills into the bulletin name. The third line
// of the file, counted by its line feeds, may turn the look-ahead on with
// "ahead N"; every other line is never looked at.

// Why a read stopped.
enum class ReadStop { kLineFeed, kEnd, kLimit };

// Where a read began, and how it ended. Offsets and columns count the bytes
// as read: carriage returns dropped, nothing after a Ctrl-Z.
struct ValueRead {
  std::size_t begin = 0;  // offset of its first byte
  std::size_t line = 1;   // line and column of that byte
  std::size_t column = 1;
  ReadStop stop = ReadStop::kEnd;
  std::size_t rest_of_line = 0;  // bytes from `begin` to the end of its line
};

struct Configuration {
  std::string path;     // data prefix, line 1, at most kPrefixLimit bytes
  std::string outfile;  // bulletin file name, at most kBulletinNameLimit bytes
  ValueRead path_read;
  ValueRead outfile_read;
  // The file's third line as read (at most kThirdLineLimit bytes), when the
  // file has a line feed after its second line.
  std::optional<std::string> third_line;
  ValueRead third_line_read;
  // The days ahead that the third line asks for; 0 when it does not.
  int ahead = 0;
};

// Reads the values from the start of `input`, verbatim (nothing trimmed),
// with where each read began and why it stopped.
Configuration ReadConfiguration(daydata::DosTextStream& input);

// The days that `line` asks to look ahead: "ahead N" with N from 1 to
// kAheadMost, written without a leading zero; nothing for any other line.
std::optional<int> AheadDays(std::string_view line);

// The bytes of a configuration file that reads back as `path`, `outfile`
// and `ahead` (no third line for 0); nothing when it cannot: a value over
// its limit (the prefix over kPrefixMost), one holding a line feed, a
// carriage return or a Ctrl-Z, or `ahead` out of range.
std::optional<std::string> ConfigurationText(std::string_view path, std::string_view outfile, int ahead = 0);
// Whether `name` can stand as a value of the file: no line feed, carriage
// return or Ctrl-Z.
bool CanStandInTheFile(std::string_view name);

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
  // For a tool's configuration found in the home directory: that directory,
  // from which its relative names are read (the values above are made
  // absolute against it).
  std::optional<std::string> base;
};

// Who looks: yestral itself keeps to the current directory and PATH; the
// tools then try ~/yestral.cfg too, as the daily run started at home finds
// it.
enum class Seeker { kRun, kTool };

// A configuration is two short lines; the whole of one larger than this is
// not read.
inline constexpr std::size_t kConfigurationBytesLimit = std::size_t{1} << 20;

// Looks for kConfigurationName in the current directory, then along PATH, and
// reads its values through `input`, which is closed again afterwards. A
// candidate that anyone else could have put there (in the current directory,
// or through a relative PATH entry) counts only when it belongs to the user
// or to root; each one passed over is named in `passed_over`. A read error
// counts as a file that could not be opened.
// A tool that finds none there takes the home directory's, in any letter
// case, under the same owner rule and only from a home directory that is an
// absolute name, is the user's or root's and that no one else may write to;
// a relative HOME is named in `passed_over` as not looked in.
ConfigurationSearch FindConfiguration(daydata::DosTextStream& input, Seeker seeker = Seeker::kRun);
// The same, keeping the file's bytes too (at most kConfigurationBytesLimit;
// a larger file counts as one that cannot be read).
ConfigurationSearch FindConfigurationWithBytes(Seeker seeker = Seeker::kRun);
// The line a tool tells the user when the configuration it uses is the home
// directory's, which the run started there would find but not the run
// started here: "using the configuration /home/ann/yestral.cfg (names
// relative to /home/ann)"; nothing for any other.
std::optional<std::string> ConfigurationUsedLine(const ConfigurationSearch& search);
// `name` as read from `base`: unchanged when absolute or when there is no
// base.
std::string FromBase(const std::string& name, const std::optional<std::string>& base);
// Why the search gave no configuration, in the tools' words ("yestral.cfg is
// neither ... nor in the home directory", "cannot read the configuration file ...: ..."); nothing when
// it gave one.
std::optional<std::string> WhyNoConfiguration(const ConfigurationSearch& search);

// --- A configuration at a known place, and editing one line of it -----------
//
// yestral-setup reads the configurations it wrote where it wrote them, and
// changes one value of an existing one as git's config --set does: the
// line is found by the same line feeds the reading counts, and the result
// must read back with the new value and every other value as before.

struct ConfigurationOnDisk {
  std::string place;  // the entry as on disk: YESTRAL.CFG for yestral.cfg
  std::string bytes;  // as on disk
  Configuration configuration;
};

// Reads `name` whole (at most kConfigurationBytesLimit bytes), in another
// letter case where there is no exact entry, as the run opens it. Nothing
// when it is missing or cannot be read; then `failure` says why, in the
// system's words where it gave them (empty for a missing file).
std::optional<ConfigurationOnDisk> ReadConfigurationAt(const std::string& name, std::string* failure = nullptr);
// Why the tools pass over the configuration at `name` for whose it is, in
// their words ("it belongs to user 2002, neither to you nor to root");
// nothing when they take it.
std::optional<std::string> OwnerObjection(const std::string& name);
// The configuration of the home directory `home`: the one a run started
// there finds first, and the one a tool takes when it finds none in the
// current directory or along PATH.
std::optional<ConfigurationOnDisk> ReadHomeConfiguration(const std::string& home, std::string* failure = nullptr);

// The lines of the file that hold its values.
enum class ConfigurationLine { kPrefix = 1, kBulletin = 2, kAhead = 3 };

// The look-ahead line for `ahead` days, "ahead 7"; empty for 0.
std::string AheadLine(int ahead);

// `bytes` with line `line` holding `value` and every other byte as it was.
// The line keeps its line end; a line added ends as daydata's rule ends
// the records added to a file (LineEndOf). An empty look-ahead line is removed when nothing follows it. Nothing
// when the result would not read back with `value` there and the other
// values as before: a value over its limit or holding a line end, a Ctrl-Z
// before the line, a first line that spills into the second.
std::optional<std::string> WithLine(std::string_view bytes, ConfigurationLine line, std::string_view value);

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
// The bulletin and the run's inputs (InputNames), each looked at once, so
// that a run that also refuses the inputs at the bulletin's open looks at
// each name once.
struct RunFiles {
  platform::NameReach bulletin;
  std::vector<platform::NameReach> inputs;
  // The identities of the inputs that exist now.
  [[nodiscard]] std::vector<platform::FileIdentity> InputIdentities() const;
};
RunFiles LookAtRunFiles(const std::string& outfile, const std::string& prefix,
                        const std::optional<std::string>& configuration);
// RefuseBulletin for files already looked at.
std::optional<BulletinRefusal> RefuseBulletin(const std::string& outfile, const RunFiles& files);

// The refusal in a few words, for a message: "its directory does not exist".
std::string_view RefusalReason(BulletinRefusal refusal);

}  // namespace yestral::config
