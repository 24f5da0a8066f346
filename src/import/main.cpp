// yestral-import: brings events, birthdays and witticisms from calendar
// files, fortune files, vCards and iCalendar files into yestral's data files.
#include <CLI/CLI.hpp>
#include <map>

#include "config/config.h"
#include "import/import.h"
#include "platform/platform.h"
#include "cli/command_line.h"

namespace {

using namespace yestral;

void Complain(const std::string& message) { platform::WriteErrorReport("yestral-import: " + message + "\n"); }

// The prefix of the data files: --into's directory, or what yestral.cfg says.
std::optional<std::string> DataPrefix(const std::string& into) {
  if (!into.empty()) return into.ends_with('/') || into.ends_with('\\') ? into : into + "/";
  platform::InputStream input;
  config::ConfigurationSearch search = config::FindConfiguration(input);
  for (const std::string& line : search.passed_over) Complain(line);
  if (!search.place) {
    Complain(std::string(config::kConfigurationName) +
             " is neither in the current directory nor along PATH; name the data directory with --into DIR");
    return std::nullopt;
  }
  if (!search.configuration) {
    Complain("cannot read the configuration file " + *search.place);
    return std::nullopt;
  }
  return search.configuration->path;
}

int ParseAndRun(int argc, char** argv) {
  CLI::App app{
      "Brings events, birthdays and witticisms from other programs' files into yestral's data files.\n"
      "The data files are those of the yestral.cfg that yestral finds, or those in --into DIR.",
      "yestral-import"};
  import::ImportOptions options;
  std::string source;
  std::string into;
  std::string encoding = "utf-8";
  const std::map<std::string, import::Source> sources = {{"calendar", import::Source::kCalendar},
                                                         {"fortune", import::Source::kFortune},
                                                         {"vcard", import::Source::kVcard},
                                                         {"icalendar", import::Source::kIcalendar}};
  const std::map<std::string, daydata::NoBreakSpace> encodings = {{"utf-8", daydata::NoBreakSpace::kUtf8},
                                                                  {"cp437", daydata::NoBreakSpace::kCp437},
                                                                  {"latin1", daydata::NoBreakSpace::kLatin1}};
  app.add_option("SOURCE", source, "What the FILEs are: calendar, fortune, vcard or icalendar")
      ->required()
      ->check(CLI::IsMember({"calendar", "fortune", "vcard", "icalendar"}));
  app.add_option("FILE", options.files, "The files to import")->required()->type_name("FILE");
  app.add_option("--into", into, "Write the data files in DIR instead")->type_name("DIR");
  CLI::Option* birthdays =
      app.add_flag("--birthdays", options.birthdays, "calendar, icalendar: the entries are birthdays, not events");
  app.add_flag("--crlf", options.crlf, "New data files get CR LF line ends (existing ones keep theirs)");
  app.add_flag("--dry-run", options.dry_run, "Report what would be added, and write nothing");
  app.add_flag("--verbose", options.verbose,
               "Note every entry; otherwise two of each kind of note in a file, and how many there are");
  CLI::Option* seed =
      app.add_option("--seed", options.seed, "fortune: the number that shuffles the fortunes (default 1)");
  CLI::Option* max_lines = app.add_option("--max-lines", options.max_lines,
                                          "fortune: take only fortunes of at most N bulletin lines"
                                          " (default 3)")
                               ->check(CLI::Range(std::size_t{1}, std::size_t{366}))
                               ->type_name("N");
  app.add_option("--encoding", encoding,
                 "How the data files are written: utf-8, cp437 or latin1 (default utf-8);"
                 " it decides the no-break space that joins words")
      ->check(CLI::IsMember({"utf-8", "cp437", "latin1"}));
  app.set_version_flag("--version", "yestral-import " YESTRAL_VERSION);

  if (const std::optional<int> ended = cli::ParseCommandLine(app, argc, argv, import::kExitAllIn, import::kExitTrouble)) {
    return *ended;
  }
  options.source = sources.at(source);
  if (options.source == import::Source::kIcalendar) {
    if (const std::optional<std::string> unavailable = import::IcalendarUnavailable()) {
      Complain(*unavailable);
      return import::kExitTrouble;
    }
  }
  const bool fortune = options.source == import::Source::kFortune;
  if (birthdays->count() > 0 && (fortune || options.source == import::Source::kVcard)) {
    Complain("--birthdays is for calendar and icalendar; " + source + " gives " +
             (fortune ? "witticisms" : "birthdays") + " anyway");
    return import::kExitTrouble;
  }
  if (!fortune && (seed->count() > 0 || max_lines->count() > 0)) {
    Complain("--seed and --max-lines are for fortune files");
    return import::kExitTrouble;
  }
  options.no_break_space = encodings.at(encoding);

  const std::optional<std::string> prefix = DataPrefix(into);
  if (!prefix) return import::kExitTrouble;
  options.prefix = *prefix;
  const import::ImportOutcome outcome = import::RunImport(options);
  platform::WriteReport(outcome.report);
  platform::WriteErrorReport(outcome.errors);
  return outcome.exit_status;
}

}  // namespace

int main(int argc, char** argv) {
  if (!yestral::platform::OpenStandardStreams()) return yestral::import::kExitTrouble;
  try {
    return ParseAndRun(argc, argv);
  } catch (...) {
    // Running out of memory, or a fault of this program (an .at() out of
    // range, say): say so in a word and stop.
    yestral::platform::WriteErrorMessage("yestral-import: stopped by an internal error (out of memory?)\n");
    return yestral::import::kExitTrouble;
  }
}
