// Carrying out a setup: every check first, then the data files, the
// configuration and the advice on running yestral daily.
#include <array>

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

// `word` as a shell reads it back.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+:~,@") ==
                           std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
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
              " is not on PATH, where yestral looks for yestral.cfg; add it, for example with this line at the end"
              " of ~/.profile (the timer needs nothing):\n    PATH=\"$HOME/" + std::string(kConfigurationDirectory) +
              ":$PATH\"\n";
  }
  advice += "\nRun yestral once a day, in either of two ways:\n"
            "  - the systemd timer, at midnight and at every login:\n"
            "        systemctl --user enable --now yestral.timer\n"
            "  - a line in a login script such as ~/.profile, which also shows the bulletin:\n"
            "        yestral && cat " + ShownBulletin(plan, home) + "\n";
  return advice;
}

struct Checked {
  std::vector<std::string> present;  // data files already there
  std::array<std::string, kDataFileCount> contents;
};

}  // namespace

Outcome Setup(const Request& request, const Surroundings& surroundings) {
  std::variant<Plan, std::string> made = MakePlan(request, surroundings);
  if (const std::string* refusal = std::get_if<std::string>(&made)) {
    return {.status = kExitRefused, .output = {}, .errors = *refusal};
  }
  const Plan& plan = std::get<Plan>(made);
  const std::array<std::string, kDataFileCount> names = DataFileNames();

  // Every check before the first write.
  std::string refusals;
  if (platform::NameExists(plan.configuration_file) && !request.force) {
    refusals += "there is a configuration already: " + plan.configuration_file +
                " (--force replaces it, and leaves the data files as they are)\n";
  }
  Checked checked;
  for (std::size_t i = 0; i < kDataFileCount; ++i) {
    if (std::optional<std::string> entry = ExistingEntry(plan.data_directory + names.at(i))) {
      checked.present.push_back(*entry);
    }
  }
  if (!checked.present.empty() && !request.force) {
    refusals += "there are data files already, which yestral-setup never overwrites: ";
    for (std::size_t i = 0; i < checked.present.size(); ++i) refusals += (i > 0 ? ", " : "") + checked.present.at(i);
    refusals += "\n";
  }
  const std::size_t slash = plan.bulletin.rfind('/');
  const std::string bulletin_directory = plan.bulletin.substr(0, slash == 0 ? 1 : slash + 1);
  if (bulletin_directory != plan.data_directory && !platform::NameIsDirectory(bulletin_directory)) {
    refusals += "the bulletin's directory " + bulletin_directory + " does not exist\n";
  }
  if (!refusals.empty()) return {.status = kExitRefused, .output = {}, .errors = refusals + "Nothing was written.\n"};

  for (std::size_t i = 0; i < kDataFileCount; ++i) {
    if (!request.examples) {
      checked.contents.at(i) = kEmptyDataFile;
      continue;
    }
    const std::string sample = surroundings.examples_directory + "/" + names.at(i);
    platform::FileBytes bytes = platform::ReadFileBytes(sample, kSampleSizeLimit);
    if (bytes.outcome != platform::ReadOutcome::kRead) {
      return {.status = kExitTrouble,
              .output = {},
              .errors = "cannot read the sample data file " + sample +
                        " (YESTRAL_EXAMPLES_DIR names another directory of samples)\nNothing was written.\n"};
    }
    checked.contents.at(i) = std::move(bytes.bytes);
  }

  Outcome outcome;
  const auto fail = [&outcome](const std::string& message) {
    outcome.status = kExitTrouble;
    outcome.errors += message + "\n";
    return outcome;
  };
  if (!platform::CreateDirectories(plan.data_directory)) return fail("cannot create the directory " + plan.data_directory);
  int written = 0;
  for (std::size_t i = 0; i < kDataFileCount; ++i) {
    const std::string name = plan.data_directory + names.at(i);
    if (ExistingEntry(name)) continue;  // kept, as --force promises
    if (platform::WriteNewFile(name, checked.contents.at(i)) != platform::NewFileOutcome::kWritten) {
      return fail("cannot write " + name);
    }
    ++written;
  }
  if (written > 0) {
    outcome.output += "Wrote " + std::to_string(written) + " data files (" +
                    (request.examples ? "the samples" : "empty, ready for yestral-import") + ") to " +
                      plan.data_directory + "\n";
  }
  if (!checked.present.empty()) {
    outcome.output += "Kept the " + std::to_string(checked.present.size()) + " data files that were there in " +
                      plan.data_directory + "\n";
  }

  if (!platform::CreateDirectories(plan.configuration_directory)) {
    return fail("cannot create the directory " + plan.configuration_directory);
  }
  const std::string text = ConfigurationText(plan);
  if (request.force && platform::NameExists(plan.configuration_file)) {
    const std::optional<platform::StagedFile> staged = platform::StageFile(plan.configuration_file, text);
    if (!staged) return fail("cannot replace " + plan.configuration_file);
    if (!platform::CommitStagedFile(*staged)) {
      platform::DiscardStagedFile(*staged);
      return fail("cannot replace " + plan.configuration_file);
    }
  } else if (platform::WriteNewFile(plan.configuration_file, text) != platform::NewFileOutcome::kWritten) {
    return fail("cannot write " + plan.configuration_file);
  }
  outcome.output += "Wrote " + plan.configuration_file + ": data in " + plan.data_directory + ", bulletin " +
                    plan.bulletin + "\n";
  outcome.output += Advice(plan, surroundings.home);
  return outcome;
}

}  // namespace yestral::setup
