// yestral-export: writes the events and birthdays that yestral's bulletins
// show as one iCalendar file, for phones and web calendars.
#include <array>
#include <limits>

#include "cli/command_line.h"
#include "config/config.h"
#include "dataset/dataset.h"
#include "export/export.h"
#include "daydata/dos_text.h"
#include "platform/platform.h"

namespace {

using namespace yestral;

void Complain(const std::string& message) {
  platform::WriteErrorReport("yestral-export: " + cli::Printable(message, "\n") + "\n");
}

// What the data set says, told at once.
class Told : public dataset::Reporter {
 public:
  void Note(const cli::Message& line) override { Complain(line.Text()); }
  void Trouble(const cli::Message& line) override { Complain(line.Text()); }
};

// Why the calendar may not go to `output`: it would take the place of a file
// that yestral reads. Nothing when it may.
std::optional<std::string> RefuseOutput(const std::string& output, const dataset::DataSet& data_set) {
  const std::optional<config::BulletinRefusal> refusal =
      config::RefuseBulletin(output, data_set.prefix(), data_set.configuration());
  if (refusal != config::BulletinRefusal::kNamesAnInput && refusal != config::BulletinRefusal::kNamesAConfiguration) {
    return std::nullopt;
  }
  return "will not write the calendar to " + output + ": " + std::string(config::RefusalReason(*refusal));
}

// The calendar file is read before it is replaced only to look at what
// the name holds; an old calendar of any size is no reason to stop.
constexpr std::size_t kOldCalendarLimit = std::numeric_limits<std::size_t>::max();

// Why the calendar did not go to a file, and whether a file was there to
// be left as it was.
struct Refusal {
  // Read through the optional that WriteCalendarFile returns, which cppcheck misses.
  // cppcheck-suppress unusedStructMember
  std::string reason;
  bool file_there = true;
};

// Puts the calendar in place of `name` whole, or leaves `name` as it was:
// only a regular file (also at the end of a link) that its owner and the
// user may write is replaced, or a new one made. What the name holds is
// looked at through an opened descriptor, and the rename checks that it is
// still that file (or still none). Nothing on success, or why not.
std::optional<Refusal> WriteCalendarFile(const std::string& name, const std::string& calendar) {
  const platform::FileBytes target = platform::ReadFileForReplacing(name, kOldCalendarLimit);
  switch (target.outcome) {
    case platform::ReadOutcome::kRead:
      // A read-only file is its owner's "do not touch", as for the run's bulletin.
      if (target.read_only || platform::ObstacleToCreating(target.replaced) == platform::CreateObstacle::kReadOnly) {
        return Refusal{.reason = std::string(config::RefusalReason(config::BulletinRefusal::kReadOnly))};
      }
      break;
    case platform::ReadOutcome::kMissing:
      break;
    case platform::ReadOutcome::kUntrustedLink:
      return Refusal{.reason = "the link " + target.replaced +
                               " belongs to another user and leads to a file that is not theirs"};
    case platform::ReadOutcome::kCannotOpen:
    case platform::ReadOutcome::kReadError:
    case platform::ReadOutcome::kTooLarge:
      return Refusal{.reason = target.failure.empty() ? std::string("it cannot be read") : target.failure,
                     // "Not a directory" on the way to it: there is no such file.
                     .file_there = target.outcome != platform::ReadOutcome::kCannotOpen ||
                                   platform::IdentifyFile(target.replaced.empty() ? name : target.replaced)};
  }
  std::string reason;
  const std::optional<platform::StagedFile> staged = platform::StageReplacement(target, calendar, &reason);
  if (staged && platform::CommitStagedFile(*staged, &reason)) return std::nullopt;
  return Refusal{.reason = reason.empty() ? std::string("it cannot be replaced") : reason,
                 .file_there = target.outcome == platform::ReadOutcome::kRead};
}

int ParseAndRun(int argc, char** argv) {
  cli::CommandLine command_line(
      "yestral-export", YESTRAL_VERSION,
      "Writes the events and birthdays that yestral's bulletins show as one iCalendar file.\n"
      "The data files are those of the yestral.cfg that yestral finds, or those in --into DIR.");
  exporting::ExportOptions options;
  bool dry_run = false;
  command_line.ChoiceArgument("FORMAT", "What to write: icalendar", {{"icalendar"}}, true);
  const cli::Entry& output_option =
      command_line.Value("-o,--output", "FILE", "Write the calendar to FILE (replaced whole) instead of standard output; - is standard output",
                         "the name of the calendar file", cli::Completion::kFile);
  const cli::Entry& into = command_line.Value("--into", "DIR", "Read the data files in DIR instead",
                                              "the directory of the data files", cli::Completion::kDirectory);
  command_line.Flag("--witticisms", options.witticisms, "Add each date's witticism as an event of its own");
  command_line.Flag("--dry-run", dry_run, "Count what would be exported, and write nothing");
  const cli::Entry& encoding = command_line.Choice(
      "--encoding", "NAME",
      "How the data files are written: utf8 (utf-8), latin1 (iso-8859-1) or cp437 (ibm437), in any letter case"
      " (default utf8); the calendar is always UTF-8",
      daydata::EncodingNames());
  const cli::Entry& colour = command_line.ColourOption();

  if (const std::optional<int> ended =
          command_line.Parse(argc, argv, exporting::kExitExported, exporting::kExitTrouble)) {
    return *ended;
  }
  if (encoding.choice) options.encoding = daydata::EncodingOfChoice(*encoding.choice);
  // "-" is standard output, as for most tools; ./- names a file "-".
  const std::string output = output_option.text == "-" ? std::string() : output_option.text;
  Told told;
  const std::optional<dataset::DataSet> data_set = dataset::Find({.into = into.text}, told);
  if (!data_set) return exporting::kExitTrouble;
  if (!output.empty() && !dry_run) {
    if (const std::optional<std::string> refusal = RefuseOutput(output, *data_set)) {
      Complain(*refusal);
      return exporting::kExitTrouble;
    }
  }
  options.prefix = data_set->prefix();
  options.count_only = dry_run;

  const exporting::ExportOutcome outcome = exporting::RunExport(options);
  if (!outcome.unread.empty()) {
    for (const std::string& complaint : outcome.unread) Complain(complaint);
    Complain("nothing was written");
    return exporting::kExitTrouble;
  }
  // The notes go to standard error when the calendar takes standard output.
  const platform::ReportStream notes_stream =
      output.empty() && !dry_run ? platform::ReportStream::kError : platform::ReportStream::kOutput;
  const bool coloured = cli::UseColour(&colour, notes_stream);
  std::string report;
  for (const exporting::Note& note : outcome.notes) report += exporting::FormatNote(note, coloured);
  const std::string left_out =
      outcome.left_out == 0 ? "" : "; " + std::to_string(outcome.left_out) + " not shown by any bulletin, left out";
  if (dry_run) {
    platform::WriteReport(report + exporting::CountsOf(outcome) + " to export" + left_out + "\n");
    return exporting::kExitExported;
  }
  if (output.empty()) {
    // Standard output carries the calendar: the report goes to standard error.
    platform::OutputStream out;
    out.AttachStandardOutput();
    out.SetLineFeedsOnly(true);  // libical's CR LF as they are
    out.Write(outcome.calendar);
    platform::WriteErrorReport(report);
    if (!out.Close()) {
      Complain("cannot write the calendar to standard output");
      return exporting::kExitTrouble;
    }
    return exporting::kExitExported;
  }
  if (const std::optional<Refusal> refused = WriteCalendarFile(output, outcome.calendar)) {
    // Only a file that is there can be left as it was.
    Complain("cannot write " + cli::Printable(output) + ": " + refused->reason +
             (refused->file_there ? "; it is left as it was" : "; nothing was written"));
    return exporting::kExitTrouble;
  }
  platform::WriteReport(report + cli::Printable(output) + ": " + exporting::CountsOf(outcome) + " exported" + left_out +
                        "\n");
  return exporting::kExitExported;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return yestral::cli::StatusAfterReports("yestral-export", ParseAndRun(argc, argv), yestral::exporting::kExitTrouble);
  } catch (...) {
    // Running out of memory, or a fault of this program: say so in a word
    // and stop, with nothing written.
    yestral::platform::WriteErrorMessage("yestral-export: stopped by an internal error (out of memory?)\n");
    return yestral::exporting::kExitTrouble;
  }
}
