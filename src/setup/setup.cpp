// Carrying out a setup: every check first, then the data files and the
// configurations, every write recorded so that a failure takes them all back;
// then the advice on running yestral daily.
#include <algorithm>
#include <array>

#include "bulletin/bulletin.h"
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
};

std::string DataFiles(std::size_t count) { return std::to_string(count) + (count == 1 ? " data file" : " data files"); }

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
  // The bulletin as every run begins it, with DOS line ends: two empty
  // lines, then the events heading.
  const std::string heading = "\r\n\r\n" + std::string(bulletin::kEventsHeading.substr(2, bulletin::kEventsHeading.size() - 3));
  const platform::FileBytes bytes = platform::ReadFileBytes(*existing, kBulletinSizeLimit);
  if (bytes.outcome == platform::ReadOutcome::kRead && (bytes.bytes.empty() || bytes.bytes.starts_with(heading))) {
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
                  " (--force replaces it, and leaves the data files as they are)\n";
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
  ConfigurationTarget target{.configuration = configuration,
                             .directories_to_create = std::move(*directories),
                             .replaced = ExistingEntry(configuration.file),
                             .old_bytes = {}};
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

std::string Advice(const Plan& plan, bool search_path_configuration_written) {
  const std::string& bulletin = plan.home_configuration.bulletin;
  std::string advice;
  if (!search_path_configuration_written) {
    advice += "yestral reads its configuration from the home directory: start it there, as the timer and the login"
              " block do\n";
  } else if (!plan.configuration_directory_on_search_path) {
    advice += "Note: ~/" + std::string(kConfigurationDirectory) + " is not on PATH yet; from the next login, runs"
              " started in other directories find the configuration there too\n";
  }
  advice += "\nWrite today's bulletin and show it:\n"
            "    cd && yestral && cat " + ShellWord(bulletin) + "; printf '\\033[0m\\n'\n"
            "(the bulletin leaves its last colour set; the printf resets the terminal's colours)\n"
            "Run yestral once a day, in either of two ways:\n"
            "  - the systemd timer, at midnight and at every login:\n"
            "        systemctl --user enable --now yestral.timer\n"
            "  - a block in ~/" + std::string(kLoginScript) + " that writes and shows the bulletin at every login:\n"
            "        yestral-setup --login\n";
  return advice;
}

}  // namespace

Outcome Setup(const Request& request, const Surroundings& surroundings) {
  std::variant<Plan, std::string> made = MakePlan(request, surroundings);
  if (const std::string* refusal = std::get_if<std::string>(&made)) {
    return {.status = kExitRefused, .output = {}, .errors = *refusal};
  }
  const Plan& plan = std::get<Plan>(made);
  const auto refuse = [](const std::string& why) {
    return Outcome{.status = kExitRefused, .output = {}, .errors = why + "Nothing was written.\n"};
  };

  // Every check, and every read, before the first write.
  const std::vector<std::string> configurations = PresentConfigurations(plan);
  const std::vector<std::string> present = PresentDataFiles(plan);
  if (const std::string refusals = Refusals(request, plan, configurations, present); !refusals.empty()) {
    return refuse(refusals);
  }
  const std::optional<std::vector<std::string>> data_directories = DirectoriesToCreate(plan.data_directory);
  if (!data_directories) {
    const std::string nearest = NearestExisting(plan.data_directory);
    return refuse("cannot create the data directory " + plan.data_directory + ": " + nearest + ": " +
                  platform::ObstacleToNewEntries(nearest) + "\n");
  }
  if (data_directories->empty()) {
    if (const std::string why = platform::ObstacleToNewEntries(WithoutFinalSlash(plan.data_directory)); !why.empty()) {
      return refuse("cannot create files in the data directory " + plan.data_directory + ": " + why + "\n");
    }
  }
  std::vector<ConfigurationTarget> targets;
  if (std::optional<ConfigurationTarget> home = Target(plan.home_configuration)) {
    targets.push_back(std::move(*home));
  } else {
    return refuse("cannot write the configuration " + plan.home_configuration.file + "\n");
  }
  // The second configuration is a convenience: where its directory cannot
  // be made (~/.local a file, say), the runs in the home directory do.
  if (plan.search_path_configuration) {
    if (std::optional<ConfigurationTarget> target = Target(*plan.search_path_configuration)) {
      targets.push_back(std::move(*target));
    }
  }
  if (BulletinRefusal(plan) == config::BulletinRefusal::kDirectoryNotWritable) {
    return refuse(RefusedBulletin(plan, config::BulletinRefusal::kDirectoryNotWritable));
  }
  std::string error;
  const std::optional<DataFileContents> contents =
      DataFileBytes(request.examples, surroundings.examples_directory, error);
  if (!contents) return {.status = kExitTrouble, .output = {}, .errors = error + "Nothing was written.\n"};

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
  if (!CreateDirectories(*data_directories, journal)) return fail(plan.data_directory);
  const daydata::DataFileNames names = daydata::DataFilesUnder(plan.data_directory);
  std::size_t written = 0;
  for (std::size_t i = 0; i < kDataFileCount; ++i) {
    const std::string& name = names.at(i).name;
    if (ExistingEntry(name)) continue;  // kept, as --force promises
    if (platform::WriteNewFile(name, contents->at(i)) != platform::NewFileOutcome::kWritten) return fail(name);
    journal.Created(name, false);
    ++written;
  }
  for (const ConfigurationTarget& target : targets) {
    if (!CreateDirectories(target.directories_to_create, journal)) return fail(target.configuration.file);
    // The plan kept every name within the limits, so the text is there.
    const std::string text = config::ConfigurationText(target.configuration.prefix, target.configuration.bulletin,
                                                       target.configuration.ahead)
                                 .value_or(std::string());
    if (!target.replaced) {
      if (platform::WriteNewFile(target.configuration.file, text) != platform::NewFileOutcome::kWritten) {
        return fail(target.configuration.file);
      }
      journal.Created(target.configuration.file, false);
    } else if (std::optional<platform::StagedFile> file = platform::StageFile(*target.replaced, text)) {
      staged.emplace_back(std::move(*file), target.old_bytes);
    } else {
      return fail(*target.replaced);
    }
  }
  // The old configurations are replaced last, each by a rename.
  while (!staged.empty()) {
    if (!platform::CommitStagedFile(staged.front().first)) return fail(staged.front().first.name);
    journal.Replaced(staged.front().first.name, std::move(staged.front().second));
    staged.erase(staged.begin());
  }

  Outcome outcome;
  if (written > 0) {
    outcome.output += "Wrote " + DataFiles(written) + " (" +
                      (request.examples ? "the samples" : "empty, ready for yestral-import") + ") to " +
                      plan.data_directory + "\n";
  }
  if (!present.empty()) {
    outcome.output += "Kept " + DataFiles(present.size()) + " already there in " + plan.data_directory + "\n";
  }
  for (const ConfigurationTarget& target : targets) {
    const ConfigurationFile& names_written = target.configuration;
    const bool relative = !names_written.prefix.starts_with('/') || !names_written.bulletin.starts_with('/');
    outcome.output += "Wrote " + target.replaced.value_or(names_written.file) +
                      (relative ? " (names relative to the home directory)" : "") + ": data in " +
                      (names_written.prefix.empty() ? "the home directory itself" : names_written.prefix) +
                      ", bulletin " + names_written.bulletin + "\n";
  }
  for (const std::string& configuration : configurations) {
    if (std::ranges::none_of(targets, [&](const ConfigurationTarget& target) {
          return target.replaced == configuration;
        })) {
      outcome.output += "Left " + configuration + " as it was; runs started outside the home directory may read it\n";
    }
  }
  outcome.output += Advice(plan, targets.size() > 1);
  return outcome;
}

}  // namespace yestral::setup
