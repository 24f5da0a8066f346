// Carrying out a setup: every check first, then the data files, the
// configuration and the advice on running yestral daily.
#include <algorithm>
#include <array>

#include "bulletin/bulletin.h"
#include "daydata/daydata.h"
#include "platform/platform.h"
#include "setup/setup.h"

namespace yestral::setup {
namespace {

constexpr std::size_t kDataFileCount = 13;
// A sample file larger than this is not one of ours.
constexpr std::size_t kSampleSizeLimit = std::size_t{4} * 1024 * 1024;
// A file that holds only the end word: a data file with no records yet.
constexpr std::string_view kEmptyDataFile = "z\n";
// An earlier bulletin is far below this; anything larger is no bulletin.
constexpr std::size_t kBulletinSizeLimit = std::size_t{16} * 1024 * 1024;

std::array<std::string, kDataFileCount> DataFileNames() {
  std::array<std::string, kDataFileCount> names;
  for (int month = 1; month <= 12; ++month) {
    names.at(static_cast<std::size_t>(month - 1)) = std::string(daydata::DayFileBaseName(month));
  }
  names.back() = std::string(daydata::kWitticismFileBaseName);
  return names;
}

// The entry that yestral would open for `name`: the exact one, or one that
// differs only in letter case (YEST.JAN for yest.jan).
std::optional<std::string> ExistingEntry(const std::string& name) {
  if (platform::NameExists(name)) return name;
  platform::FileBytes found = platform::ReadFileBytes(name, 0);
  if (found.outcome == platform::ReadOutcome::kCannotOpen) return std::nullopt;
  return std::move(found.name);
}

// The bulletin as the user types it: ~/today.txt for the home directory's.
std::string ShownBulletin(const Plan& plan, const std::string& home) {
  const std::string home_slash = AbsoluteName(home, "/") + "/";
  if (plan.bulletin.starts_with(home_slash)) return "~/" + ShellWord(plan.bulletin.substr(home_slash.size()));
  return ShellWord(plan.bulletin);
}

std::string Advice(const Plan& plan, const std::string& home) {
  std::string advice;
  if (!plan.configuration_on_search_path) {
    advice += "Note: " + plan.configuration_directory +
              " is not on PATH yet, where yestral looks for yestral.cfg. The ~/.profile that Debian gives new users"
              " puts it there at the next login, now that it exists; otherwise add this line to ~/.profile (the"
              " timer needs nothing):\n    PATH=\"$HOME/" + std::string(kConfigurationDirectory) + ":$PATH\"\n";
  }
  advice += "\nRun yestral once a day, in either of two ways:\n"
            "  - the systemd timer, at midnight and at every login:\n"
            "        systemctl --user enable --now yestral.timer\n"
            "  - a line in a login script such as ~/.profile, which also shows the bulletin:\n"
            "        yestral && cat " + ShownBulletin(plan, home) + "\n";
  return advice;
}

using DataFileContents = std::array<std::string, kDataFileCount>;

std::string DataFiles(std::size_t count) { return std::to_string(count) + (count == 1 ? " data file" : " data files"); }

// The data files already there, under the names yestral would open.
std::vector<std::string> PresentDataFiles(const Plan& plan) {
  std::vector<std::string> present;
  for (const std::string& name : DataFileNames()) {
    if (std::optional<std::string> entry = ExistingEntry(plan.data_directory + name)) present.push_back(*entry);
  }
  return present;
}

// Every run empties the bulletin and writes it anew, so it must not name a
// file that holds anything else: a file of the user's, the configuration or
// a data file. An empty file and an earlier bulletin are fine.
std::string BulletinConflict(const Plan& plan) {
  const auto is_bulletin = [&plan](const std::string& name) {
    return platform::EqualIgnoringAsciiCase(name, plan.bulletin);
  };
  const std::array<std::string, kDataFileCount> names = DataFileNames();
  if (is_bulletin(plan.configuration_file) || std::ranges::any_of(names, [&](const std::string& name) {
        return is_bulletin(plan.data_directory + name);
      })) {
    return "the bulletin " + plan.bulletin + " would be one of the files yestral reads; name another with --bulletin\n";
  }
  const std::optional<std::string> existing = ExistingEntry(plan.bulletin);
  if (!existing) return {};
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
std::string Refusals(const Request& request, const Plan& plan, const std::vector<std::string>& present) {
  std::string refusals;
  if (platform::NameExists(plan.configuration_file) && !request.force) {
    refusals += "there is a configuration already: " + plan.configuration_file +
                " (--force replaces it, and leaves the data files as they are)\n";
  }
  if (!present.empty() && !request.force) {
    refusals += "there are data files already, which yestral-setup never overwrites: ";
    for (std::size_t i = 0; i < present.size(); ++i) refusals += (i > 0 ? ", " : "") + present.at(i);
    refusals += "\n";
  }
  if (const std::string why = BulletinConflict(plan); !why.empty()) refusals += why;
  const std::size_t slash = plan.bulletin.rfind('/');
  const std::string bulletin_directory = plan.bulletin.substr(0, slash == 0 ? 1 : slash + 1);
  if (bulletin_directory != plan.data_directory && !platform::NameIsDirectory(bulletin_directory)) {
    refusals += "the bulletin's directory " + bulletin_directory + " does not exist\n";
  }
  return refusals;
}

// The data files' bytes: the samples, or the end word alone. Nothing when a
// sample cannot be read, and then `error` says which.
std::optional<DataFileContents> DataFileBytes(bool examples, const std::string& examples_directory,
                                              std::string& error) {
  DataFileContents contents;
  const std::array<std::string, kDataFileCount> names = DataFileNames();
  for (std::size_t i = 0; i < kDataFileCount; ++i) {
    if (!examples) {
      contents.at(i) = kEmptyDataFile;
      continue;
    }
    const std::string sample = examples_directory + "/" + names.at(i);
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

// Writes the configuration: a new file, or with --force in place of the old.
bool WriteConfiguration(const Request& request, const Plan& plan) {
  const std::string text = ConfigurationText(plan);
  if (!request.force || !platform::NameExists(plan.configuration_file)) {
    return platform::WriteNewFile(plan.configuration_file, text) == platform::NewFileOutcome::kWritten;
  }
  const std::optional<platform::StagedFile> staged = platform::StageFile(plan.configuration_file, text);
  if (!staged) return false;
  if (platform::CommitStagedFile(*staged)) return true;
  platform::DiscardStagedFile(*staged);
  return false;
}

}  // namespace

Outcome Setup(const Request& request, const Surroundings& surroundings) {
  std::variant<Plan, std::string> made = MakePlan(request, surroundings);
  if (const std::string* refusal = std::get_if<std::string>(&made)) {
    return {.status = kExitRefused, .output = {}, .errors = *refusal};
  }
  const Plan& plan = std::get<Plan>(made);

  // Every check, and every read, before the first write.
  const std::vector<std::string> present = PresentDataFiles(plan);
  if (const std::string refusals = Refusals(request, plan, present); !refusals.empty()) {
    return {.status = kExitRefused, .output = {}, .errors = refusals + "Nothing was written.\n"};
  }
  std::string error;
  const std::optional<DataFileContents> contents =
      DataFileBytes(request.examples, surroundings.examples_directory, error);
  if (!contents) return {.status = kExitTrouble, .output = {}, .errors = error + "Nothing was written.\n"};

  Outcome outcome;
  const auto fail = [&outcome](const std::string& message) {
    outcome.status = kExitTrouble;
    outcome.errors += message + "\n";
    return outcome;
  };
  if (!platform::CreateDirectories(plan.data_directory)) {
    return fail("cannot create the directory " + plan.data_directory);
  }
  const std::array<std::string, kDataFileCount> names = DataFileNames();
  std::size_t written = 0;
  for (std::size_t i = 0; i < kDataFileCount; ++i) {
    const std::string name = plan.data_directory + names.at(i);
    if (ExistingEntry(name)) continue;  // kept, as --force promises
    if (platform::WriteNewFile(name, contents->at(i)) != platform::NewFileOutcome::kWritten) {
      return fail("cannot write " + name);
    }
    ++written;
  }
  if (written > 0) {
    outcome.output += "Wrote " + DataFiles(written) + " (" +
                      (request.examples ? "the samples" : "empty, ready for yestral-import") + ") to " +
                      plan.data_directory + "\n";
  }
  if (!present.empty()) {
    outcome.output += "Kept " + DataFiles(present.size()) + " already there in " +
                      plan.data_directory + "\n";
  }
  if (!platform::CreateDirectories(plan.configuration_directory)) {
    return fail("cannot create the directory " + plan.configuration_directory);
  }
  if (!WriteConfiguration(request, plan)) return fail("cannot write " + plan.configuration_file);
  outcome.output += "Wrote " + plan.configuration_file + ": data in " + plan.data_directory + ", bulletin " +
                    plan.bulletin + "\n";
  outcome.output += Advice(plan, surroundings.home);
  return outcome;
}

}  // namespace yestral::setup
