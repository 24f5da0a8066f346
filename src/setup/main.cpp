// yestral-setup: sets one user up for yestral in one step.
#include <CLI/CLI.hpp>

#include "platform/platform.h"
#include "cli/command_line.h"
#include "setup/setup.h"

namespace {

using namespace yestral;

void Complain(const std::string& message) { platform::WriteErrorReport("yestral-setup: " + message + "\n"); }

// The samples are installed with the package's data; YESTRAL_EXAMPLES_DIR
// points elsewhere, such as to examples/ in the source tree.
std::string ExamplesDirectory() {
  return platform::EnvironmentValue("YESTRAL_EXAMPLES_DIR").value_or(YESTRAL_EXAMPLES_DIR);
}

int ParseAndRun(int argc, char** argv) {
  CLI::App app{"Sets you up for yestral: creates the data directory DIR (default ~/yestral/) with the twelve day"
               " files and wit.wit, and writes yestral.cfg into the home directory (and into ~/.local/bin where the"
               " names fit). Never overwrites a file.",
               "yestral-setup"};
  setup::Request request;
  std::string directory;
  std::string bulletin;
  CLI::Option* directory_option =
      app.add_option("DIR", directory, "The data directory (at most 22 bytes with its final /)")->type_name("DIR");
  CLI::Option* bulletin_option =
      app.add_option("--bulletin", bulletin, "The bulletin file yestral writes (default ~/today.txt; at most 31 bytes)")
          ->type_name("FILE");
  app.add_flag("--examples", request.examples, "Fill the data files with the samples instead of leaving them empty");
  app.add_flag("--force", request.force, "Replace an existing yestral.cfg (data files are never replaced)");
  bool login = false;
  bool undo_login = false;
  CLI::Option* login_option =
      app.add_flag("--login", login, "Only add a block to ~/.profile that writes and shows the bulletin at login");
  CLI::Option* undo_login_option = app.add_flag("--undo-login", undo_login, "Only remove that block again");
  for (CLI::Option* option : {login_option, undo_login_option}) {
    for (const char* setup_option : {"DIR", "--bulletin", "--examples", "--force"}) option->excludes(setup_option);
  }
  login_option->excludes(undo_login_option);
  app.set_version_flag("--version", "yestral-setup " YESTRAL_VERSION);

  if (const std::optional<int> ended = cli::ParseCommandLine(app, argc, argv, setup::kExitDone, setup::kExitTrouble)) {
    return *ended;
  }
  if (directory_option->count() > 0) request.directory = directory;
  if (bulletin_option->count() > 0) request.bulletin = bulletin;

  const std::optional<std::string> home = platform::HomeDirectory();
  const std::optional<std::string> working_directory = platform::WorkingDirectory();
  if (!home || !working_directory) {
    Complain(!home ? "HOME is not set, so there is no home directory to set up"
                   : "cannot read the current directory");
    return setup::kExitTrouble;
  }
  const auto report = [](const setup::Outcome& outcome) {
    platform::WriteReport(outcome.output);
    if (!outcome.errors.empty()) Complain(outcome.errors.substr(0, outcome.errors.size() - 1));
    return outcome.status;
  };
  if (login || undo_login) return report(login ? setup::AddLogin(*home) : setup::RemoveLogin(*home));
  const setup::Surroundings surroundings{.home = *home,
                                         .working_directory = *working_directory,
                                         .search_path = platform::SearchPathEntries(),
                                         .examples_directory = ExamplesDirectory()};
  return report(setup::Setup(request, surroundings));
}

}  // namespace

int main(int argc, char** argv) {
  if (!yestral::platform::OpenStandardStreams()) return yestral::setup::kExitTrouble;
  try {
    return ParseAndRun(argc, argv);
  } catch (...) {
    // Running out of memory, or a fault of this program (an .at() out of
    // range, say): say so in a word and stop.
    yestral::platform::WriteErrorMessage("yestral-setup: stopped by an internal error (out of memory?)\n");
    return yestral::setup::kExitTrouble;
  }
}
