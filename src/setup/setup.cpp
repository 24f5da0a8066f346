// Carrying out a setup: every check first, then the data files and the
// configurations, every write recorded so that a failure takes them all back;
// then the advice on running yestral daily.
#include <algorithm>
#include <array>

#include "bulletin/bulletin.h"
#include "cli/finding.h"
#include "dataset/dataset.h"
#include "daydata/daydata.h"
#include "platform/platform.h"
#include "setup/setup.h"

namespace yestral::setup {
namespace {

using daydata::kDataFileCount;
// A sample file larger than this is not one of ours.
constexpr std::size_t kSampleSizeLimit = std::size_t{4} * 1024 * 1024;
// A file that holds only the end word: a data file with no records yet.
constexpr std::string_view kEmptyDataFile = "z\n";
// An earlier bulletin is far below this; anything larger is no bulletin.
constexpr std::size_t kBulletinSizeLimit = std::size_t{16} * 1024 * 1024;
// A configuration is two short lines; one this large is kept as it is.
constexpr std::size_t kConfigurationSizeLimit = std::size_t{64} * 1024;

// The entry that yestral would open for `name`: the exact one, or one that
// differs only in letter case (YEST.JAN for yest.jan).
std::optional<std::string> ExistingEntry(const std::string& name) {
  if (platform::NameExists(name)) return name;
  platform::FileBytes found = platform::ReadFileBytes(name, 0);
  if (found.outcome == platform::ReadOutcome::kMissing || found.outcome == platform::ReadOutcome::kCannotOpen) {
    return std::nullopt;
  }
  return std::move(found.name);
}

std::string DirectoryOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string(".") : name.substr(0, slash == 0 ? 1 : slash);
}

std::string WithoutFinalSlash(const std::string& directory) {
  return directory.size() > 1 && directory.ends_with('/') ? directory.substr(0, directory.size() - 1) : directory;
}

// The directories to create so that `directory` exists, outermost first;
// nothing when an entry on the way is no directory, or the last directory
// there takes no new entries.
// The nearest of `directory` and its parents that is there.
std::string NearestExisting(const std::string& directory) {
  std::string name = WithoutFinalSlash(directory);
  while (!platform::NameExists(name)) {
    const std::string parent = DirectoryOf(name);
    if (parent == name) break;
    name = parent;
  }
  return name;
}

std::optional<std::vector<std::string>> DirectoriesToCreate(const std::string& directory) {
  std::vector<std::string> missing;
  std::string name = WithoutFinalSlash(directory);
  while (!platform::NameExists(name)) {
    missing.push_back(name);
    const std::string parent = DirectoryOf(name);
    if (parent == name) break;
    name = parent;
  }
  if (!platform::NameIsDirectory(name)) return std::nullopt;
  if (!missing.empty() && !platform::DirectoryTakesNewEntries(name)) return std::nullopt;
  std::ranges::reverse(missing);
  return missing;
}

// Whether `file` can be written where it is named: a new file in a directory
// that takes one (or will be created), or a replacement beside an old one.
bool CanWrite(const std::string& file, const std::vector<std::string>& directories_to_create) {
  if (!directories_to_create.empty()) return true;
  return platform::DirectoryTakesNewEntries(DirectoryOf(file)) &&
         (!platform::NameExists(file) || platform::CanCreateFile(file));
}

using dataset::Journal;

bool CreateDirectories(const std::vector<std::string>& directories, Journal& journal) {
  for (const std::string& directory : directories) {
    if (!platform::CreateDirectories(directory)) return false;
    journal.Created(directory, true);
  }
  return true;
}

// A configuration setup will write, with what it found there already.
struct ConfigurationTarget {
  ConfigurationFile configuration;
  std::vector<std::string> directories_to_create;
  std::optional<std::string> replaced;  // the entry there now (YESTRAL.CFG, say)
  std::string old_bytes;
  std::string text;  // what it will hold
};

std::string DataFiles(std::size_t count) { return cli::Counted(count, "data file", "data files"); }

// The data files already there, under the names yestral would open.
std::vector<std::string> PresentDataFiles(const Plan& plan) {
  std::vector<std::string> present;
  for (const daydata::DataFileName& file : daydata::DataFilesUnder(plan.data_directory)) {
    if (std::optional<std::string> entry = ExistingEntry(file.name)) present.push_back(*entry);
  }
  return present;
}

// The two places setup writes configurations to, whether or not it writes
// both this time.
std::array<std::string, 2> ConfigurationPlaces(const Plan& plan) {
  const std::string home_slash = plan.home == "/" ? plan.home : plan.home + "/";
  return {plan.home_configuration.file,
          home_slash + std::string(kConfigurationDirectory) + "/" + std::string(config::kConfigurationName)};
}

// The configurations at those places, as they are now.
std::vector<std::string> PresentConfigurations(const Plan& plan) {
  std::vector<std::string> present;
  for (const std::string& place : ConfigurationPlaces(plan)) {
    if (std::optional<std::string> entry = ExistingEntry(place)) present.push_back(*entry);
  }
  return present;
}

// Every run empties the bulletin and writes it anew, so it must not name a
// file that holds anything else: a file of the user's, a configuration or
// a data file. An empty file and an earlier bulletin are fine.
// The run's own rule for the bulletin, under each configuration setup
// writes; the first refusal.
std::optional<config::BulletinRefusal> BulletinRefusal(const Plan& plan) {
  const auto [home, everywhere] = ConfigurationPlaces(plan);
  const std::optional<config::BulletinRefusal> refusal = config::RefuseBulletin(plan.bulletin, plan.data_directory, home);
  return refusal ? refusal : config::RefuseBulletin(plan.bulletin, plan.data_directory, everywhere);
}

std::string RefusedBulletin(const Plan& plan, config::BulletinRefusal refusal) {
  return "the bulletin " + plan.bulletin + " cannot be the bulletin: " + std::string(config::RefusalReason(refusal)) +
         "; name another with --bulletin\n";
}

std::string BulletinConflict(const Plan& plan) {
  // Its directory is told of below, and after the data directory's, which
  // setup may create for it; a directory there, below too.
  using enum config::BulletinRefusal;
  // The data directory itself is no file, though it is not there yet.
  if (plan.bulletin == WithoutFinalSlash(plan.data_directory)) return RefusedBulletin(plan, kDirectory);
  if (const std::optional<config::BulletinRefusal> refusal = BulletinRefusal(plan);
      refusal && *refusal != kNoDirectory && *refusal != kDirectoryNotWritable && *refusal != kDirectory) {
    if (*refusal == kNamesAnInput || *refusal == kNamesAConfiguration) {
      return "the bulletin " + plan.bulletin + " would be one of the files yestral reads; name another with"
             " --bulletin\n";
    }
    return RefusedBulletin(plan, *refusal);
  }
  const std::optional<std::string> existing = ExistingEntry(plan.bulletin);
  if (!existing) return {};
  if (platform::NameIsDirectory(*existing)) {
    return "there is a directory at " + *existing + ", where yestral cannot write its bulletin; name a file with"
           " --bulletin\n";
  }
  const platform::FileBytes bytes = platform::ReadFileBytes(*existing, kBulletinSizeLimit);
  if (bytes.outcome == platform::ReadOutcome::kRead &&
      (bytes.bytes.empty() || bytes.bytes.starts_with(bulletin::FileBeginning()))) {
    return {};
  }
  return "there is a file already at " + *existing + ", which every run of yestral would empty and fill with the"
         " bulletin; name another with --bulletin\n";
}

// Why the plan must not be carried out as it stands; empty when it may.
std::string Refusals(const Request& request, const Plan& plan, const std::vector<std::string>& configurations,
                     const std::vector<std::string>& data_files) {
  std::string refusals;
  for (const std::string& configuration : configurations) {
    // A directory in the configuration's place is no configuration, and
    // --force could not replace it either.
    if (platform::NameIsDirectory(configuration)) {
      refusals += "there is a directory at " + configuration + ", where yestral-setup would write the configuration;"
                  " move it away first\n";
    } else if (!request.force) {
      refusals += "there is a configuration already: " + configuration +
                  " (DIR, --bulletin and --ahead change only what they name in it; --force writes it anew, and"
                  " leaves the data files as they are)\n";
    }
  }
  if (!data_files.empty() && !request.force) {
    refusals += "there are data files already, which yestral-setup never overwrites:\n";
    for (const std::string& data_file : data_files) refusals += "    " + data_file + "\n";
  }
  if (const std::string why = BulletinConflict(plan); !why.empty()) refusals += why;
  const std::string bulletin_directory = DirectoryOf(plan.bulletin);
  if (WithoutFinalSlash(plan.data_directory) != bulletin_directory && !platform::NameIsDirectory(bulletin_directory)) {
    refusals += "the bulletin's directory " + (bulletin_directory == "/" ? "/" : bulletin_directory + "/") +
                " does not exist\n";
  }
  return refusals;
}

// The target for `configuration`, or nothing when it cannot be written there.
std::optional<ConfigurationTarget> Target(const ConfigurationFile& configuration) {
  std::optional<std::vector<std::string>> directories = DirectoriesToCreate(DirectoryOf(configuration.file));
  if (!directories) return std::nullopt;
  // The plan kept every name within the limits, so the text is there.
  ConfigurationTarget target{.configuration = configuration,
                             .directories_to_create = std::move(*directories),
                             .replaced = ExistingEntry(configuration.file),
                             .old_bytes = {},
                             .text = config::ConfigurationText(configuration.prefix, configuration.bulletin,
                                                               configuration.ahead)
                                         .value_or(std::string())};
  const std::string& file = target.replaced.value_or(configuration.file);
  if (!CanWrite(file, target.directories_to_create)) return std::nullopt;
  if (target.replaced) {
    platform::FileBytes bytes = platform::ReadFileBytes(*target.replaced, kConfigurationSizeLimit);
    if (bytes.outcome != platform::ReadOutcome::kRead) return std::nullopt;
    target.old_bytes = std::move(bytes.bytes);
  }
  return target;
}

// The data files' bytes: the samples, or the end word alone. Nothing when a
// sample cannot be read, and then `error` says which.
using DataFileContents = std::array<std::string, kDataFileCount>;
std::optional<DataFileContents> DataFileBytes(bool examples, const std::string& examples_directory,
                                              std::string& error) {
  DataFileContents contents;
  const daydata::DataFileNames samples = daydata::DataFilesUnder(examples_directory + "/");
  for (std::size_t i = 0; i < kDataFileCount; ++i) {
    if (!examples) {
      contents.at(i) = kEmptyDataFile;
      continue;
    }
    const std::string& sample = samples.at(i).name;
    platform::FileBytes bytes = platform::ReadFileBytes(sample, kSampleSizeLimit);
    if (bytes.outcome != platform::ReadOutcome::kRead) {
      error = "cannot read the sample data file " + sample + " (YESTRAL_EXAMPLES_DIR names another directory of"
              " samples)\n";
      return std::nullopt;
    }
    contents.at(i) = std::move(bytes.bytes);
  }
  return contents;
}

// Whether the login script puts ~/.local/bin on PATH, as the one Debian
// gives new users does once the directory exists.
bool LoginScriptAddsConfigurationDirectory(const Plan& plan) {
  const std::string home_slash = plan.home == "/" ? plan.home : plan.home + "/";
  const platform::FileBytes script =
      platform::ReadFileBytes(home_slash + std::string(kLoginScript), kConfigurationSizeLimit * 16);
  return script.outcome == platform::ReadOutcome::kRead &&
         script.bytes.find(kConfigurationDirectory) != std::string::npos;
}

std::string Advice(const Plan& plan, bool search_path_configuration_written) {
  const std::string& bulletin = plan.home_configuration.bulletin;
  std::string advice =
      "\nWrite today's bulletin and show it:\n"
      "    cd && yestral && cat " + ShellWord(bulletin) + "; printf '\\033[0m\\n'\n"
      "(the bulletin leaves its last colour set; the printf resets the terminal's colours)\n"
      "Run yestral once a day, in either of two ways:\n"
      "  - the systemd timer, at midnight and at every login:\n"
      "        systemctl --user enable --now yestral.timer\n"
      "  - a block in ~/" + std::string(kLoginScript) + " that writes and shows the bulletin at every login:\n"
      "        yestral-setup --login\n";
  // The last lines: what makes `yestral` work in any directory, as most
  // users try it first.
  const std::string directory = "~/" + std::string(kConfigurationDirectory);
  if (!search_path_configuration_written) {
    advice += "\nyestral reads its configuration from the home directory: start it there, as the timer and the login"
              " block do\n";
  } else if (plan.configuration_directory_on_search_path) {
    advice += "\nyestral works in any directory: it finds " + directory + "/" + std::string(config::kConfigurationName) +
              " along PATH\n";
  } else if (LoginScriptAddsConfigurationDirectory(plan)) {
    advice += "\nyestral works in any directory once " + directory + " is on PATH, as ~/" + std::string(kLoginScript) +
              " puts it at every login; in this shell, now:\n"
              "    . ~/" + std::string(kLoginScript) + "\n"
              "Until then, start it in the home directory\n";
  } else {
    advice += "\nyestral works in any directory once " + directory + " is on PATH; in this shell, now:\n"
              "    PATH=\"$HOME/" + std::string(kConfigurationDirectory) + ":$PATH\"\n"
              "and that line in ~/" + std::string(kLoginScript) + " does it at every login. Until then, start it in"
              " the home directory\n";
  }
  return advice;
}

// The warning for a data directory outside the home directory, where a
// relative DIR given in a shared directory puts it; empty for one below it.
std::string OutsideHomeWarning(const Request& request, const Plan& plan) {
  const std::string home_slash = plan.home == "/" ? plan.home : plan.home + "/";
  if (plan.data_directory.starts_with(home_slash)) return {};
  const bool relative = request.directory && !request.directory->starts_with('/');
  return "Warning: the data directory " + plan.data_directory + " is outside the home directory " + plan.home +
         (relative ? " (a relative DIR is taken from the current directory)" : "") + "\n";
}

// What a run writes, in order: the data directory and the data files that
// are not there yet, then the configurations, each new one created and each
// old one replaced last, by a rename.
struct Writes {
  std::vector<std::string> data_directories;  // to create, outermost first
  std::string data_directory;                 // where the data files go; empty for none
  DataFileContents contents;
  std::vector<ConfigurationTarget> targets;
};

// Puts the data files' bytes into `writes`; when a sample cannot be read,
// the outcome that says so, with nothing written.
std::optional<Outcome> TakeDataFileBytes(const Request& request, const Surroundings& surroundings, Writes& writes) {
  std::string error;
  std::optional<DataFileContents> contents = DataFileBytes(request.examples, surroundings.examples_directory, error);
  if (!contents) return Outcome{.status = kExitTrouble, .output = {}, .errors = error + "Nothing was written.\n"};
  writes.contents = std::move(*contents);
  return std::nullopt;
}

// Carries the writes out; on a failure takes back what it wrote and says so.
// `written` counts the data files made.
std::optional<Outcome> Carry(const Writes& writes, std::size_t& written) {
  Journal journal;
  // Replacements of old configurations, with what the old ones held.
  std::vector<std::pair<platform::StagedFile, std::string>> staged;
  const auto fail = [&](const std::string& what) {
    for (const auto& [file, old_bytes] : staged) platform::DiscardStagedFile(file);
    const bool clean = journal.TakeBack();
    return Outcome{.status = kExitTrouble,
                   .output = {},
                   .errors = "cannot write " + what +
                             (clean ? "; what this run had written is removed again, so a second try starts afresh\n"
                                    : "; some of what this run had written could not be removed\n")};
  };
  if (!CreateDirectories(writes.data_directories, journal)) return fail(writes.data_directory);
  const daydata::DataFileNames names = daydata::DataFilesUnder(writes.data_directory);
  for (std::size_t i = 0; i < kDataFileCount && !writes.data_directory.empty(); ++i) {
    const std::string& name = names.at(i).name;
    if (ExistingEntry(name)) continue;  // kept: a data file is never made over one
    if (platform::WriteNewFile(name, writes.contents.at(i)) != platform::NewFileOutcome::kWritten) return fail(name);
    journal.Created(name, false);
    ++written;
  }
  for (const ConfigurationTarget& target : writes.targets) {
    if (!CreateDirectories(target.directories_to_create, journal)) return fail(target.configuration.file);
    if (!target.replaced) {
      if (platform::WriteNewFile(target.configuration.file, target.text) != platform::NewFileOutcome::kWritten) {
        return fail(target.configuration.file);
      }
      journal.Created(target.configuration.file, false);
    } else if (std::optional<platform::StagedFile> file = platform::StageFile(*target.replaced, target.text)) {
      staged.emplace_back(std::move(*file), target.old_bytes);
    } else {
      return fail(*target.replaced);
    }
  }
  while (!staged.empty()) {
    if (!platform::CommitStagedFile(staged.front().first)) return fail(staged.front().first.name);
    journal.Replaced(staged.front().first.name, std::move(staged.front().second));
    staged.erase(staged.begin());
  }
  return std::nullopt;
}

std::string DataFileLines(const Request& request, const Plan& plan, std::size_t written, std::size_t kept) {
  std::string lines;
  if (written > 0) {
    lines += "Wrote " + DataFiles(written) + " (" + (request.examples ? "the samples" : "empty, ready for yestral-import") +
             ") to " + plan.data_directory + "\n";
  }
  if (kept > 0) lines += "Kept " + DataFiles(kept) + " already there in " + plan.data_directory + "\n";
  return lines;
}

// Why the data directory cannot take the data files; empty when it can.
// `directories` are those to create for it.
std::string DataDirectoryObstacle(const Plan& plan, const std::optional<std::vector<std::string>>& directories) {
  if (!directories) {
    const std::string nearest = NearestExisting(plan.data_directory);
    return "cannot create the data directory " + plan.data_directory + ": " + nearest + ": " +
           platform::ObstacleToNewEntries(nearest) + "\n";
  }
  if (directories->empty()) {
    if (const std::string why = platform::ObstacleToNewEntries(WithoutFinalSlash(plan.data_directory)); !why.empty()) {
      return "cannot create files in the data directory " + plan.data_directory + ": " + why + "\n";
    }
  }
  return {};
}

Outcome Refuse(const std::string& why) {
  return Outcome{.status = kExitRefused, .output = {}, .errors = why + "Nothing was written.\n"};
}

// --- Changing an existing setup ------------------------------------------------

// One configuration of an existing setup, as it is now.
struct Existing {
  config::ConfigurationOnDisk file;
  bool in_home = false;  // ~/yestral.cfg, with names relative to the home; else the one in ~/.local/bin
};

// A line as a message quotes it.
std::string Shown(std::string_view line) { return "\"" + std::string(line) + "\""; }

// The new bytes of `existing` for the request, and what changed in them
// ("line 3 to "ahead 7""); or why it cannot be changed, in `why`.
struct Edit {
  std::string text;
  std::vector<std::string> changes;
  std::string why;
};
Edit EditOf(const Existing& existing, const Request& request, const Plan& plan) {
  Edit edit{.text = existing.file.bytes, .changes = {}, .why = {}};
  const config::Configuration& now = existing.file.configuration;
  const auto change = [&](config::ConfigurationLine line, const std::string& value, std::string_view old_value,
                          std::string_view what, std::size_t most) {
    if (value == old_value) return;
    const auto number = std::to_string(static_cast<int>(line));
    if (value.size() > most) {
      edit.why += std::string(what) + " " + value + " has " + std::to_string(value.size()) + " bytes, more than line " +
                  number + " of " + existing.file.place + " may hold (" + std::to_string(most) +
                  "); name a shorter one\n";
      return;
    }
    const std::optional<std::string> text = config::WithLine(edit.text, line, value);
    if (!text) {
      edit.why += "cannot change line " + number + " of " + existing.file.place +
                  " so that it reads back as meant (a Ctrl-Z or an overlong line stands before it); --force writes it"
                  " anew\n";
      return;
    }
    edit.text = *text;
    edit.changes.push_back(value.empty() ? "line " + number + " (" + Shown(old_value) + ") removed"
                                         : "line " + number + " to " + Shown(value));
  };
  if (request.directory) {
    change(config::ConfigurationLine::kPrefix,
           existing.in_home ? plan.home_configuration.prefix : plan.data_directory, now.path, "the data directory",
           config::kPrefixMost);
  }
  if (request.bulletin) {
    change(config::ConfigurationLine::kBulletin, existing.in_home ? plan.home_configuration.bulletin : plan.bulletin,
           now.outfile, "the bulletin", config::kBulletinNameLimit);
  }
  if (request.ahead) {
    const std::string old_line = now.third_line.value_or(std::string());
    // --ahead 0 takes away a look-ahead line, and no line of the user's.
    if (*request.ahead > 0 || config::AheadDays(old_line)) {
      change(config::ConfigurationLine::kAhead, config::AheadLine(*request.ahead), old_line, "the look-ahead line",
             config::kThirdLineLimit);
    }
  }
  return edit;
}

// The existing setup changed as the request names: each configuration
// there gets the named lines and keeps every other byte; the data files
// are made only in a new data directory, and only where there are none.
Outcome Change(const Request& request, const Surroundings& surroundings, const std::vector<std::string>& places) {
  std::vector<Existing> existing;
  const std::string home = AbsoluteName(surroundings.home, surroundings.working_directory);
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::optional<std::string> entry = ExistingEntry(places.at(i));
    if (!entry) continue;
    if (platform::NameIsDirectory(*entry)) {
      return Refuse("there is a directory at " + *entry + ", where yestral-setup would write the configuration;"
                    " move it away first\n");
    }
    // One that the tools pass over for whose it is names another's data:
    // changing a line of it would make it the user's, with the rest kept.
    if (const std::optional<std::string> objection = config::OwnerObjection(*entry)) {
      return Refuse("will not change the configuration " + *entry + ": " + *objection +
                    ", so yestral's tools pass it over; remove it first\n");
    }
    std::string failure;
    std::optional<config::ConfigurationOnDisk> file = config::ReadConfigurationAt(*entry, &failure);
    if (!file) return Refuse("cannot read the configuration " + *entry + (failure.empty() ? "" : ": " + failure) + "\n");
    existing.push_back({.file = std::move(*file), .in_home = i == 0});
  }
  // What is not named stays as the setup has it: the home directory's
  // configuration, or the other one where that is all there is.
  if (existing.empty()) return Refuse("the configuration " + places.front() + " went away while it was read\n");
  const config::Configuration& now = existing.front().file.configuration;
  Request filled = request;
  if (!filled.directory) filled.directory = config::FromBase(now.path, home);
  if (!filled.bulletin) filled.bulletin = config::FromBase(now.outfile, home);
  std::variant<Plan, std::string> made = MakePlan(filled, surroundings);
  if (const std::string* refusal = std::get_if<std::string>(&made)) {
    return {.status = kExitRefused, .output = {}, .errors = *refusal};
  }
  const Plan& plan = std::get<Plan>(made);

  std::string refusals;
  if (request.examples && !request.directory) {
    refusals += "--examples fills only a new data directory, named as DIR; the data files in " + plan.data_directory +
                " stay as they are\n";
  }
  if (request.bulletin) {
    refusals += BulletinConflict(plan);
    const std::string bulletin_directory = DirectoryOf(plan.bulletin);
    if (WithoutFinalSlash(plan.data_directory) != bulletin_directory && !platform::NameIsDirectory(bulletin_directory)) {
      refusals += "the bulletin's directory " + (bulletin_directory == "/" ? "/" : bulletin_directory + "/") +
                  " does not exist\n";
    } else if (BulletinRefusal(plan) == config::BulletinRefusal::kDirectoryNotWritable) {
      refusals += RefusedBulletin(plan, config::BulletinRefusal::kDirectoryNotWritable);
    }
  } else if (request.directory) {
    // The bulletin stays, and must not become one of the new inputs.
    using enum config::BulletinRefusal;
    if (const std::optional<config::BulletinRefusal> refusal = BulletinRefusal(plan);
        refusal == kNamesAnInput || refusal == kNamesAConfiguration) {
      refusals += "the bulletin " + plan.bulletin + " would be one of the files yestral reads; name another with"
                  " --bulletin\n";
    }
  }
  Writes writes;
  std::vector<std::string> present;
  if (request.directory) {
    const std::optional<std::vector<std::string>> directories = DirectoriesToCreate(plan.data_directory);
    refusals += DataDirectoryObstacle(plan, directories);
    if (directories) writes.data_directories = *directories;
    writes.data_directory = plan.data_directory;
    present = PresentDataFiles(plan);
  }
  std::vector<std::string> changes;
  for (const Existing& each : existing) {
    Edit edit = EditOf(each, request, plan);
    refusals += edit.why;
    if (edit.changes.empty()) {
      changes.push_back("Left " + each.file.place + " as it was: it says that already\n");
      continue;
    }
    std::string joined;
    for (const std::string& one : edit.changes) joined += (joined.empty() ? "" : ", ") + one;
    changes.push_back("Changed " + each.file.place + ": " + joined + "; the rest is as it was\n");
    writes.targets.push_back({.configuration = {.file = each.file.place, .prefix = {}, .bulletin = {}, .ahead = 0},
                              .directories_to_create = {},
                              .replaced = each.file.place,
                              .old_bytes = each.file.bytes,
                              .text = std::move(edit.text)});
  }
  if (!refusals.empty()) return Refuse(refusals);
  if (request.directory) {
    if (std::optional<Outcome> unread = TakeDataFileBytes(request, surroundings, writes)) return *unread;
  }
  std::size_t written = 0;
  if (std::optional<Outcome> failed = Carry(writes, written)) return *failed;

  Outcome outcome;
  if (request.directory) outcome.output = OutsideHomeWarning(request, plan);
  outcome.output += DataFileLines(request, plan, written, present.size());
  for (const std::string& line : changes) outcome.output += line;
  if (request.bulletin) {
    const std::string home_slash = plan.home == "/" ? plan.home : plan.home + "/";
    const platform::FileBytes script =
        platform::ReadFileBytes(home_slash + std::string(kLoginScript), kConfigurationSizeLimit * 16);
    if (script.outcome == platform::ReadOutcome::kRead && WithoutLoginBlock(script.bytes) &&
        script.bytes.find(LoginBlock(plan.home_configuration.bulletin)) == std::string::npos) {
      outcome.output += "Note: the login block in ~/" + std::string(kLoginScript) + " shows the bulletin it named;"
                        " yestral-setup --undo-login, then --login, makes it show " +
                        plan.home_configuration.bulletin + "\n";
    }
  }
  return outcome;
}

}  // namespace

Outcome Setup(const Request& request, const Surroundings& surroundings) {
  std::variant<Plan, std::string> made = MakePlan(request, surroundings);
  if (const std::string* refusal = std::get_if<std::string>(&made)) {
    return {.status = kExitRefused, .output = {}, .errors = *refusal};
  }
  const Plan& plan = std::get<Plan>(made);

  // Every check, and every read, before the first write.
  const std::vector<std::string> configurations = PresentConfigurations(plan);
  const bool names_a_change = request.directory || request.bulletin || request.ahead;
  if (!configurations.empty() && !request.force && names_a_change) {
    const std::array<std::string, 2> places = ConfigurationPlaces(plan);
    return Change(request, surroundings, {places.begin(), places.end()});
  }
  const std::vector<std::string> present = PresentDataFiles(plan);
  if (const std::string refusals = Refusals(request, plan, configurations, present); !refusals.empty()) {
    return Refuse(refusals);
  }
  Writes writes;
  const std::optional<std::vector<std::string>> data_directories = DirectoriesToCreate(plan.data_directory);
  if (const std::string obstacle = DataDirectoryObstacle(plan, data_directories); !obstacle.empty()) {
    return Refuse(obstacle);
  }
  writes.data_directories = *data_directories;
  writes.data_directory = plan.data_directory;
  if (std::optional<ConfigurationTarget> home = Target(plan.home_configuration)) {
    writes.targets.push_back(std::move(*home));
  } else {
    return Refuse("cannot write the configuration " + plan.home_configuration.file + "\n");
  }
  // The second configuration is a convenience: where its directory cannot
  // be made (~/.local a file, say), the runs in the home directory do.
  if (plan.search_path_configuration) {
    if (std::optional<ConfigurationTarget> target = Target(*plan.search_path_configuration)) {
      writes.targets.push_back(std::move(*target));
    }
  }
  if (BulletinRefusal(plan) == config::BulletinRefusal::kDirectoryNotWritable) {
    return Refuse(RefusedBulletin(plan, config::BulletinRefusal::kDirectoryNotWritable));
  }
  if (std::optional<Outcome> unread = TakeDataFileBytes(request, surroundings, writes)) return *unread;

  std::size_t written = 0;
  if (std::optional<Outcome> failed = Carry(writes, written)) return *failed;

  Outcome outcome;
  // The warning comes first, so that the last lines stay the advice.
  outcome.output = OutsideHomeWarning(request, plan);
  outcome.output += DataFileLines(request, plan, written, present.size());
  for (const ConfigurationTarget& target : writes.targets) {
    const ConfigurationFile& names_written = target.configuration;
    const bool relative = !names_written.prefix.starts_with('/') || !names_written.bulletin.starts_with('/');
    outcome.output += "Wrote " + target.replaced.value_or(names_written.file) +
                      (relative ? " (names relative to the home directory)" : "") + ": data in " +
                      (names_written.prefix.empty() ? "the home directory itself" : names_written.prefix) +
                      ", bulletin " + names_written.bulletin + "\n";
  }
  for (const std::string& configuration : configurations) {
    if (std::ranges::none_of(writes.targets, [&](const ConfigurationTarget& target) {
          return target.replaced == configuration;
        })) {
      outcome.output += "Left " + configuration + " as it was; runs started outside the home directory may read it\n";
    }
  }
  outcome.output += Advice(plan, writes.targets.size() > 1);
  return outcome;
}

}  // namespace yestral::setup
