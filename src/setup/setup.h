// yestral-setup: lays out one user's data directory and configuration file,
// checking the configuration's limits and every target before anything is
// written, and taking back what it wrote when a write fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/config.h"

namespace yestral::setup {

// The second configuration, with absolute names, for runs from any
// directory: below the home directory, in a directory that is on PATH in
// most desktop set-ups.
inline constexpr std::string_view kConfigurationDirectory = ".local/bin";
// The login script that --login adds its block to.
inline constexpr std::string_view kLoginScript = ".profile";

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // a check failed: nothing was written
inline constexpr int kExitTrouble = 2;  // wrong usage, unreadable samples, a failed write

// What the user asked for, as given on the command line.
struct Request {
  std::optional<std::string> directory;  // the data directory (default ~/yestral/)
  std::optional<std::string> bulletin;   // the bulletin file (default ~/today.txt)
  bool examples = false;                 // the sample data instead of empty files
  bool force = false;                    // write the configurations anew over existing ones
  std::optional<int> ahead;              // days of the "Coming up" section; 0 for none
};

// What the plan is made from: the user's surroundings.
struct Surroundings {
  std::string home;
  std::string working_directory;
  std::vector<std::string> search_path;  // PATH's entries in order
  std::string examples_directory;        // where the sample data lie
};

// One configuration file: where it goes and the lines it holds.
struct ConfigurationFile {
  std::string file;      // absolute
  std::string prefix;    // line 1: the data directory with its final "/"
  std::string bulletin;  // line 2
  int ahead = 0;         // line 3, "ahead N", when not 0
};

// Everything setup will write.
struct Plan {
  std::string home;            // absolute and tidy, without a final "/" (except "/")
  std::string data_directory;  // absolute, ends in "/"
  std::string bulletin;        // absolute
  // ~/yestral.cfg, which a run started in the home directory finds first;
  // names below the home directory are written relative to it, so they fit
  // the limits whatever the home directory's length.
  ConfigurationFile home_configuration;
  // ~/.local/bin/yestral.cfg with the absolute names, where they fit the
  // limits, for runs started anywhere.
  std::optional<ConfigurationFile> search_path_configuration;
  bool configuration_directory_on_search_path = false;
};

// `name` made absolute against `working_directory` and lexically tidied
// ("a//b/./c" is "a/b/c"); a trailing "/" is dropped.
std::string AbsoluteName(std::string_view name, std::string_view working_directory);

// The plan for the request, or the message that says why it cannot be
// carried out (the limits, a name that cannot stand in the file).
std::variant<Plan, std::string> MakePlan(const Request& request, const Surroundings& surroundings);

// `word` as a shell reads it back: quoted where it holds more than plain
// name characters.
std::string ShellWord(const std::string& word);

// What a finished setup printed and its exit status.
struct Outcome {
  int status = kExitDone;
  std::string output;  // for standard output
  std::string errors;  // for standard error
};

// Checks everything, then writes the data files, the configurations and the
// closing advice. Nothing is written when a check fails, and what was
// written is removed again when a write fails. On an existing setup (a
// configuration in either place, and no --force), DIR, --bulletin and --ahead
// change only the line each names, in each configuration there; data files
// are made only in a new DIR, and only where there are none.
Outcome Setup(const Request& request, const Surroundings& surroundings);

// --- The login block -----------------------------------------------------------

// The block --login adds to ~/.profile: in an interactive login shell it
// writes the bulletin in the home directory and shows it, leaving the screen
// as the login left it, then resets the terminal's colours. `bulletin` is the
// name the configuration holds, relative to the home directory or absolute.
std::string LoginBlock(const std::string& bulletin);

// `script` with the block added at its end; nothing when a block is there.
std::optional<std::string> WithLoginBlock(std::string_view script, const std::string& bulletin);
// `script` without the block; nothing when it holds none.
std::optional<std::string> WithoutLoginBlock(std::string_view script);

// Adds the block to ~/.profile (creating it when there is none), naming the
// bulletin of the configuration in the home directory; or removes it.
Outcome AddLogin(const std::string& home);
Outcome RemoveLogin(const std::string& home);

// --- The daily mail ------------------------------------------------------------

// The package's user units for the daily mail, and the variable of the
// service's environment that holds the address.
inline constexpr std::string_view kMailService = "yestral-mail.service";
inline constexpr std::string_view kMailTimer = "yestral-mail.timer";
inline constexpr std::string_view kMailAddressVariable = "YESTRAL_MAIL_TO";

// The drop-in that gives the service `address` (which can stand in a mail
// header), quoted as a unit file reads it back.
std::string MailDropIn(const std::string& address);
// Where the user's own units and drop-ins go: $XDG_CONFIG_HOME/systemd/user/
// when that is absolute, ~/.config/systemd/user/ otherwise.
std::string UserUnitDirectory(const std::string& home, const std::optional<std::string>& config_home);
// Writes the drop-in for `address` (in place of an earlier one) and turns the
// timer on through systemctl --user. Refused, with nothing written, for an
// address that cannot stand in a header, or without a configuration in the
// home directory, which the service's run reads.
Outcome SetUpMail(const std::string& home, const std::optional<std::string>& config_home, const std::string& address);

}  // namespace yestral::setup
