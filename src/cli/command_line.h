// What yestral's tools share on their command line: one table of options
// parsed by CLI11, every wrong usage told in the tool's own words (naming the
// option and what it takes), --help and --version written as reports, the
// colour of diagnostics, the names of the encodings, and a bash completion
// written from the same table.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/finding.h"
#include "platform/console.h"

namespace yestral::cli {

// What completes the value of an option or an argument.
enum class Completion { kNothing, kFile, kDirectory, kChoice };

// One entry of the table: an option (--name), a flag, or an argument (NAME).
struct Entry {
  std::string name;   // "--date", or an argument's "FILE"
  std::vector<std::string> aliases;  // every name it goes by: "-o" and "--output"
  std::string takes;  // "a date, as MM-DD or YYYY-MM-DD": what the value is, for messages
  Completion completion = Completion::kNothing;
  // Each choice's spellings, the first being the one shown; any letter case.
  std::vector<std::vector<std::string>> choices;
  bool flag = false;
  bool optional_value = false;  // --name alone, or --name=VALUE: never the next word
  bool positional = false;
  bool many = false;      // an argument or option given any number of times
  bool required = false;  // an argument that must be there
  CLI::Option* option = nullptr;
  std::string text;                   // the value as given (the last one for an argument)
  std::vector<std::string> values;    // the values of one given many times, in order
  std::optional<std::size_t> choice;  // the index of the choice taken
};

class CommandLine {
 public:
  // `version` is what --version shows after the program's name.
  CommandLine(std::string program, const std::string& version, std::string description);

  // --name VALUE. An empty value is refused. A short name may come first:
  // "-o,--output".
  Entry& Value(const std::string& name, const std::string& value_name, const std::string& help, std::string takes,
               Completion completion = Completion::kNothing);
  // --name VALUE, given any number of times: each value in `values`, in
  // order; an empty one is refused.
  Entry& Values(const std::string& name, const std::string& value_name, const std::string& help, std::string takes,
                Completion completion = Completion::kNothing);
  // --name WORD, one of `choices` (the first spelling of each is shown).
  Entry& Choice(const std::string& name, const std::string& value_name, const std::string& help,
                std::vector<std::vector<std::string>> choices);
  Entry& Flag(const std::string& name, bool& target, const std::string& help);
  // NAME: one argument, or with `many` any number of them.
  Entry& Argument(const std::string& name, const std::string& help, std::string takes, Completion completion,
                  bool many, bool required);
  // An argument that is one of `choices`.
  Entry& ChoiceArgument(const std::string& name, const std::string& help,
                        std::vector<std::vector<std::string>> choices, bool required);

  // `entry` is used only together with `needed`.
  void Needs(const Entry& entry, const Entry& needed);
  // The two are never given together.
  void Excludes(const Entry& one, const Entry& other);
  // `option` is taken only when the choice argument `argument` is one of
  // `choices`; completion offers it only then. The tool says why it refuses.
  void OnlyWith(const Entry& option, const Entry& argument, std::vector<std::size_t> choices);
  // --color[=WHEN] (auto, always or never; --color alone is auto), for
  // diagnostics and any colour shown. Its value comes only after "=", so the
  // next word stays an argument.
  Entry& ColourOption();

  // Parses the command line. Returns the exit status when the run ends
  // here: `shown` after --help, --version or the hidden --bash-completion,
  // `wrong_usage` after a wrong usage, told on standard error with a pointer
  // to --help. Nothing when the tool goes on.
  std::optional<int> Parse(int argc, char** argv, int shown, int wrong_usage);

  // A wrong usage found by the tool itself: "PROGRAM: MESSAGE" and the
  // pointer to --help, on standard error.
  void Refuse(const std::string& message) const;

  [[nodiscard]] static bool Given(const Entry& entry) { return entry.option->count() > 0; }

  // A bash completion script for the program, from the table.
  [[nodiscard]] std::string BashCompletion() const;

  // The text of --help: the usage line, the description, the arguments and
  // the options with their values, wrapped to 79 columns.
  [[nodiscard]] std::string Help() const;

  [[nodiscard]] const std::string& program() const { return program_; }

 private:
  std::optional<std::string> Check();
  std::optional<std::string> Explain(const CLI::ParseError& error) const;
  [[nodiscard]] const Entry* Find(std::string_view message) const;

  std::string program_;
  std::string description_;
  CLI::App app_;
  std::deque<Entry> entries_;  // stable addresses for the callers' references
  std::vector<std::pair<const Entry*, const Entry*>> needs_;
  std::vector<std::pair<const Entry*, const Entry*>> excludes_;
  struct OnlyWithRule {
    const Entry* option;
    const Entry* argument;
    std::vector<std::size_t> choices;
  };
  std::vector<OnlyWithRule> only_with_;
  const Entry* colour_ = nullptr;
  bool bash_completion_ = false;
};

// A whole number from `low` to `high` written in decimal digits alone; a
// sign, a space or anything beyond `high` is refused.
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t low, std::uint64_t high);

// --- Colour ---------------------------------------------------------------------------

// Whether to colour what goes to `stream`, after --color (nothing for auto):
// always and never decide; otherwise only on a terminal, and only while
// NO_COLOR is unset or empty.
bool UseColour(const Entry* colour_option, platform::ReportStream stream);
// Whether NO_COLOR asks for no colour: set and not empty.
bool NoColourAsked();

// The status a tool ends with: `status`, or `trouble` when a report meant for
// standard output was lost, which is then said on standard error in the
// tool's words, so that a full disk or a closed pipe is never a success.
int StatusAfterReports(std::string_view program, int status, int trouble);

}  // namespace yestral::cli
