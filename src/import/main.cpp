// yestral-import: brings events, birthdays and witticisms from calendar
// files, fortune files, vCards and iCalendar files into yestral's data files.
#include <array>
#include <limits>

#include "dataset/dataset.h"
#include "import/import.h"
#include "daydata/dos_text.h"
#include "platform/platform.h"
#include "cli/command_line.h"

namespace {

using namespace yestral;

// For what is refused or found wrong before the import starts. The import's own complaints come
// back in ImportOutcome::errors with the "yestral-import: " prefix already on them, so they do not
// pass through here.
void Complain(const std::string& message) {
  platform::WriteErrorReport("yestral-import: " + cli::Printable(message, "\n") + "\n");
}

// The whole range of ImportOptions::seed, so no seed that passes the check is cut short.
constexpr std::uint64_t kLargestSeed = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMostLines = 366;

// What the data set says, told at once.
class Told : public dataset::Reporter {
 public:
  // Neither method touches the exit status. Trouble while the data set is looked for shows in Find
  // returning nothing, which ParseAndRun turns into kExitTrouble.
  void Note(const cli::Message& line) override { Complain(line.Text()); }
  void Trouble(const cli::Message& line) override { Complain(line.Text()); }
};

int ParseAndRun(int argc, char** argv) {
  cli::CommandLine command_line(
      "yestral-import", YESTRAL_VERSION,
      "Brings events, birthdays and witticisms from other programs' files into yestral's data files.\n"
      "The data files are those of the yestral.cfg that yestral finds, or those in --into DIR.");
  import::ImportOptions options;
  // In the order of the SOURCE choices below, since the index of the chosen word picks the
  // element: "vcard" is choice 2 and gives kVcard. The index lists given to OnlyWith count the
  // same way, so a new source must keep all three in step.
  constexpr std::array<import::Source, 4> kSources = {import::Source::kCalendar, import::Source::kFortune,
                                                      import::Source::kVcard, import::Source::kIcalendar};
  const cli::Entry& source = command_line.ChoiceArgument(
      "SOURCE", "What the FILEs are: calendar, fortune, vcard or icalendar",
      {{"calendar"}, {"fortune"}, {"vcard"}, {"icalendar"}}, true);
  const cli::Entry& files =
      command_line.Argument("FILE", "The files to import", "the files to import", cli::Completion::kFile, true, true);
  const cli::Entry& into = command_line.Value("--into", "DIR", "Write the data files in DIR instead",
                                              "the directory of the data files", cli::Completion::kDirectory);
  // The flags are tied to fields of `options` directly. This one's entry is kept as well, because
  // a later check asks whether it was given.
  const cli::Entry& birthdays = command_line.Flag("--birthdays", options.birthdays,
                                                  "calendar, icalendar: the entries are birthdays, not events");
  command_line.Flag("--crlf", options.crlf, "New data files get CR LF line ends (existing ones keep theirs)");
  command_line.Flag("--dry-run", options.dry_run, "Report what would be added, and write nothing");
  command_line.Flag("--verbose", options.verbose,
                    "Note every entry; otherwise two of each kind of note in a file, and how many there are");
  command_line.Flag("--force", options.force, "Replace data files that are read-only too (keeping their mode)");
  const cli::Entry& seed =
      command_line.Value("--seed", "N", "fortune: the number that shuffles the fortunes, 0 to " +
                                            std::to_string(kLargestSeed) + " (default 1)",
                         "a whole number from 0 to " + std::to_string(kLargestSeed));
  const cli::Entry& max_lines = command_line.Value(
      "--max-lines", "N",
      "fortune: take only fortunes of at most N bulletin lines, 1 to " + std::to_string(kMostLines) + " (default 3)",
      "a whole number from 1 to " + std::to_string(kMostLines));
  const cli::Entry& encoding = command_line.Choice(
      "--encoding", "NAME",
      "How the data files are written: utf8 (utf-8), latin1 (iso-8859-1) or cp437 (ibm437), in any letter case"
      " (default utf8); it decides the no-break space that joins words",
      daydata::EncodingNames());
  const cli::Entry& colour = command_line.ColourOption();
  command_line.OnlyWith(birthdays, source, {0, 3});  // calendar, icalendar
  command_line.OnlyWith(seed, source, {1});          // fortune
  command_line.OnlyWith(max_lines, source, {1});

  // A value means that the run ends here with that exit status. The entries declared above are
  // read only after this call.
  if (const std::optional<int> ended = command_line.Parse(argc, argv, import::kExitAllIn, import::kExitTrouble)) {
    return *ended;
  }
  options.source = kSources.at(*source.choice);
  options.files = files.values;
  // Asked before a source file is opened. Otherwise RunImport would read each file whole and then
  // repeat the same complaint for each.
  if (options.source == import::Source::kIcalendar) {
    if (const std::optional<std::string> unavailable = import::IcalendarUnavailable()) {
      Complain(*unavailable);
      return import::kExitTrouble;
    }
  }
  for (const cli::Entry* number : {&seed, &max_lines}) {
    if (!cli::CommandLine::Given(*number)) continue;
    const bool is_seed = number == &seed;
    const std::optional<std::uint64_t> value =
        cli::WholeNumber(number->text, is_seed ? 0 : 1, is_seed ? kLargestSeed : kMostLines);
    if (!value) {
      command_line.Refuse(number->name + " takes " + number->takes + ", not " + cli::Quoted(number->text));
      return import::kExitTrouble;
    }
    if (is_seed) {
      options.seed = *value;
    } else {
      // The value is at most kMostLines, so the cast loses nothing even where std::size_t has 32
      // bits.
      options.max_lines = static_cast<std::size_t>(*value);
    }
  }
  const bool fortune = options.source == import::Source::kFortune;
  if (cli::CommandLine::Given(birthdays) && (fortune || options.source == import::Source::kVcard)) {
    Complain("--birthdays is for calendar and icalendar; " + source.text + " gives " +
             (fortune ? "witticisms" : "birthdays") + " anyway");
    return import::kExitTrouble;
  }
  // Refused even when the number is the default: what counts is that the option was given.
  if (!fortune && (cli::CommandLine::Given(seed) || cli::CommandLine::Given(max_lines))) {
    Complain("--seed and --max-lines are for fortune files");
    return import::kExitTrouble;
  }
  // Without --encoding this stays UTF-8. The import also converts the source texts to this
  // encoding, and skips those it cannot hold.
  if (encoding.choice) options.no_break_space = daydata::EncodingOfChoice(*encoding.choice);

  Told told;
  const std::optional<dataset::DataSet> data_set = dataset::Find({.into = into.text}, told);
  // `told` has passed on what Find reported, so only the status is left to give.
  if (!data_set) return import::kExitTrouble;
  // Must be set before RunImport, which builds the names of all thirteen data files from it.
  options.prefix = data_set->prefix();
  // Decided for standard output, because the coloured notes are part of the report and not of the
  // complaints.
  options.colour = cli::UseColour(&colour, platform::ReportStream::kOutput);
  const import::ImportOutcome outcome = import::RunImport(options);
  // The report's names and texts are shown printable where they are written;
  // those of the complaints, here: as \xNN, control bytes cannot act on the
  // terminal.
  platform::WriteReport(outcome.report);
  platform::WriteErrorReport(cli::Printable(outcome.errors, "\n"));
  // Both texts are written whatever the status, since a failed import can still have notes and
  // counts to report.
  return outcome.exit_status;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything that may write. If it fails, the exit status alone tells of it.
  if (!yestral::platform::OpenStandardStreams()) return yestral::import::kExitTrouble;
  try {
    // ParseAndRun is an argument, so it has finished, reports written, before StatusAfterReports
    // gets its status.
    return yestral::cli::StatusAfterReports("yestral-import", ParseAndRun(argc, argv), yestral::import::kExitTrouble);
  } catch (...) {
    // Running out of memory, or a fault of this program (an .at() out of
    // range, say): say so in a word and stop.
    yestral::platform::WriteErrorMessage("yestral-import: stopped by an internal error (out of memory?)\n");
    return yestral::import::kExitTrouble;
  }
}
