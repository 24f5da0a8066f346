// The data set: the thirteen data files under one prefix, found the way
// every tool finds them, read for replacing under the writers' lock, their
// new bytes staged and put in place all together, or taken back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/finding.h"
#include "config/config.h"
#include "daydata/daydata.h"
#include "platform/platform.h"

namespace yestral::dataset {

// What the data set has to say, as messages of the one renderer's parts (a
// file's name a name, bytes quoted), for the tool to show in its own voice:
// its name in front, its exit status.
class Reporter {
 public:
  Reporter() = default;
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;
  virtual ~Reporter() = default;
  // Told at once, and the work goes on: a configuration passed over or
  // used, a wait for another writer.
  virtual void Note(const cli::Message& line) = 0;
  // What stops the work, or keeps a file from it.
  virtual void Trouble(const cli::Message& line) = 0;
};

// How a tool asks for its data set.
struct FindOptions {
  std::string into;         // --into's directory; empty: the configuration's
  bool with_bytes = false;  // keep yestral.cfg's bytes, for its check
  // The tool's other way to name its data files, told when no configuration
  // is found anywhere.
  std::string_view otherwise = "name the data directory with --into DIR";
};

class DataSet {
 public:
  DataSet(std::string prefix, std::optional<config::ConfigurationSearch> search);

  // Put in front of the base names: "/home/ann/yestral/", "" or "data/".
  [[nodiscard]] const std::string& prefix() const { return prefix_; }
  // Where yestral.cfg was found; nothing with --into.
  [[nodiscard]] const std::optional<std::string>& configuration() const { return configuration_; }
  // The search that found it, with its bytes when they were asked for.
  [[nodiscard]] const std::optional<config::ConfigurationSearch>& search() const { return search_; }
  // The twelve day files from January, then wit.wit, with their roles.
  [[nodiscard]] const daydata::DataFileNames& files() const { return files_; }
  [[nodiscard]] std::vector<std::string> Names() const;

 private:
  std::string prefix_;
  std::optional<std::string> configuration_;
  std::optional<config::ConfigurationSearch> search_;
  daydata::DataFileNames files_;
};

// The data set in --into's directory, or that of the configuration found as
// yestral finds it (the current directory, PATH), then in the home
// directory. Nothing once the reporter was told why.
std::optional<DataSet> Find(const FindOptions& options, Reporter& reporter);

// --- Replacing -------------------------------------------------------------------

// The writers' lock of the directories of `names`, held from the first read
// of a file to be replaced to the last rename; a wait is told as a note.
// Nothing once the reporter was told why.
std::optional<platform::WriterLock> Lock(const std::vector<std::string>& names, Reporter& reporter);

// Reads a data file as a tool that may replace it must: whole, up to the
// format's limit, with what replacing it needs to know.
platform::FileBytes ReadForReplacing(const std::string& name);

// Why a data file could not be read, in the tools' one wording: "cannot open
// NAME: REASON", "cannot read NAME: REASON", "NAME: too large to WHAT", or a
// link of another user not written through. `name` is the name as asked.
cli::Message WhyUnread(const std::string& name, const platform::FileBytes& bytes, std::string_view too_large_to);

// Whether each of `names` can be opened for replacing, before any of them is
// replaced; nothing is read. Each that cannot is told as trouble.
bool AllCanBeReplaced(const std::vector<std::string>& names, std::string_view too_large_to, Reporter& reporter);

// What replacing one data file came to.
struct ReplacedFile {
  bool written = false;
  std::string reason;                 // when not written: the system's reason
  std::vector<std::string> not_kept;  // what of the original the new file could not keep
};
// Puts `bytes` in place of the data file read as `original` (with
// ReadForReplacing) at once, keeping its mode, owner, ACL and extended
// attributes where it can; refused when the file changed since it was read.
// When not written, the file is as it was. For a tool that mends file by
// file, so that a failure leaves those before it mended.
ReplacedFile Replace(const platform::FileBytes& original, std::string_view bytes);

// The new bytes of several files, staged beside them and put in place all
// together at the end; until then every file is as it was.
class Staging {
 public:
  Staging() = default;
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging();

  // Stages `bytes` in place of the file `name`, read as `original` (with
  // ReadForReplacing): its index among the staged files, or nothing with
  // the system's reason. `not_kept` is what of the original the new file
  // cannot keep.
  std::optional<std::size_t> Stage(std::string name, const platform::FileBytes& original, std::string_view bytes,
                                   std::vector<std::string>& not_kept, std::string& reason);
  // Puts the staged files in place, in the order staged: how many were
  // written. Where a rename fails, the reporter is told which file and
  // which were written before it, and the rest are removed.
  std::size_t CommitAll(Reporter& reporter);
  // Removes every staged file; the files stay as they were.
  void DiscardAll();
  [[nodiscard]] std::size_t size() const { return staged_.size(); }

 private:
  std::vector<std::pair<std::string, platform::StagedFile>> staged_;  // by the names the tool reads
};

// What a tool created or replaced, so that a failure can take it all back,
// the last first, and a second try starts where the first one did.
class Journal {
 public:
  void Created(std::string name, bool directory);
  void Replaced(std::string name, std::string old_bytes);
  // Undoes everything; false when something stays.
  bool TakeBack();

 private:
  struct Entry {
    std::string name;
    bool directory = false;
    std::optional<std::string> old_bytes;  // for a file replaced: what it held
  };
  std::vector<Entry> entries_;
};

}  // namespace yestral::dataset
