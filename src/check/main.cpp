// yestral-check: finds the traps in yestral's data files, writes the bulletin
// of any date, or shows the year at a glance.
#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "check/check.h"
#include "config/config.h"
#include "dataset/dataset.h"
#include "daydata/daydata.h"
#include "platform/platform.h"
#include "cli/command_line.h"
#include "run/run.h"

namespace {

using namespace yestral;

constexpr int kExitNothingFound = 0;
constexpr int kExitFindings = 1;
constexpr int kExitTrouble = 2;  // a file could not be read, no configuration, wrong usage

constexpr std::string_view kProgram = "yestral-check: ";
constexpr std::size_t kWrittenInOnce = std::size_t{64} * 1024;

// Names in a message may come from yestral.cfg or the command line: their
// control bytes are shown escaped, as those of the data files' words are.
void Complain(const std::string& message) {
  platform::WriteErrorReport(std::string(kProgram) + cli::Printable(message, "\n") + "\n");
}

struct Options {
  std::vector<std::string> files;
  std::optional<daydata::DataFileKind> kind;
  std::string into;  // the data directory, instead of the configuration's
  check::Encoding encoding = check::Encoding::kUtf8;
  bool colour = false;  // diagnostics coloured
  bool plain = false;
  bool year = false;
  bool fix = false;
  bool dry_run = false;
  bool diff = false;
  bool force = false;
};

// Whether the files are to be written: --fix without --dry-run.
bool Writes(const Options& options) { return options.fix && !options.dry_run; }

check::Encoding EncodingOf(const Options& options) { return options.encoding; }

// What the data set says, told at once as the checker's own complaints.
class Told : public dataset::Reporter {
 public:
  void Note(const cli::Message& line) override { Complain(line.Text()); }
  void Trouble(const cli::Message& line) override { Complain(line.Text()); }
};

// What a file over the format's size limit is too large for.
std::string TooLargeToCheck() {
  return "check (more than " + std::to_string(daydata::kDataFileSizeLimit / (std::size_t{1024} * 1024 * 1024)) +
         " GiB)";
}

void ComplainUnread(const std::string& file, const check::FileBytes& bytes) {
  Complain(dataset::WhyUnread(file, bytes, TooLargeToCheck()).Text());
}

// Reads a data file: as it is for a check, or with what replacing it needs
// to know for --fix.
check::FileBytes ReadDataFile(const Options& options, const std::string& name) {
  return Writes(options) ? dataset::ReadForReplacing(name)
                         : platform::ReadFileBytes(name, daydata::kDataFileSizeLimit);
}

// The writers' lock of the directories of `names`, for --fix, with every
// file it may replace opened before the first is replaced, so that none is
// written when one of them cannot even be opened; one that fails later (a
// full disk, a change by another program) leaves those before it mended.
// Nothing after a complaint.
std::optional<platform::WriterLock> LockForFixing(const std::vector<std::string>& names) {
  Told told;
  std::optional<platform::WriterLock> lock = dataset::Lock(names, told);
  if (lock && !dataset::AllCanBeReplaced(names, TooLargeToCheck(), told)) {
    Complain("--fix: no file was changed");
    return std::nullopt;
  }
  return lock;
}

// The lines that tell a file's changes, held until the file holds them: the
// first 64 KiB in memory, the rest in a scratch file, so that a file full of
// traps is not held twice over in them.
class HeldLines {
 public:
  void Add(const std::string& line) {
    if (lost_) return;
    kept_ += line;
    if (kept_.size() <= kWrittenInOnce) return;
    scratch_.Write(kept_);
    kept_.clear();
    lost_ = scratch_.Failed();
  }
  // Writes them out: how many bytes of them were written. Lost() tells
  // whether the scratch file failed some of them, which are then not all
  // written.
  std::size_t WriteOut() {
    std::size_t written = 0;
    if (!lost_ && !scratch_.Empty()) {
      scratch_.Rewind();
      std::string buffer(kWrittenInOnce, '\0');
      for (std::size_t got = 0; !scratch_.Failed() && (got = scratch_.Read(buffer.data(), buffer.size())) > 0;) {
        platform::WriteReport(std::string_view(buffer.data(), got));
        written += got;
      }
      lost_ = scratch_.Failed();
      scratch_.Clear();
    }
    if (lost_) return written;
    platform::WriteReport(kept_);
    return written + std::exchange(kept_, {}).size();
  }
  [[nodiscard]] bool Lost() const { return lost_; }

 private:
  std::string kept_;
  platform::ScratchFile scratch_;
  bool lost_ = false;
};

// Checks (and with --fix mends) files one by one, and counts what is left
// for the summary and the exit status.
class Checker {
 public:
  explicit Checker(const Options& options) : options_(options) {}

  void Add(const std::string& file, const std::vector<check::Finding>& found, std::size_t warnings_left_out = 0,
           std::size_t notes_left_out = 0) {
    ++summary_.files;
    summary_.warnings += warnings_left_out;
    summary_.notes += notes_left_out;
    std::string lines;
    bool warned = false;
    for (const check::Finding& finding : found) {
      lines += check::FormatFinding(file, finding, options_.colour);
      if (finding.severity == check::Severity::kNote) {
        ++summary_.notes;
      } else {
        ++summary_.warnings;
        warned = true;
      }
    }
    if (warned || warnings_left_out > 0) ++summary_.files_with_warnings;
    std::vector<std::string> left_out;
    if (warnings_left_out > 0) left_out.push_back(cli::Counted(warnings_left_out, "more warning", "more warnings"));
    if (notes_left_out > 0) left_out.push_back(cli::Counted(notes_left_out, "more note", "more notes"));
    if (!left_out.empty()) {
      lines += cli::Printable(file) + ": " + left_out.front() + (left_out.size() > 1 ? " and " + left_out.back() : "") +
               " after these, not shown\n";
    }
    platform::WriteReport(lines);
  }
  void Add(const std::string& file, const check::FileReport& report) {
    Add(file, report.findings, report.warnings_left_out, report.notes_left_out);
  }

  // A data file read from disk: its findings, or its changes and what is left.
  void AddDataFile(const std::string& file, const check::FileBytes& bytes, const check::FileRole& role) {
    if (!options_.fix || stopped_) {
      Add(file, check::FindTraps(bytes.bytes, role, EncodingOf(options_)));
      return;
    }
    // A dry run writes nothing, so its changes go out as they are found;
    // otherwise they wait until the file holds them.
    std::string lines;
    HeldLines held;
    const auto tell = [&](const check::Change& change) { return check::FormatChange(file, change, options_.colour); };
    const check::FixedFile fixed =
        check::FixDataFile(bytes.bytes, role, EncodingOf(options_), [&](const check::Change& change) {
          if (!options_.dry_run) {
            held.Add(tell(change));
            return;
          }
          lines += tell(change);
          if (lines.size() > kWrittenInOnce) platform::WriteReport(std::exchange(lines, {}));
        }, false);
    const std::string diff = options_.diff ? check::UnifiedDiff(file, bytes.bytes, fixed.bytes) : std::string();
    // The changes held, shown once the file holds them; when the scratch
    // file failed them, worked out again, past what was shown of them.
    const auto show_held = [&] {
      std::size_t skip = held.WriteOut();
      if (held.Lost()) {
        (void)check::FixDataFile(bytes.bytes, role, EncodingOf(options_), [&](const check::Change& change) {
          std::string line = tell(change);
          const std::size_t skipped = std::min(skip, line.size());
          skip -= skipped;
          lines.append(line, skipped);
          if (lines.size() > kWrittenInOnce) platform::WriteReport(std::exchange(lines, {}));
        }, false);
      }
      platform::WriteReport(lines + diff);
    };
    if (options_.dry_run || fixed.bytes == bytes.bytes) {
      show_held();
      Add(file, fixed.report);
      return;
    }
    if (bytes.read_only && !options_.force) {
      Complain(file + " is read-only (its owner may not write it); it is left as it was (--force mends it all the"
                      " same)");
      LeftAsItWas(file, bytes, role);
      return;
    }
    const dataset::ReplacedFile replaced = dataset::Replace(bytes, fixed.bytes);
    if (!replaced.written) {
      std::string written;
      for (const std::string& name : written_) written += " " + name;
      // The next file might be as it was read no more either: nothing more is written.
      Complain("cannot replace " + file + ": " + replaced.reason + "; it is left as it was, and no other file is" +
               " written" + (written.empty() ? std::string() : " (mended before it:" + written + ")"));
      stopped_ = true;
      LeftAsItWas(file, bytes, role);
      return;
    }
    written_.push_back(file);
    show_held();
    if (!replaced.not_kept.empty()) {
      std::string what;
      for (const std::string& part : replaced.not_kept) what += (what.empty() ? "its " : " and its ") + part;
      platform::WriteReport(cli::Render({.file = file, .severity = cli::Severity::kNote,
                                         .message = "the mended file could not keep " + what},
                                        options_.colour));
    }
    Add(file, fixed.report);
  }

  // A file that was to be mended and was not: its findings as it is.
  void LeftAsItWas(const std::string& file, const check::FileBytes& bytes, const check::FileRole& role) {
    ++unwritten_;
    Add(file, check::FindTraps(bytes.bytes, role, EncodingOf(options_)));
  }

  void Unread() { ++summary_.unread; }

  [[nodiscard]] int Finish() const {
    platform::WriteReport(check::FormatSummary(summary_));
    if (options_.fix && options_.dry_run) {
      platform::WriteReport(std::string(kProgram) + "--dry-run: nothing was written; the counts are what --fix would"
                                                     " leave\n");
    }
    if (summary_.unread > 0 || unwritten_ > 0) return kExitTrouble;
    return summary_.warnings > 0 ? kExitFindings : kExitNothingFound;
  }

 private:
  const Options& options_;
  check::Summary summary_;
  std::size_t unwritten_ = 0;
  bool stopped_ = false;              // a replacement failed: nothing more is written
  std::vector<std::string> written_;  // the files mended so far
};

int CheckFiles(const Options& options) {
  const std::optional<daydata::DataFileKind> kind = options.kind;
  // A file named twice, in whatever way, is checked (and mended) once.
  std::vector<platform::FileIdentity> seen;
  std::vector<std::pair<std::string, std::optional<check::FileRole>>> files;
  for (const std::string& file : options.files) {
    if (const std::optional<platform::FileIdentity> identity = platform::IdentifyFile(file)) {
      if (std::ranges::find(seen, *identity) != seen.end()) continue;
      seen.push_back(*identity);
    }
    std::optional<check::FileRole> role = check::RoleFromName(file);
    if (kind && (!role || role->kind != *kind)) role = check::FileRole{.kind = *kind, .month = std::nullopt};
    files.emplace_back(file, role);
  }
  std::optional<platform::WriterLock> lock;
  if (Writes(options)) {
    std::vector<std::string> names;
    for (const auto& [file, role] : files) {
      if (role) names.push_back(file);
    }
    if (!names.empty() && !(lock = LockForFixing(names))) return kExitTrouble;
  }
  Checker checker(options);
  for (const auto& [file, role] : files) {
    if (!role) {
      // A file that is not there is missing, whatever its name tells.
      if (const check::FileBytes probe = platform::ReadFileBytes(file, 0);
          probe.outcome == check::ReadOutcome::kMissing) {
        ComplainUnread(file, probe);
        checker.Unread();
        continue;
      }
      Complain(file + ": its name tells neither a day file nor the witticism file; say which with --kind day or"
                      " --kind wit");
      checker.Unread();
      continue;
    }
    const check::FileBytes bytes = ReadDataFile(options, file);
    if (bytes.outcome != check::ReadOutcome::kRead) {
      ComplainUnread(bytes.name.empty() ? file : bytes.name, bytes);
      checker.Unread();
      continue;
    }
    checker.AddDataFile(bytes.name.empty() ? file : bytes.name, bytes, *role);
  }
  return checker.Finish();
}

int CheckConfiguredFiles(const Options& options) {
  // The bytes checked are those of the file the search opened and read.
  Told told;
  const std::optional<dataset::DataSet> data_set =
      dataset::Find({.into = options.into, .with_bytes = true}, told);
  if (!data_set) return kExitTrouble;
  Checker checker(options);
  // With --into there is no configuration to check.
  const std::optional<config::ConfigurationSearch>& found = data_set->search();
  const std::vector<check::Finding> configuration_findings =
      found ? check::CheckConfigurationFile(*found->bytes, *found->place, found->base) : std::vector<check::Finding>{};
  if (options.year) {
    // A configuration whose run writes no bulletin says so above the year.
    std::string lines;
    for (const check::Finding& finding : configuration_findings) {
      lines += check::FormatFinding(*found->place, finding, options.colour);
    }
    platform::WriteReport(lines);
    const check::CheckedDataSet checked = check::CheckDataSet(data_set->prefix(), EncodingOf(options));
    platform::WriteReport(check::FormatYear(checked));
    bool unread = false;
    bool warned = !configuration_findings.empty();
    for (const check::DataFile& file : checked) {
      if (file.read != check::ReadOutcome::kRead) {
        if (file.read != check::ReadOutcome::kMissing) {
          ComplainUnread(file.name, platform::ReadFileBytes(file.name, daydata::kDataFileSizeLimit));
        }
        unread = true;
      } else {
        warned = warned || file.report->warnings_left_out > 0 ||
                 std::ranges::any_of(file.report->findings, [](const check::Finding& finding) {
                   return finding.severity == check::Severity::kWarning;
                 });
      }
    }
    if (unread) return kExitTrouble;
    return warned ? kExitFindings : kExitNothingFound;
  }
  // Each file read once: checked, or mended and checked as it is then.
  std::optional<platform::WriterLock> lock;
  if (Writes(options) && !(lock = LockForFixing(data_set->Names()))) return kExitTrouble;
  if (found) checker.Add(*found->place, configuration_findings);
  for (const daydata::DataFileName& file : data_set->files()) {
    const check::FileBytes bytes = ReadDataFile(options, file.name);
    const std::string& name = bytes.name.empty() ? file.name : bytes.name;
    if (bytes.outcome == check::ReadOutcome::kMissing) {
      checker.Add(name, {check::MissingFileFinding(file.role)});
      checker.Unread();
    } else if (bytes.outcome != check::ReadOutcome::kRead) {
      ComplainUnread(name, bytes);
      checker.Unread();
    } else {
      checker.AddDataFile(name, bytes, file.role);
    }
  }
  return checker.Finish();
}

// The bulletin of `date` on standard output, for the configuration found
// here once: the run takes it rather than looking again.
int WriteBulletin(platform::LocalDate date, const Options& options) {
  Told told;
  // A preview is of a configuration's bulletin: no other way is named.
  const std::optional<dataset::DataSet> data_set = dataset::Find({.into = {}, .with_bytes = false, .otherwise = {}}, told);
  if (!data_set) return kExitTrouble;
  // Without a year the days ahead are this year's; 29 February is not one
  // of a common year's, and the days ahead begin on 1 March.
  const std::optional<config::Configuration>& configuration = data_set->search()->configuration;
  if (date.year == 0 && date.month == 2 && date.day == 29 && configuration && configuration->ahead > 0) {
    const std::optional<int> year = platform::CurrentLocalYear();
    if (year && !std::chrono::year{*year}.is_leap()) {
      Complain(std::to_string(*year) + " has no 29 February: Coming up goes on to 1 March, with the weekdays and ages of " +
               std::to_string(*year));
    }
  }
  // The run itself, with its messages on standard error and its status, 0 or
  // 1: it asks the same rule for the bulletin as when it writes the file.
  return run::RunPreview(date, *data_set->search(), options.plain);
}

int ParseAndRun(int argc, char** argv) {
  cli::CommandLine command_line(
      "yestral-check", YESTRAL_VERSION,
      "Finds the traps in yestral's data files that cost a bulletin its records, line by line.\n"
      "Without FILE, checks the yestral.cfg that yestral finds, and its day files and wit.wit.");
  Options options;
  const cli::Entry& files = command_line.Argument("FILE", "Data files to check instead", "the data files to check",
                                                  cli::Completion::kFile, true, false);
  const cli::Entry& kind =
      command_line.Choice("--kind", "KIND", "What the FILEs are: day or wit (default: told by their names)", {{"day"}, {"wit"}});
  const cli::Entry& into = command_line.Value("--into", "DIR", "Check the data files in DIR instead of the configuration's",
                                              "the directory of the data files", cli::Completion::kDirectory);
  const cli::Entry& date = command_line.Value(
      "--date", "DATE", "Write the bulletin yestral would write on that date (MM-DD or YYYY-MM-DD) to standard output",
      "a date, as MM-DD or YYYY-MM-DD");
  const cli::Entry& plain =
      command_line.Flag("--plain", options.plain, "With --date: without colours and with LF line ends");
  const cli::Entry& year = command_line.Flag("--year", options.year, "Show how much each date of the year shows");
  const cli::Entry& fix =
      command_line.Flag("--fix", options.fix, "Mend in place what has a clear meaning, and report what is left");
  const cli::Entry& dry_run =
      command_line.Flag("--dry-run", options.dry_run, "With --fix: print the changes but write nothing");
  const cli::Entry& diff =
      command_line.Flag("--diff", options.diff, "With --fix: print the changes as a unified diff too");
  const cli::Entry& force =
      command_line.Flag("--force", options.force, "With --fix: mend read-only files too (keeping their mode)");
  const cli::Entry& encoding = command_line.Choice(
      "--encoding", "NAME",
      "With --fix: how the no-break space that joins words is written: utf8 (utf-8), latin1 (iso-8859-1) or cp437"
      " (ibm437), in any letter case (default: utf8)",
      daydata::EncodingNames());
  const cli::Entry& colour = command_line.ColourOption();
  command_line.Needs(kind, files);
  command_line.Needs(plain, date);
  command_line.Needs(dry_run, fix);
  command_line.Needs(diff, fix);
  command_line.Needs(force, fix);
  command_line.Needs(encoding, fix);
  command_line.Excludes(files, into);
  command_line.Excludes(date, into);
  command_line.Excludes(files, date);
  command_line.Excludes(files, year);
  command_line.Excludes(date, year);
  command_line.Excludes(date, fix);
  command_line.Excludes(year, fix);

  if (const std::optional<int> ended = command_line.Parse(argc, argv, kExitNothingFound, kExitTrouble)) {
    return *ended;
  }
  options.files = files.values;
  options.into = into.text;
  if (kind.choice) options.kind = *kind.choice == 0 ? daydata::DataFileKind::kDay : daydata::DataFileKind::kWitticism;
  if (encoding.choice) options.encoding = daydata::EncodingOfChoice(*encoding.choice);
  options.colour = cli::UseColour(&colour, platform::ReportStream::kOutput);
  // The preview is shown, not written: no colour is added to it when asked
  // so. The bulletin file itself always keeps its bytes.
  const bool colour_refused = colour.choice ? *colour.choice == 2 : cli::NoColourAsked();
  options.plain = options.plain || colour_refused;

  if (cli::CommandLine::Given(date)) {
    const std::optional<platform::LocalDate> day = check::ParseDate(date.text);
    if (!day) {
      command_line.Refuse("--date takes a date of the calendar as MM-DD or YYYY-MM-DD, not " + cli::Quoted(date.text));
      return kExitTrouble;
    }
    return WriteBulletin(*day, options);
  }
  if (!options.files.empty()) return CheckFiles(options);
  return CheckConfiguredFiles(options);
}

}  // namespace

int main(int argc, char** argv) {
  if (!yestral::platform::OpenStandardStreams()) return kExitTrouble;
  try {
    return yestral::cli::StatusAfterReports("yestral-check", ParseAndRun(argc, argv), kExitTrouble);
  } catch (...) {
    // Running out of memory, or a fault of this program (an .at() out of
    // range): say so in a word and stop.
    yestral::platform::WriteErrorMessage("yestral-check: stopped by an internal error (out of memory?)\n");
    return kExitTrouble;
  }
}
