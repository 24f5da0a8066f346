// yestral-check: finds the traps in yestral's data files, writes the bulletin
// of any date, or shows the year at a glance.
#include <CLI/CLI.hpp>
#include <sstream>

#include "check/check.h"
#include "platform/platform.h"
#include "run/run.h"

namespace {

using namespace yestral;

constexpr int kExitNothingFound = 0;
constexpr int kExitFindings = 1;
constexpr int kExitTrouble = 2;  // a file could not be read, no configuration, wrong usage

constexpr std::string_view kProgram = "yestral-check: ";

// The checker's lines are for terminals, pipes and editors: LF line ends.
void Write(std::string_view text, bool to_standard_error = false) {
  platform::OutputStream stream(text.size() + 1);
  if (to_standard_error) {
    stream.AttachStandardError();
  } else {
    stream.AttachStandardOutput();
  }
  stream.SetLineFeedsOnly(true);
  stream.Write(text);
  // Nothing is left to tell the user if even this cannot be written.
  (void)stream.Close();
}

void Complain(const std::string& message) { Write(std::string(kProgram) + message + "\n", true); }

struct Options {
  std::vector<std::string> files;
  std::string kind;
  std::string date;
  bool plain = false;
  bool year = false;
};

// Counts what a check wrote, for its summary and exit status.
class Tally {
 public:
  void Add(const std::string& file, const std::vector<check::Finding>& found) {
    ++summary_.files;
    std::string lines;
    bool warned = false;
    for (const check::Finding& finding : found) {
      lines += check::FormatFinding(file, finding);
      if (finding.severity == check::Severity::kNote) {
        ++summary_.notes;
      } else {
        ++summary_.warnings;
        warned = true;
      }
    }
    if (warned) ++summary_.files_with_warnings;
    Write(lines);
  }
  void Unread() { ++summary_.unread; }

  [[nodiscard]] int Finish() const {
    Write(check::FormatSummary(summary_));
    if (summary_.unread > 0) return kExitTrouble;
    return summary_.warnings > 0 ? kExitFindings : kExitNothingFound;
  }

 private:
  check::Summary summary_;
};

void ComplainUnread(const std::string& file, check::ReadOutcome outcome) {
  if (outcome == check::ReadOutcome::kTooLarge) {
    Complain(file + ": too large to check (more than " + std::to_string(check::kFileSizeLimit / (std::size_t{1024} * 1024)) +
             " MiB)");
  } else {
    Complain("cannot read " + file);
  }
}

int CheckFiles(const Options& options) {
  std::optional<check::FileKind> kind;
  if (options.kind == "day") kind = check::FileKind::kDay;
  if (options.kind == "wit") kind = check::FileKind::kWitticism;
  Tally tally;
  for (const std::string& file : options.files) {
    std::optional<check::FileRole> role = check::RoleFromName(file);
    if (kind && (!role || role->kind != *kind)) role = check::FileRole{.kind = *kind, .month = std::nullopt};
    if (!role) {
      Complain(file + ": its name tells neither a day file nor the witticism file; say which with --kind day or"
                      " --kind wit");
      tally.Unread();
      continue;
    }
    const check::FileBytes bytes = platform::ReadFileBytes(file, check::kFileSizeLimit);
    if (bytes.outcome != check::ReadOutcome::kRead) {
      ComplainUnread(file, bytes.outcome);
      tally.Unread();
      continue;
    }
    tally.Add(file, check::CheckDataFile(bytes.bytes, *role).findings);
  }
  return tally.Finish();
}

// The configuration, found exactly as yestral finds it; nothing after a
// complaint.
std::optional<run::Configuration> FindConfiguration() {
  platform::InputStream input;
  run::ConfigurationSearch search = run::FindConfiguration(input);
  if (!search.place) {
    Complain(std::string(run::kConfigurationName) + " is neither in the current directory nor along PATH");
  } else if (!search.configuration) {
    Complain("cannot read the configuration file " + *search.place);
  }
  return std::move(search.configuration);
}

int CheckConfiguredFiles(bool show_year) {
  const std::optional<run::Configuration> configuration = FindConfiguration();
  if (!configuration) return kExitTrouble;
  const check::DataSet data_set = check::CheckDataSet(configuration->path);
  bool unread = false;
  for (const check::DataFile& file : data_set) {
    if (file.read == check::ReadOutcome::kTooLarge) {
      ComplainUnread(file.name, file.read);
      unread = true;
    }
  }
  if (show_year) {
    Write(check::FormatYear(data_set));
    return unread ? kExitTrouble : kExitNothingFound;
  }
  Tally tally;
  for (const check::DataFile& file : data_set) {
    if (file.report) {
      tally.Add(file.name, file.report->findings);
    } else if (file.read == check::ReadOutcome::kCannotOpen) {
      tally.Add(file.name, {check::MissingFileFinding(file.role)});
    } else {
      tally.Unread();
    }
  }
  return tally.Finish();
}

int WriteBulletin(const Options& options) {
  const std::optional<platform::LocalDate> date = check::ParseDate(options.date);
  if (!date) {
    Complain("--date takes a date of the calendar as MM-DD or YYYY-MM-DD, not \"" + options.date + "\"");
    return kExitTrouble;
  }
  if (!FindConfiguration()) return kExitTrouble;
  // The run itself, with its messages on standard error: 0 or 1 as yestral's.
  return run::RunBulletin(*date, run::BulletinTarget::kStandardOutput, options.plain);
}

int ParseAndRun(int argc, char** argv) {
  CLI::App app{"Finds the traps in yestral's data files that cost a bulletin its records, line by line.\n"
               "Without FILE, checks the day files and wit.wit of the yestral.cfg that yestral finds.",
               "yestral-check"};
  Options options;
  CLI::Option* files = app.add_option("FILE", options.files, "Data files to check instead")->type_name("FILE");
  app.add_option("--kind", options.kind, "What the FILEs are (default: told by their names)")
      ->check(CLI::IsMember({"day", "wit"}))
      ->needs(files);
  CLI::Option* date =
      app.add_option("--date", options.date, "Write the bulletin yestral would write on that date (MM-DD or"
                                             " YYYY-MM-DD) to standard output")
                             ->type_name("DATE");
  app.add_flag("--plain", options.plain, "With --date: without colours and with LF line ends")->needs(date);
  CLI::Option* year = app.add_flag("--year", options.year, "Show how much each date of the year shows");
  files->excludes(date)->excludes(year);
  date->excludes(year);
  app.set_version_flag("--version", "yestral-check " YESTRAL_VERSION);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      std::ostringstream help;
      std::ostringstream ignored;
      (void)app.exit(error, help, ignored);
      Write(help.str());
      return kExitNothingFound;
    }
    Complain(std::string(error.what()) + "\n(yestral-check --help lists the options)");
    return kExitTrouble;
  }

  if (date->count() > 0) return WriteBulletin(options);
  if (!options.files.empty()) return CheckFiles(options);
  return CheckConfiguredFiles(options.year);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return ParseAndRun(argc, argv);
  } catch (...) {
    // Only running out of memory can get here; say so in a word and stop.
    yestral::platform::WriteErrorMessage("yestral-check: out of memory\n");
    return kExitTrouble;
  }
}
