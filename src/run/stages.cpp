// The run state and the stages of one run, in their fixed order.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "config/config.h"
#include "daydata/daydata.h"
#include "run.h"
#include "windowed_scan.h"

namespace yestral::run {

RunState run_state;

namespace {

RunState& state = run_state;

bool RunHasEnded() { return state.exit_status.has_value(); }

// Reports a failure in the program's own words and ends the run.
void EndRun(std::string_view message) {
  if (state.target != BulletinTarget::kConfiguredFile) {
    platform::WriteErrorMessage(message);  // standard output carries the bulletin
  } else {
    platform::WriteMessage(message);
  }
  state.exit_status = kExitFailed;
}

// Whether the pieces go to fpout as the bulletin file's bytes, which a
// line made away from the stream can stand for.
bool WritesFileBytes() { return state.file_rendering && state.pieces == &*state.file_rendering; }

bulletin::Colours BulletinColours() { return state.plain ? bulletin::Colours::kLeftOut : bulletin::Colours::kShown; }

daydata::KeyDigits CurrentKeyDigits() { return {.e = state.e, .f = state.f, .g = state.g, .h = state.h}; }

// Scans fpin for today's key of `kind` and writes a line for each record. A
// read error ends the run as that file's open failure does (`message`),
// keeping the lines written before it.
void WriteMatchingRecords(daydata::KeyKind kind, bulletin::Section section, std::string_view message) {
  const std::string key = daydata::FormKey(kind, CurrentKeyDigits());
  // Whether the file ended at its end word or without one, the records found
  // stand and the stage goes on the same way.
  (void)daydata::ScanKeyedLines(state.fpin, key, state.text, [section](const std::string& text) {
    state.pieces->Record(section, text);
  });
  if (state.fpin.ReadFailed()) EndRun(message);
}

// One read of the day file for its events and its birthdays: the events are
// written as they are found and the birthdays' lines kept for Births. The
// scans stop at their own end words (a text taken by one may hold the
// other's), the read once both have. A large file is read in windows on
// several threads, as far as they can take it, and the rest in turn. A read
// error ends the run, as in WriteMatchingRecords, when it cuts the events
// short; after them it only leaves Births to read the file itself.
void WriteEventsReadingBirthdaysAhead() {
  BirthdaysReadAhead& ahead = state.births_ahead;
  const daydata::KeyDigits digits = CurrentKeyDigits();
  const std::string event_key = daydata::FormKey(daydata::KeyKind::kEvent, digits);
  const std::string birthday_key = daydata::FormKey(daydata::KeyKind::kBirthday, digits);
  bool events_done = false;
  bool births_done = false;
  if (const int workers = WindowWorkersFor(ahead.stamp->size); workers > 0) {
    const WindowedScanEnd end = ScanInWindows({.day_file = state.fpin, .size = ahead.stamp->size,
                                               .event_key = event_key, .birthday_key = birthday_key,
                                               .colours = BulletinColours(), .line_feeds_only = state.plain,
                                               .workers = workers},
                                              state.fpout, ahead);
    if (end.finished) {
      ahead.complete = !ahead.Failed();
      return;
    }
    events_done = end.events_ended;
    births_done = end.births_ended;
    // A stream that cannot seek is read again from the start, as if no
    // window had been read.
    if (end.resume_at > 0 && !state.fpin.SeekTo(end.resume_at)) {
      EndRun(kDayFileMissing);
      return;
    }
  }
  daydata::KeyedLineScanner events(event_key, state.text, [](const std::string& text) {
    state.pieces->Record(bulletin::Section::kEvents, text);
  });
  std::string birthday_text;
  birthday_text.reserve(daydata::kTextLimit);
  std::string birthday_line;
  daydata::KeyedLineScanner births(birthday_key, birthday_text, [&birthday_line](const std::string& text) {
    birthday_line.clear();
    bulletin::AppendRecordLine(birthday_line, bulletin::Section::kBirthdays, text, BulletinColours(), state.plain);
    state.births_ahead.Add(birthday_line);
  });
  // The two keys differ only in their initials: one search of each chunk
  // finds the words that matter to either.
  const std::array<std::string_view, 2> keys = {event_key, birthday_key};
  daydata::SharedWordStarts starts(keys);
  while (!events_done || !births_done) {
    const std::span<const char> bytes = starts.FindInNextChunk(state.fpin);
    if (bytes.empty()) {
      if (!events_done) events.Finish();
      if (!births_done) births.Finish();
      if (state.fpin.ReadFailed()) {
        if (!events_done) EndRun(kDayFileMissing);
        return;
      }
      break;
    }
    if (!events_done) {
      (void)events.Feed(bytes, starts);
      events_done = events.FoundEndWord();
    }
    if (!births_done) {
      (void)births.Feed(bytes, starts);
      births_done = births.FoundEndWord() || ahead.Failed();
    }
    state.fpin.Consume(bytes.size());
  }
  ahead.complete = !ahead.Failed();
}

// A preview asks the same rule, so that it ends where the run would. The
// files the run reads, or might read on another date, are looked at once:
// the rule asks where their names lead, and the bulletin's open refuses the
// ones that exist now again on the file it opened, whatever name reaches it.
bool OpenBulletin() {
  if (state.given_prefix) return true;  // no configuration: no bulletin file
  const config::RunFiles files = config::LookAtRunFiles(state.outfile, state.path, state.CfgPath);
  if (config::RefuseBulletin(state.outfile, files)) return false;
  if (state.target == BulletinTarget::kSink) return true;
  state.fpout.SetLineFeedsOnly(state.plain);
  if (state.target == BulletinTarget::kStandardOutput) {
    state.fpout.AttachStandardOutput();
    return state.fpout.IsOpen();
  }
  return state.fpout.Create(state.outfile, files.InputIdentities());
}

// The key digits, formed once from the day and month split into tens and
// units; Day and month keep only their units, as RDay keeps the whole day.
void FormKeyDigits() {
  const daydata::TensAndUnits day = daydata::SplitTens(state.Day);
  const daydata::TensAndUnits month = daydata::SplitTens(state.month);
  state.TDay = day.tens;
  state.Day = day.units;
  state.Tmonth = month.tens;
  state.month = month.units;
  const daydata::KeyDigits digits = daydata::KeyDigitsFrom({.tens = state.TDay, .units = state.Day},
                                                           {.tens = state.Tmonth, .units = state.month});
  state.e = digits.e;
  state.f = digits.f;
  state.g = digits.g;
  state.h = digits.h;
}

}  // namespace

void ResetRunState(platform::LocalDate date, BulletinTarget target, bool plain) {
  state.fpout.Close();
  state.fpin.Close();
  // The day file is searched while its next blocks are read.
  state.fpin.SetReadAhead(true);
  state.CfgPath.reset();
  state.found = nullptr;
  state.path.clear();
  state.path2.clear();
  state.filename.clear();
  state.outfile.clear();
  state.e = state.f = state.g = state.h = '0';
  state.text.clear();
  state.text.reserve(daydata::kTextLimit);
  state.births_ahead.Clear();
  state.month = date.month;
  state.Day = date.day;
  state.RDay = date.day;
  state.RMonth = date.month;
  state.TDay = state.Tmonth = 0;
  state.year = date.year;
  state.ahead = 0;
  state.target = target;
  state.plain = plain;
  state.file_rendering.emplace(state.fpout, plain ? bulletin::Colours::kLeftOut : bulletin::Colours::kShown);
  state.pieces = &*state.file_rendering;
  state.given_prefix.reset();
  state.exit_status.reset();
}

void Path() {
  if (state.given_prefix) {
    state.path = *state.given_prefix;
    state.path2 = state.path;
    return;
  }
  // A preview is a tool's, and finds the configuration as the tools do.
  const config::Seeker seeker =
      state.target == BulletinTarget::kConfiguredFile ? config::Seeker::kRun : config::Seeker::kTool;
  config::ConfigurationSearch search =
      state.found != nullptr ? *state.found : config::FindConfiguration(state.fpin, seeker);
  // A preview is run by a tool that has found the configuration, and told
  // of one passed over, already.
  if (state.target == BulletinTarget::kConfiguredFile) {
    for (const std::string& line : search.passed_over) platform::WriteErrorMessage("yestral: " + line + "\n");
  }
  state.CfgPath = std::move(search.place);
  if (!search.configuration) {
    EndRun(kConfigurationMissing);
    return;
  }
  state.path = std::move(search.configuration->path);
  state.outfile = std::move(search.configuration->outfile);
  state.path2 = state.path;
  state.ahead = search.configuration->ahead;
}

void Monthchoice() { state.filename = daydata::DayFileBaseName(state.month); }

void Diskread() {
  state.filename = state.path + state.filename;
  if (!state.fpin.Open(state.filename)) {
    EndRun(kDayFileMissing);
    return;
  }
  state.births_ahead.Clear();
  state.births_ahead.stamp = state.fpin.Stamp();
  // A bulletin that cannot be created ends the run before anything else is
  // read, so a read-only bulletin stays as it was.
  if (!OpenBulletin()) {
    EndRun(kBulletinNotWritten);
    return;
  }
  // The program's main cleared the screen before the first stage, and
  // nothing has been shown on it since; a tool's preview never clears it.
  // A second clear would only flicker.
  FormKeyDigits();
  state.pieces->Heading(bulletin::Section::kEvents);
}

void Specialevents() {
  // Bytes that are not a regular file's cannot be told unchanged when read
  // again: they are read twice; so are the files of a run whose pieces go
  // to a sink, which keeps no file's bytes.
  if (state.births_ahead.stamp && WritesFileBytes()) {
    WriteEventsReadingBirthdaysAhead();
  } else {
    WriteMatchingRecords(daydata::KeyKind::kEvent, bulletin::Section::kEvents, kDayFileMissing);
  }
  state.fpin.Close();
}

void Diskread2() {
  if (!state.fpin.Open(state.filename)) {
    EndRun(kDayFileMissing);
    return;
  }
  state.pieces->Heading(bulletin::Section::kBirthdays);
}

void Births() {
  BirthdaysReadAhead& ahead = state.births_ahead;
  if (ahead.complete && ahead.stamp && state.fpin.Stamp() == ahead.stamp) {
    // Scratch bytes that cannot be read back are the day file's birthdays.
    if (!ahead.Replay(state.fpout)) EndRun(kDayFileMissing);
  } else {
    WriteMatchingRecords(daydata::KeyKind::kBirthday, bulletin::Section::kBirthdays, kDayFileMissing);
  }
  ahead.Clear();
  state.fpin.Close();
}

void Diskread3() {
  state.filename = state.path2 + std::string(daydata::kWitticismFileBaseName);
  if (!state.fpin.Open(state.filename)) {
    EndRun(kWitticismFileMissing);
    return;
  }
  state.pieces->Heading(bulletin::Section::kWitticism);
}

void Wit() {
  WriteMatchingRecords(daydata::KeyKind::kWitticism, bulletin::Section::kWitticism, kWitticismFileMissing);
  // fpin stays open on the witticism file until the run ends.
}

void Remember() { state.pieces->Reminder(state.RDay); }

int RunToday() {
  const std::optional<platform::LocalDate> today = platform::CurrentLocalDate();
  if (!today) {
    // Another date's bulletin must never pass for today's.
    platform::WriteErrorMessage(kLocalDateUnreadable);
    return kExitFailed;
  }
  return RunBulletin(*today);
}

namespace {

// The stages in order, then the bulletin closed and the input.
int RunStages() {
  static constexpr std::array kStages = {Path, Monthchoice, Diskread, Specialevents, Diskread2,
                                         Births, Diskread3, Wit, Remember, Comingup};
  for (const auto stage : kStages) {
    stage();
    if (RunHasEnded()) break;
    // A write that failed (a full disk) ends the run at the stage that met it.
    if (state.fpout.IsOpen() && state.fpout.Failed()) {
      EndRun(kBulletinNotWritten);
      break;
    }
  }
  // The bulletin is closed first, so every piece written before a failure
  // reaches the file; its close is the last chance to find a failed write.
  const bool failure_still_unreported = state.fpout.IsOpen() && !state.fpout.Failed();
  if (!state.fpout.Close() && failure_still_unreported) EndRun(kBulletinNotWritten);
  state.fpin.Close();
  state.found = nullptr;
  return state.exit_status.value_or(kExitComplete);
}

}  // namespace

int RunBulletin(platform::LocalDate date, BulletinTarget target, bool plain) {
  ResetRunState(date, target, plain);
  return RunStages();
}

int RunPreview(platform::LocalDate date, const config::ConfigurationSearch& found, bool plain) {
  ResetRunState(date, BulletinTarget::kStandardOutput, plain);
  state.found = &found;
  return RunStages();
}

int RunPreview(platform::LocalDate date, const config::ConfigurationSearch& found, bulletin::Sink& sink) {
  ResetRunState(date, BulletinTarget::kSink, true);
  state.found = &found;
  state.pieces = &sink;
  return RunStages();
}

int RunPreviewOfFiles(platform::LocalDate date, const std::string& prefix, bulletin::Sink& sink) {
  ResetRunState(date, BulletinTarget::kSink, true);
  state.given_prefix = prefix;
  state.pieces = &sink;
  return RunStages();
}

}  // namespace yestral::run
