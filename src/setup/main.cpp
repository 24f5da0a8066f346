// yestral-setup: sets one user up for yestral in one step.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "cli/command_line.h"
#include "setup/setup.h"

namespace {

using namespace yestral;

// Turns the command line into one of four jobs: the setup itself, adding the login block, removing
// it, or setting up the daily mail. ParseAndRun declares the options, parses them, finds the home
// and current directories, and hands over to the setup function for the job. That function returns
// an Outcome, whose texts are printed here and whose status becomes the exit status. main opens
// the standard streams before all this and turns an exception into kExitTrouble.
void Complain(const std::string& message) { platform::WriteErrorReport("yestral-setup: " + message + "\n"); }

// The samples are installed with the package's data; YESTRAL_EXAMPLES_DIR
// points elsewhere, such as to examples/ in the source tree.
std::string ExamplesDirectory() {
  // The quoted name is the environment variable; the bare one is the directory compiled in, used
  // when the variable gives no value.
  return platform::EnvironmentValue("YESTRAL_EXAMPLES_DIR").value_or(YESTRAL_EXAMPLES_DIR);
}

// The current directory as HOME names it, where it is the home directory or
// lies below it: the system names the directories themselves, which differs
// from HOME where the home is reached through a symbolic link, and a DIR or
// FILE relative to the current directory then lies below the home all the same.
std::string AsHomeNamesIt(const std::string& working_directory, const std::string& home) {
  // The slash added to the home keeps /home/ann2 from passing as a directory below /home/ann.
  if (working_directory == home || working_directory.starts_with(home + "/")) return working_directory;
  const std::optional<platform::FileIdentity> home_identity = platform::IdentifyFile(home);
  if (!home_identity) return working_directory;
  // Tries the whole name, then each parent, cutting at the last slash. With /home/ann a link to
  // /data/ann and the current directory /data/ann/docs, the second try, /data/ann, is the home,
  // and the result is /home/ann/docs. The loop ends at the leading slash, so the root itself is
  // not tried, and end - 1 never wraps.
  for (std::size_t end = working_directory.size(); end > 0 && end != std::string::npos;
       end = working_directory.rfind('/', end - 1)) {
    // Compares the files the names lead to, not their spelling. A parent that cannot be identified
    // gives an empty optional, which cannot equal the home's, known to be filled here.
    if (platform::IdentifyFile(working_directory.substr(0, end)) == home_identity) {
      return home + working_directory.substr(end);
    }
  }
  return working_directory;
}

// Returns the exit status. The order matters: the options are declared before Parse, their values
// are read only after it, and the home is looked up only once the command line has been accepted.
int ParseAndRun(int argc, char** argv) {
  cli::CommandLine command_line(
      "yestral-setup", YESTRAL_VERSION,
      "Sets you up for yestral: creates the data directory DIR (default ~/yestral/) with the twelve day files and"
      " wit.wit, and writes yestral.cfg into the home directory (and into ~/.local/bin where the names fit). On an"
      " existing setup, DIR, --bulletin and --ahead change only the line of yestral.cfg each names. Never"
      " overwrites a data file.");
  // Parse sets the flags' variables in place, here and for login and undo_login below, so they
  // must live until it is done. The Entry references are read after it too, so entries must not
  // move as more options are added.
  setup::Request request;
  const cli::Entry& directory_option =
      command_line.Argument("DIR",
                            "The data directory (default ~/yestral/); a relative DIR is taken from the"
                            " current directory, not from the home directory, and one outside the home gets a"
                            " warning. Below the home, the configuration holds it relative to the home: at most 22"
                            " bytes with its final /",
                            "the data directory", cli::Completion::kDirectory, false, false);
  const cli::Entry& bulletin_option = command_line.Value(
      "--bulletin", "FILE",
      "The bulletin file yestral writes (default ~/today.txt); a relative FILE is taken from the current"
      " directory. Below the home, the configuration holds it relative to the home: at most 31 bytes",
      "the name of the bulletin file", cli::Completion::kFile);
  const cli::Entry& examples_option = command_line.Flag(
      "--examples", request.examples, "Fill the data files with the samples instead of leaving them empty");
  const cli::Entry& force_option =
      command_line.Flag("--force", request.force,
                        "Write yestral.cfg anew over an existing one, with the defaults for what is not named (data"
                        " files are never replaced)");
  const cli::Entry& ahead_option = command_line.Value(
      "--ahead", "N",
      "End the bulletin with the birthdays of the next N days (1 to 31) under \"Coming up\"; 0, or none, leaves"
      " the section out, and on an existing setup 0 removes the line",
      "a number of days from 0 to " + std::to_string(config::kAheadMost), cli::Completion::kNothing);
  bool login = false;
  bool undo_login = false;
  const cli::Entry& login_option = command_line.Flag(
      "--login", login, "Only add a block to ~/.profile that writes and shows the bulletin at login");
  const cli::Entry& undo_login_option = command_line.Flag("--undo-login", undo_login, "Only remove that block again");
  const cli::Entry& mail_option = command_line.Value(
      "--mail", "ADDRESS",
      "Only set up the daily mail: yestral-mail.timer mails the bulletin to ADDRESS every morning (the machine needs"
      " a mail transfer agent, any package that provides /usr/sbin/sendmail)",
      "a mail address");
  // Rules out 15 pairs, each of the three separate jobs with each of the five setup options. A new
  // setup option belongs in the inner list, or it would be accepted beside --login and then
  // ignored.
  for (const cli::Entry* option : {&login_option, &undo_login_option, &mail_option}) {
    for (const cli::Entry* setup_option : {&directory_option, &bulletin_option, &examples_option, &force_option, &ahead_option}) {
      command_line.Excludes(*option, *setup_option);
    }
  }
  command_line.Excludes(login_option, undo_login_option);
  command_line.Excludes(login_option, mail_option);
  command_line.Excludes(undo_login_option, mail_option);

  // A value means that the run is over already, and is its exit status.
  if (const std::optional<int> ended = command_line.Parse(argc, argv, setup::kExitDone, setup::kExitTrouble)) {
    return *ended;
  }
  const std::string& directory = directory_option.text;
  const std::string& bulletin = bulletin_option.text;
  // Only options that were given reach the request. An empty optional lets MakePlan take the
  // default, and keeps "not named" apart from a value such as --ahead 0.
  if (cli::CommandLine::Given(directory_option)) request.directory = directory;
  if (cli::CommandLine::Given(bulletin_option)) request.bulletin = bulletin;
  if (cli::CommandLine::Given(ahead_option)) {
    // Anything but a whole number from 0 to kAheadMost gives no value, so the cast to int below
    // cannot lose anything.
    const std::optional<std::uint64_t> days =
        cli::WholeNumber(ahead_option.text, 0, static_cast<std::uint64_t>(config::kAheadMost));
    if (!days) {
      command_line.Refuse(ahead_option.name + " takes " + ahead_option.takes + ", not " +
                          cli::Quoted(ahead_option.text));
      return setup::kExitTrouble;
    }
    request.ahead = static_cast<int>(*days);
  }

  const std::optional<std::string> home = platform::HomeDirectory();
  const std::optional<std::string> working_directory = platform::WorkingDirectory();
  if (!home) {
    // Tells a home variable that is set but not absolute from one that is not set, so that the
    // message can quote the value.
    const std::optional<platform::IgnoredHome> ignored = platform::HomeNotTaken();
    Complain(ignored ? ignored->variable + " is \"" + ignored->value +
                           "\", which is not an absolute name, so there is no home directory to set up"
                     : std::string("HOME is not set, so there is no home directory to set up"));
    return setup::kExitTrouble;
  }
  if (!working_directory) {
    Complain("cannot read the current directory");
    return setup::kExitTrouble;
  }
  // The errors end in a line feed and Complain adds its own, so the last byte is cut; the test for
  // empty keeps size() - 1 from wrapping. Output is printed on failure too, since SetUpMail may
  // have written its drop-in before systemctl failed.
  const auto report = [](const setup::Outcome& outcome) {
    platform::WriteReport(outcome.output);
    if (!outcome.errors.empty()) Complain(outcome.errors.substr(0, outcome.errors.size() - 1));
    return outcome.status;
  };
  // The exclusions above leave at most one of the three separate jobs, so the order of these tests
  // decides nothing.
  if (login || undo_login) return report(login ? setup::AddLogin(*home) : setup::RemoveLogin(*home));
  if (cli::CommandLine::Given(mail_option)) {
    return report(setup::SetUpMail(*home, platform::EnvironmentValue("XDG_CONFIG_HOME"), mail_option.text));
  }
  // With the current directory named through HOME, a DIR of "data" given in the home becomes
  // /home/ann/data/, which MakePlan can shorten to "data/". The link's target in its place would
  // stay a long absolute name.
  const setup::Surroundings surroundings{.home = *home,
                                         .working_directory = AsHomeNamesIt(*working_directory, *home),
                                         .search_path = platform::SearchPathEntries(),
                                         .examples_directory = ExamplesDirectory()};
  return report(setup::Setup(request, surroundings));
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the parsing, which may already print; a failure here ends the run without a
  // message.
  if (!yestral::platform::OpenStandardStreams()) return yestral::setup::kExitTrouble;
  try {
    return yestral::cli::StatusAfterReports("yestral-setup", ParseAndRun(argc, argv), yestral::setup::kExitTrouble);
  } catch (...) {
    // Running out of memory, or a fault of this program (an .at() out of
    // range, say): say so in a word and stop.
    yestral::platform::WriteErrorMessage("yestral-setup: stopped by an internal error (out of memory?)\n");
    return yestral::setup::kExitTrouble;
  }
}
