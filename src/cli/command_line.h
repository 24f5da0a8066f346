// What yestral's tools share on their command line: options parsed by CLI11,
// --help and --version written as reports, a wrong usage told in the tool's
// own words.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <sstream>

#include "platform/platform.h"

namespace yestral::cli {

// Parses the command line into the options of `app`, which is named after
// the tool. Returns the exit status when the run ends here: `shown` after
// --help or --version, `wrong_usage` after an error, told on standard error
// with a pointer to --help. Nothing when the tool goes on.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, int shown, int wrong_usage) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      std::ostringstream help;
      std::ostringstream ignored;
      (void)app.exit(error, help, ignored);
      platform::WriteReport(help.str());
      return shown;
    }
    platform::WriteErrorReport(app.get_name() + ": " + error.what() + "\n(" + app.get_name() +
                               " --help lists the options)\n");
    return wrong_usage;
  }
}

}  // namespace yestral::cli
