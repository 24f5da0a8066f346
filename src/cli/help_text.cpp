// The two texts written from a tool's table of options: its --help, and the
// bash completion script that the package installs.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace yestral::cli {

namespace {

// Writes a tool's --help text and its bash completion script from the entries of its CommandLine.
// Help sorts them into arguments and options and lays each out in two columns; it reads each
// entry's CLI11 option, so those pointers must be set by then. BashCompletion first gathers the
// names, the value completions and the options allowed after each choice, then puts them into one
// shell function, which tries option values first, then option names, then arguments.
constexpr std::size_t kWidth = 79;
constexpr std::size_t kNameColumn = 24;  // where an option's description starts

// `text` wrapped at spaces to kWidth columns; every line but the first is
// indented by `indent`, and the first is taken to start at `start`.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t start) {
  std::string out;
  std::size_t column = start;
  bool line_empty = true;
  while (!text.empty()) {
    const std::size_t space = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(std::min(space + 1, text.size()));
    if (word.empty()) continue;
    // The 1 is the space before the word: from column 70 a word of 8 ends at 79 and stays, one of
    // 9 moves down. A word longer than a line is not split, and line_empty keeps a blank line from
    // coming before it.
    if (!line_empty && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  return out;
}

// "  -o, --output=FILE" or "      --color[=WHEN]" or "  FILE".
std::string NameColumn(const Entry& entry, const std::string& value_name) {
  if (entry.positional) return "  " + entry.name;
  std::string shorts;
  std::string longs;
  for (const std::string& alias : entry.aliases) {
    std::string& to = alias.starts_with("--") ? longs : shorts;
    to += (to.empty() ? "" : ", ") + alias;
  }
  // Six spaces are the width of "  -o, ", so long names line up with or without a short one before
  // them.
  std::string column = shorts.empty() ? "      " : "  " + shorts + ", ";
  column += longs;
  if (entry.optional_value) {
    column += "[=" + value_name + "]";
  } else if (!entry.flag) {
    column += "=" + value_name;
  }
  return column;
}

// One line (or more) of the option list.
std::string ListLine(const std::string& name_column, const std::string& description) {
  std::string line = name_column;
  // At least two spaces part a name from its description. "  -o, --output=FILE" has 19 characters
  // and is filled up to 24; one of 23 or more puts the description on the next line.
  if (line.size() + 2 > kNameColumn) {
    line += "\n" + std::string(kNameColumn, ' ');
  } else {
    line += std::string(kNameColumn - line.size(), ' ');
  }
  return line + Wrapped(description, kNameColumn, kNameColumn) + "\n";
}

std::string FunctionName(const std::string& program) {
  std::string name = "_" + program;
  std::ranges::replace(name, '-', '_');
  return name;
}

std::string Words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// "a|b|c", as bash's case writes alternatives.
std::string Alternatives(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : "|") + name;
  return out;
}

// The bash lines that complete a value of `entry` into COMPREPLY.
std::string CompletionOf(const Entry& entry) {
  switch (entry.completion) {
    case Completion::kFile:
      return "COMPREPLY=($(compgen -f -- \"$cur\"))";
    case Completion::kDirectory:
      return "COMPREPLY=($(compgen -d -- \"$cur\"))";
    case Completion::kChoice: {
      std::vector<std::string> shown(entry.choices.size());
      // A choice must have at least one spelling. The script puts only the typed word into lower
      // case, so the first spelling has to be in lower case to match, and a single plain word, as
      // the list stands unquoted.
      std::ranges::transform(entry.choices, shown.begin(), [](const auto& spellings) { return spellings.front(); });
      // A word given in any letter case completes to the word as shown.
      return "COMPREPLY=(); for word in " + Words(shown) + "; do [[ $word == \"${cur,,}\"* ]] && COMPREPLY+=(\"$word\"); done";
    }
    case Completion::kNothing:
      break;
  }
  return "COMPREPLY=()";
}

}  // namespace

std::string CommandLine::Help() const {
  std::string usage = "Usage: " + program_ + " [OPTION]...";
  std::string arguments;
  std::string options;
  for (const Entry& entry : entries_) {
    const std::string description = entry.option->get_description();
    if (entry.positional) {
      const std::string shown = entry.required ? entry.name : "[" + entry.name + "]";
      usage += " " + shown + (entry.many ? "..." : "");
      arguments += ListLine(NameColumn(entry, entry.name), description);
    } else {
      options += ListLine(NameColumn(entry, entry.option->get_type_name()), description);
    }
  }
  std::string description;
  // Each line of the description is wrapped on its own, so its line breaks and blank lines
  // survive. After the last line `begin` is past the end.
  for (std::size_t begin = 0; begin < description_.size();) {
    const std::size_t feed = std::min(description_.find('\n', begin), description_.size());
    description += Wrapped(std::string_view(description_).substr(begin, feed - begin), 0, 0) + "\n";
    begin = feed + 1;
  }
  options += ListLine("  -h, --help", "Show this help and exit");
  options += ListLine("      --version", "Show the version and exit");
  return usage + "\n" + description + (arguments.empty() ? "" : "\nArguments:\n" + arguments) + "\nOptions:\n" +
         options;
}

std::string CommandLine::BashCompletion() const {
  std::vector<std::string> options = {"--help", "--version"};
  std::vector<std::string> with_values;
  std::vector<std::string> with_attached_values;
  std::vector<const Entry*> arguments;
  std::string values;
  for (const Entry& entry : entries_) {
    if (entry.positional) {
      arguments.push_back(&entry);
      continue;
    }
    // Only the entry's name is offered, while the patterns made from its aliases recognise the
    // other forms too.
    options.push_back(entry.name);
    if (entry.flag) continue;
    const std::string names = Alternatives(entry.aliases);
    if (entry.optional_value) {
      with_attached_values.push_back(names);
      // Without the = this case ends with no return, and the word goes on to be completed as an
      // argument.
      values += "    " + names + ") if ((attached)); then " + CompletionOf(entry) + "; return; fi ;;\n";
    } else {
      with_values.push_back(names);
      values += "    " + names + ") " + CompletionOf(entry) + "; return ;;\n";
    }
  }
  // The options offered after each choice of an argument that some options
  // go with only.
  std::string offered = "    local offered='" + Words(options) + "'\n";
  for (std::size_t position = 0; position < arguments.size(); ++position) {
    const Entry& argument = *arguments[position];
    std::string cases;
    for (std::size_t choice = 0; choice < argument.choices.size(); ++choice) {
      std::vector<std::string> taken = {"--help", "--version"};
      bool narrower = false;
      for (const Entry& entry : entries_) {
        if (entry.positional) continue;
        // An option drops out when a rule ties it to this argument without listing this choice;
        // rules about another argument have no say.
        const bool goes = std::ranges::none_of(only_with_, [&](const OnlyWithRule& rule) {
          return rule.option == &entry && rule.argument == &argument && std::ranges::find(rule.choices, choice) == rule.choices.end();
        });
        if (goes) taken.push_back(entry.name);
        narrower = narrower || !goes;
      }
      if (!narrower) continue;
      cases += "      " + Alternatives(argument.choices[choice]) + ") offered='" + Words(taken) + "' ;;\n";
    }
    if (!cases.empty()) offered += "    case ${given[" + std::to_string(position) + "],,} in\n" + cases + "    esac\n";
  }
  // The order matters: a completed value returns at once, so arguments are counted only for a word
  // that is no option's value. At "--date=" cur is the = itself and is emptied; at "--date=0" prev
  // is the =, and the option is two words back.
  std::string script = "# bash completion for " + program_ + ", written by " + program_ + " from its options\n" +
                       FunctionName(program_) + "() {\n" +
                       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i attached=0 word\n"
                       "  local -a given=()\n"
                       "  # --name=VALUE comes as three words: --name, = and VALUE.\n"
                       "  if [[ $cur == = ]]; then\n"
                       "    cur=\n"
                       "    attached=1\n"
                       "  elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then\n"
                       "    prev=${COMP_WORDS[COMP_CWORD-2]}\n"
                       "    attached=1\n"
                       "  fi\n"
                       "  case $prev in\n" +
                       values +
                       "  esac\n"
                       "  # The arguments before this one, options and their values left out.\n"
                       "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
                       "    case ${COMP_WORDS[i]} in\n";
  // Steps over the value, and the = if there is one. From an option at i = 2, a = at 3 takes i to
  // 4 and the loop on to 5. With no names the pattern would be empty, which bash cannot parse.
  if (!with_values.empty()) {
    script += "      " + Alternatives(with_values) + ") [[ ${COMP_WORDS[i+1]} == = ]] && ((i++)); ((i++)) ;;\n";
  }
  // Only a = marks a value here, so after the bare option the next word still counts as an
  // argument.
  if (!with_attached_values.empty()) {
    script += "      " + Alternatives(with_attached_values) + ") [[ ${COMP_WORDS[i+1]} == = ]] && ((i += 2)) ;;\n";
  }
  script +=
      "      -*) ;;\n"
      "      *) given+=(\"${COMP_WORDS[i]}\") ;;\n"
      "    esac\n"
      "  done\n"
      "  if [[ $cur == -* ]]; then\n" +
      offered +
      "    COMPREPLY=($(compgen -W \"$offered\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  case ${#given[@]} in\n";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const bool last = i + 1 == arguments.size();
    // The number of arguments already given is the position of the one being typed. One argument
    // and then a repeated one give 0) and *), so the second and all later words complete alike.
    script += "    " + (last && arguments[i]->many ? std::string("*") : std::to_string(i)) + ") " +
              CompletionOf(*arguments[i]) + " ;;\n";
  }
  // Past the last argument nothing is offered. The test for empty comes first because back() needs
  // an element.
  if (arguments.empty() || !arguments.back()->many) script += "    *) COMPREPLY=() ;;\n";
  script += "  esac\n"
            "}\n"
            "complete -o filenames -F " +
            FunctionName(program_) + " " + program_ + "\n";
  return script;
}

}  // namespace yestral::cli
