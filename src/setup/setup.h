// yestral-setup: lays out one user's data directory and configuration file,
// checking the configuration's limits before anything is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/config.h"

namespace yestral::setup {

// A first line of exactly kPrefixLimit bytes leaves the second read at its
// line feed, so the bulletin's name would come out empty: one byte less.
inline constexpr std::size_t kPrefixMost = config::kPrefixLimit - 1;
inline constexpr std::size_t kBulletinNameMost = config::kBulletinNameLimit;

// Where the configuration goes, below the home directory: a directory that
// is on PATH in most desktop set-ups.
inline constexpr std::string_view kConfigurationDirectory = ".local/bin";

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // a check failed: nothing was written
inline constexpr int kExitTrouble = 2;  // wrong usage, unreadable samples, a failed write

// What the user asked for, as given on the command line.
struct Request {
  std::optional<std::string> directory;  // the data directory (default ~/yestral/)
  std::optional<std::string> bulletin;   // the bulletin file (default ~/today.txt)
  bool examples = false;                 // the sample data instead of empty files
  bool force = false;                    // replace an existing configuration
};

// What the plan is made from: the user's surroundings.
struct Surroundings {
  std::string home;
  std::string working_directory;
  std::vector<std::string> search_path;  // PATH's entries in order
  std::string examples_directory;        // where the sample data lie
};

// Everything setup will write, all names absolute.
struct Plan {
  std::string data_directory;  // the prefix: ends in "/"
  std::string bulletin;
  std::string configuration_directory;
  std::string configuration_file;
  bool configuration_on_search_path = false;
};

// `name` made absolute against `working_directory` and lexically tidied
// ("a//b/./c" is "a/b/c"); a trailing "/" is dropped.
std::string AbsoluteName(std::string_view name, std::string_view working_directory);

// The plan for the request, or the message that says why it cannot be
// carried out (the limits, a name that cannot stand in the file) and which
// shorter place would do.
std::variant<Plan, std::string> MakePlan(const Request& request, const Surroundings& surroundings);

// `word` as a shell reads it back: quoted where it holds more than plain
// name characters.
std::string ShellWord(const std::string& word);

// The configuration file's bytes: the prefix line, then the bulletin line.
std::string ConfigurationText(const Plan& plan);

// What a finished setup printed and its exit status.
struct Outcome {
  int status = kExitDone;
  std::string output;  // for standard output
  std::string errors;  // for standard error
};

// Checks everything, then writes the data files, the configuration and the
// closing advice. Nothing is written when a check fails.
Outcome Setup(const Request& request, const Surroundings& surroundings);

}  // namespace yestral::setup
