// The run state and the stages of one run, in their fixed order.
#include <array>

#include "bulletin/bulletin.h"
#include "daydata/daydata.h"
#include "run.h"

namespace yestral::run {

RunState run_state;

namespace {

RunState& state = run_state;

bool RunHasEnded() { return state.exit_status.has_value(); }

// Reports a failure in the program's own words and ends the run.
void EndRun(std::string_view message) {
  if (state.target == BulletinTarget::kStandardOutput) {
    platform::WriteErrorMessage(message);  // standard output carries the bulletin
  } else {
    platform::WriteMessage(message);
  }
  state.exit_status = kExitFailed;
}

daydata::KeyDigits CurrentKeyDigits() { return {.e = state.e, .f = state.f, .g = state.g, .h = state.h}; }

// Scans fpin for today's key of `kind` and writes a line for each record.
void WriteMatchingRecords(daydata::KeyKind kind, bulletin::Section section) {
  const std::string key = daydata::FormKey(kind, CurrentKeyDigits());
  // Whether the file ended at its end word or without one, the records found
  // stand and the stage goes on the same way.
  (void)daydata::ScanKeyedLines(state.fpin, key, state.text, [section](const std::string& text) {
    bulletin::WriteRecordLine(state.fpout, section, text);
  });
}

bool OpenBulletin() {
  state.fpout.SetLineFeedsOnly(state.plain);
  state.fpout.SetDropColours(state.plain);
  if (state.target == BulletinTarget::kStandardOutput) {
    state.fpout.AttachStandardOutput();
    return state.fpout.IsOpen();
  }
  return state.fpout.Create(state.outfile);
}

}  // namespace

void ResetRunState(platform::LocalDate date, BulletinTarget target, bool plain) {
  state.fpout.Close();
  state.fpin.Close();
  state.CfgPath.reset();
  state.path.clear();
  state.path2.clear();
  state.filename.clear();
  state.outfile.clear();
  state.e = state.f = state.g = state.h = '0';
  state.text.clear();
  state.text.reserve(daydata::kTextLimit);
  state.month = date.month;
  state.Day = date.day;
  state.RDay = date.day;
  state.TDay = state.Tmonth = 0;
  state.target = target;
  state.plain = plain;
  state.exit_status.reset();
}

ConfigurationSearch FindConfiguration(platform::InputStream& input) {
  ConfigurationSearch search{.place = platform::FindOnSearchPath(kConfigurationName), .configuration = {}};
  if (!search.place || !input.Open(*search.place)) return search;
  search.configuration = ReadConfiguration(input);
  input.Close();
  return search;
}

void Path() {
  ConfigurationSearch search = FindConfiguration(state.fpin);
  state.CfgPath = std::move(search.place);
  if (!search.configuration) {
    EndRun(kConfigurationMissing);
    return;
  }
  state.path = std::move(search.configuration->path);
  state.outfile = std::move(search.configuration->outfile);
  state.path2 = state.path;
}

void Monthchoice() { state.filename = daydata::DayFileBaseName(state.month); }

void Diskread() {
  state.filename = state.path + state.filename;
  if (!state.fpin.Open(state.filename)) {
    EndRun(kDayFileMissing);
    return;
  }
  // A bulletin that cannot be created ends the run before anything else is
  // read, so a read-only bulletin stays as it was.
  if (!OpenBulletin()) {
    EndRun(kBulletinNotWritten);
    return;
  }
  // A preview's screen is the bulletin itself: clearing it would add bytes.
  if (state.target == BulletinTarget::kConfiguredFile) platform::ClearScreen();
  const daydata::KeyDigits digits = daydata::FormKeyDigits(state.Day, state.month);
  state.TDay = state.Day / 10;
  state.Tmonth = state.month / 10;
  state.Day -= 10 * state.TDay;
  state.month -= 10 * state.Tmonth;
  state.e = digits.e;
  state.f = digits.f;
  state.g = digits.g;
  state.h = digits.h;
  bulletin::WriteHeading(state.fpout, bulletin::Section::kEvents);
}

void Specialevents() {
  WriteMatchingRecords(daydata::KeyKind::kEvent, bulletin::Section::kEvents);
  state.fpin.Close();
}

void Diskread2() {
  if (!state.fpin.Open(state.filename)) {
    EndRun(kDayFileMissing);
    return;
  }
  bulletin::WriteHeading(state.fpout, bulletin::Section::kBirthdays);
}

void Births() {
  WriteMatchingRecords(daydata::KeyKind::kBirthday, bulletin::Section::kBirthdays);
  state.fpin.Close();
}

void Diskread3() {
  state.filename = state.path2 + std::string(daydata::kWitticismFileBaseName);
  if (!state.fpin.Open(state.filename)) {
    EndRun(kWitticismFileMissing);
    return;
  }
  bulletin::WriteHeading(state.fpout, bulletin::Section::kWitticism);
}

void Wit() {
  WriteMatchingRecords(daydata::KeyKind::kWitticism, bulletin::Section::kWitticism);
  // fpin stays open on the witticism file until the run ends.
}

void Remember() { bulletin::WriteReminder(state.fpout, state.RDay); }

int RunBulletin(platform::LocalDate date, BulletinTarget target, bool plain) {
  ResetRunState(date, target, plain);
  static constexpr std::array kStages = {Path, Monthchoice, Diskread, Specialevents, Diskread2,
                                         Births, Diskread3, Wit, Remember};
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
  return state.exit_status.value_or(kExitComplete);
}

}  // namespace yestral::run
