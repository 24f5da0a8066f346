/*
 * Declares a program's options and arguments to the CLI11 parser, checks what was given, and words
 * the refusals itself. Each declaring call appends an Entry to entries_ and binds the parser to a
 * field of it or to the caller's flag; Needs and Excludes link entries by address. Entries must
 * therefore stay where they are, and all declarations must come before Parse. Parse runs the
 * library, answers requests for help, version and completion, and then has Check test the entries
 * and resolve choices. The free functions at the end read numbers and settle colour and exit
 * status.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/console.h"
#include "platform/user_setup.h"

namespace yestral::cli {

namespace {

// Changes only ASCII A to Z, whatever the locale, so the bytes of UTF-8 letters pass unchanged.
// Check compares the result with the spellings of a choice, so those must be declared in lower
// case.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return out;
}

// "utf8 (or utf-8), latin1 (or iso-8859-1) or cp437 (or ibm437)"
std::string ChoicesTaken(const std::vector<std::vector<std::string>>& choices) {
  std::vector<std::string> shown;
  for (const std::vector<std::string>& spellings : choices) {
    // The first spelling is the one shown as the main name, so each choice needs at least one.
    // Auto, tty and if-tty give "auto (or tty, if-tty)".
    std::string one = spellings.front();
    if (spellings.size() > 1) {
      one += " (or " + JoinedList({spellings.begin() + 1, spellings.end()}, ", ") + ")";
    }
    shown.push_back(one);
  }
  return JoinedList(shown, " or ");
}


// "-o,--output" as its names; the last, long one names it in messages.
void Name(Entry& entry, const std::string& names) {
  // When no comma is left, `comma` becomes the length, and the next begin lies past the end and
  // stops the loop. "-o,--output" has length 11: begin goes 0, 3, 12. At least one name is stored
  // even for an empty string, so back() below is valid.
  for (std::size_t begin = 0; begin <= names.size();) {
    const std::size_t comma = std::min(names.find(',', begin), names.size());
    entry.aliases.push_back(names.substr(begin, comma - begin));
    begin = comma + 1;
  }
  entry.name = entry.aliases.back();
}

std::string Label(const Entry& entry) { return entry.positional ? "a " + entry.name : entry.name; }

}  // namespace

// Members are initialised in the order the class declares them, so program_ and description_ must
// be declared before app_, which reads both.
CommandLine::CommandLine(std::string program, const std::string& version, std::string description)
    : program_(std::move(program)), description_(std::move(description)), app_(description_, program_) {
  // Unknown words are collected instead of raising a library error; Check finds them in
  // remaining() and words the refusal.
  app_.allow_extras();
  app_.set_version_flag("--version", program_ + " " + version);
  // Written into the package at build time; no part of the options shown.
  app_.add_flag("--bash-completion", bash_completion_, "Write a bash completion script")->group("");
}

Entry& CommandLine::Value(const std::string& name, const std::string& value_name, const std::string& help,
                          std::string takes, Completion completion) {
  Entry& entry = entries_.emplace_back();
  Name(entry, name);
  entry.takes = std::move(takes);
  entry.completion = completion;
  // The library writes straight into entry.text. TakeLast keeps it from raising its own error on a
  // repeated option; Check sees the repeat by its count and refuses it in the program's words.
  entry.option = app_.add_option(name, entry.text, help)
                     ->type_name(value_name)
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  return entry;
}

Entry& CommandLine::Values(const std::string& name, const std::string& value_name, const std::string& help,
                           std::string takes, Completion completion) {
  Entry& entry = entries_.emplace_back();
  Name(entry, name);
  entry.takes = std::move(takes);
  entry.completion = completion;
  entry.many = true;
  // One value each time: the next word after it stays an argument.
  entry.option = app_.add_option(name, entry.values, help)->type_name(value_name)->expected(1)->take_all();
  return entry;
}

Entry& CommandLine::Choice(const std::string& name, const std::string& value_name, const std::string& help,
                           std::vector<std::vector<std::string>> choices) {
  // The choices are read here for the help wording before the next line moves them away.
  Entry& entry = Value(name, value_name, help, ChoicesTaken(choices), Completion::kChoice);
  entry.choices = std::move(choices);
  return entry;
}

Entry& CommandLine::Flag(const std::string& name, bool& target, const std::string& help) {
  Entry& entry = entries_.emplace_back();
  Name(entry, name);
  entry.flag = true;
  // Makes the library refuse "--flag=value", which Explain turns into "takes no value". The parser
  // writes to the caller's `target`, which has to live until Parse is done.
  entry.option = app_.add_flag(name, target, help)->disable_flag_override();
  return entry;
}

Entry& CommandLine::Argument(const std::string& name, const std::string& help, std::string takes,
                             Completion completion, bool many, bool required) {
  Entry& entry = entries_.emplace_back();
  Name(entry, name);
  entry.takes = std::move(takes);
  entry.completion = completion;
  entry.positional = true;
  entry.many = many;
  // Kept in the entry and not passed to the library, so that a missing argument is reported by
  // Check along with what it takes.
  entry.required = required;
  entry.option = many ? app_.add_option(name, entry.values, help) : app_.add_option(name, entry.text, help);
  entry.option->type_name(name);
  return entry;
}

Entry& CommandLine::ChoiceArgument(const std::string& name, const std::string& help,
                                   std::vector<std::vector<std::string>> choices, bool required) {
  Entry& entry = Argument(name, help, ChoicesTaken(choices), Completion::kChoice, false, required);
  entry.choices = std::move(choices);
  return entry;
}

// Stores addresses, so both entries must be ones that this object returned.
void CommandLine::Needs(const Entry& entry, const Entry& needed) { needs_.emplace_back(&entry, &needed); }

void CommandLine::Excludes(const Entry& one, const Entry& other) { excludes_.emplace_back(&one, &other); }

void CommandLine::OnlyWith(const Entry& option, const Entry& argument, std::vector<std::size_t> choices) {
  only_with_.push_back({.option = &option, .argument = &argument, .choices = std::move(choices)});
}

Entry& CommandLine::ColourOption() {
  // The order matters: UseColour goes by position, with 0 for auto, 1 for always and 2 for never.
  std::vector<std::vector<std::string>> choices = {
      {"auto", "tty", "if-tty"}, {"always", "yes", "force"}, {"never", "no", "none"}};
  Entry& entry = entries_.emplace_back();
  Name(entry, "--color");
  entry.takes = ChoicesTaken(choices);
  entry.completion = Completion::kChoice;
  entry.choices = std::move(choices);
  entry.optional_value = true;
  // A flag whose value, when there is one, follows "="; alone it is auto.
  entry.option = app_.add_flag("--color{auto}", entry.text,
                               "Colour the diagnostics: auto (on a terminal, unless NO_COLOR is set), always or"
                               " never; --color alone is auto (default: auto)")
                     ->type_name("WHEN")
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  colour_ = &entry;
  return entry;
}

// The entry a message of the parser library is about: it starts with the
// entry's name, with or without its dashes.
const Entry* CommandLine::Find(std::string_view message) const {
  const Entry* found = nullptr;
  for (const Entry& entry : entries_) {
    for (const std::string& alias : entry.aliases) {
      const std::string_view full(alias);
      // Tries each name with its dashes and without. For a name that is empty or all dashes, min
      // turns "not found" into the length, and the empty rest is skipped.
      for (const std::string_view name : {full, full.substr(std::min(full.find_first_not_of('-'), full.size()))}) {
        // The name must end where the message ends or before a colon or space, so "--out" does not
        // match a message about "--output".
        const bool named = !name.empty() && message.starts_with(name) &&
                           (message.size() == name.size() || message[name.size()] == ':' || message[name.size()] == ' ');
        // Among several matches the entry with the longest name wins; on a tie the first declared
        // stays.
        if (named && (found == nullptr || entry.name.size() > found->name.size())) found = &entry;
      }
    }
  }
  return found;
}

// What went wrong in the parser library's terms, in the program's own.
std::optional<std::string> CommandLine::Explain(const CLI::ParseError& error) const {
  // A string is returned on every path, which Parse relies on when it dereferences the result.
  const Entry* entry = Find(error.what());
  if (entry == nullptr) return "the command line cannot be read";
  if (entry->flag) return entry->name + " takes no value";
  return entry->name + " takes " + entry->takes + "; none was given";
}

// Returns the first problem found, in the order stray words, single entries, then links between
// entries. It also sets entry.choice, which later code reads, so it is more than a test.
std::optional<std::string> CommandLine::Check() {
  const std::vector<std::string> extras = app_.remaining();
  if (!extras.empty()) {
    const std::string& extra = extras.front();
    // A lone "-" is not taken for an option; it is reported as an argument too many.
    if (extra.size() > 1 && extra.starts_with('-')) return Quoted(extra) + " is not an option of " + program_;
    return Quoted(extra) + " is one argument too many";
  }
  for (Entry& entry : entries_) {
    if (entry.option->count() == 0) {
      if (entry.required) return entry.name + " is missing: give " + entry.takes;
      continue;
    }
    if (entry.flag) continue;
    if (entry.many) {
      if (const auto empty = std::ranges::find(entry.values, std::string()); empty != entry.values.end()) {
        return entry.name + " takes " + entry.takes + ", not an empty name";
      }
      continue;
    }
    if (!entry.positional && entry.option->count() > 1) {
      return entry.name + " is given more than once; it takes one value: " + entry.takes;
    }
    if (entry.text.empty()) return entry.name + " takes " + entry.takes + ", not an empty value";
    if (!entry.choices.empty()) {
      const std::string lower = Lower(entry.text);
      // Stores the position of the choice, not of the spelling, and stops at the first match:
      // "TTY" is lowered to "tty" and gives 0 for the colour option.
      for (std::size_t i = 0; i < entry.choices.size() && !entry.choice; ++i) {
        if (std::ranges::find(entry.choices[i], lower) != entry.choices[i].end()) entry.choice = i;
      }
      if (!entry.choice) return entry.name + " takes " + entry.takes + ", not " + Quoted(entry.text);
    }
  }
  for (const auto& [entry, needed] : needs_) {
    if (Given(*entry) && !Given(*needed)) return entry->name + " is used only with " + Label(*needed);
  }
  for (const auto& [one, other] : excludes_) {
    if (Given(*one) && Given(*other)) {
      // Puts a positional argument second, so the sentence opens with the option's name and the
      // argument gets its article from Label.
      const auto [first, second] = one->positional ? std::pair(other, one) : std::pair(one, other);
      return first->name + " and " + Label(*second) + " cannot be given together";
    }
  }
  return std::nullopt;
}

// An empty result means the program should go on. Otherwise it is the exit status: `shown` after
// an answered request, `wrong_usage` after a refusal.
std::optional<int> CommandLine::Parse(int argc, char** argv, int shown, int wrong_usage) {
  try {
    app_.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports help and version requests as exceptions too, with a success code, so not every
    // exception here is an error.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      if (dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
        // The library's version text is caught in a string so that it goes out through WriteReport
        // like the other reports.
        std::ostringstream version;
        std::ostringstream ignored;
        (void)app_.exit(error, version, ignored);
        platform::WriteReport(version.str());
      } else {
        platform::WriteReport(Help());
      }
      return shown;
    }
    Refuse(*Explain(error));
    return wrong_usage;
  }
  // Comes before Check, so that the script can be written without the required arguments.
  if (bash_completion_) {
    platform::WriteReport(BashCompletion());
    return shown;
  }
  if (const std::optional<std::string> wrong = Check()) {
    Refuse(*wrong);
    return wrong_usage;
  }
  return std::nullopt;
}

void CommandLine::Refuse(const std::string& message) const {
  platform::WriteErrorReport(program_ + ": " + message + "\n(" + program_ + " --help lists the options)\n");
}

std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t low, std::uint64_t high) {
  std::uint64_t number = 0;
  // Digits only, so signs and spaces are refused, while leading zeros pass: "007" gives 7.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // A number too large for 64 bits sets `error` and is refused rather than wrapped. Both bounds
  // are inclusive.
  if (error != std::errc() || end != text.data() + text.size() || number < low || number > high) return std::nullopt;
  return number;
}

bool NoColourAsked() {
  const std::optional<std::string> value = platform::EnvironmentValue("NO_COLOR");
  // A NO_COLOR that is set but empty counts as not set.
  return value && !value->empty();
}

// To be called after the last report, since a later failed write would go unseen. A failed output
// replaces even a non-zero `status` with `trouble`.
int StatusAfterReports(std::string_view program, int status, int trouble) {
  if (!platform::StandardOutputFailed()) return status;
  platform::WriteErrorReport(std::string(program) + ": the report could not be written whole to standard output\n");
  return trouble;
}

bool UseColour(const Entry* colour_option, platform::ReportStream stream) {
  // The choice is set during Parse, so this has to come after it. An explicit always wins over
  // NO_COLOR and over output that is no terminal; auto, or no option at all, falls through to
  // those two tests.
  if (colour_option != nullptr && colour_option->choice) {
    if (*colour_option->choice == 1) return true;
    if (*colour_option->choice == 2) return false;
  }
  return !NoColourAsked() && platform::IsColourTerminal(stream);
}

}  // namespace yestral::cli
