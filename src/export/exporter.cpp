// The whole export: every data file read whole before anything is written,
// the entries the bulletins show made into events.
#include <map>

#include "cli/finding.h"
#include "export.h"
#include "platform/platform.h"

namespace yestral::exporting {
namespace {

using cli::Counted;

// The bytes of a data file; nothing after a complaint.
std::optional<platform::FileBytes> ReadDataFile(const std::string& name, ExportOutcome& outcome) {
  platform::FileBytes file = platform::ReadFileBytes(name, daydata::kDataFileSizeLimit);
  // The reason is added only when the platform gave one, so a complaint never ends in a bare
  // colon.
  const std::string because = file.failure.empty() ? "" : ": " + file.failure;
  switch (file.outcome) {
    case platform::ReadOutcome::kRead:
      return file;
    case platform::ReadOutcome::kMissing:
    case platform::ReadOutcome::kCannotOpen:
    case platform::ReadOutcome::kUntrustedLink:
      outcome.unread.push_back("cannot open " + name + because);
      break;
    case platform::ReadOutcome::kReadError:
      outcome.unread.push_back("cannot read " + name + because);
      break;
    case platform::ReadOutcome::kTooLarge:
      outcome.unread.push_back(name + ": too large to read");
      break;
  }
  // Each path to here has put a complaint in `unread`, which is what makes RunExport give up.
  return std::nullopt;
}

// Adds one file's results to what earlier files gave. `shown` is taken by value, so its entries
// and notes can be moved out instead of copied.
void Take(ShownEntries shown, std::vector<Entry>& entries, ExportOutcome& outcome) {
  std::ranges::move(shown.entries, std::back_inserter(entries));
  std::ranges::move(shown.notes, std::back_inserter(outcome.notes));
  outcome.left_out += shown.left_out;
}

// One witticism event for each date: its records' texts joined by spaces.
std::vector<CalendarEvent> WitticismEvents(const std::vector<Entry>& entries, daydata::Encoding encoding) {
  // The map sorts by month, then day, so the events come out in date order whatever the order of
  // the entries.
  std::map<std::pair<int, int>, std::string> texts;
  for (const Entry& entry : entries) {
    std::string& text = texts[{entry.month, entry.day}];
    // The space goes in only once there is text before it: "A" and then "B" for the same date give
    // "A B".
    text += (text.empty() ? "" : " ") + SummaryOf(entry.text, encoding);
  }
  std::vector<CalendarEvent> events;
  events.reserve(texts.size());
  for (auto& [date, text] : texts) {
    events.push_back(
        {.kind = daydata::KeyKind::kWitticism, .month = date.first, .day = date.second, .summary = std::move(text)});
  }
  return events;
}

}  // namespace

ExportOutcome RunExport(const ExportOptions& options) {
  ExportOutcome outcome;
  std::vector<Entry> day_entries;
  std::vector<Entry> witticism_entries;
  // Every file is read before the first event is made: a file that cannot
  // be read ends the export with nothing written.
  for (const daydata::DataFileName& data_file : daydata::DataFilesUnder(options.prefix)) {
    const bool witticisms = data_file.role.kind == daydata::DataFileKind::kWitticism;
    // Skipped before the read, so an unreadable witticism file cannot stop an export that did not
    // ask for it.
    if (witticisms && !options.witticisms) continue;
    // A failed read does not end the loop, so one run complains about every file it could not
    // read.
    const std::optional<platform::FileBytes> file = ReadDataFile(data_file.name, outcome);
    if (file) {
      Take(ReadShownEntries(file->bytes, file->name, data_file.role.month, options.encoding),
           witticisms ? witticism_entries : day_entries, outcome);
    }
  }
  // Returning here leaves the calendar empty and the event counts at 0; the notes go too, leaving
  // the complaints.
  if (!outcome.unread.empty()) {
    outcome.notes.clear();
    return outcome;
  }

  std::vector<CalendarEvent> events;
  for (const Entry& entry : day_entries) {
    std::string summary = SummaryOf(entry.text, options.encoding);
    // SummaryOf turns control characters into spaces and trims the ends, so such a text comes back
    // empty. It is counted as left out and not as an event.
    if (summary.empty()) {
      outcome.notes.push_back({.origin = entry.origin, .message = "not exported: the record's text is only control characters"});
      ++outcome.left_out;
      continue;
    }
    // The conditional picks which counter to raise; any kind but a birthday counts as an event.
    ++(entry.kind == daydata::KeyKind::kBirthday ? outcome.birthdays : outcome.events);
    events.push_back({.kind = entry.kind, .month = entry.month, .day = entry.day, .summary = std::move(summary)});
  }
  // Counted by date, not by record: three records for one date add 1. These events follow all
  // those of the day files.
  for (CalendarEvent& event : WitticismEvents(witticism_entries, options.encoding)) {
    ++outcome.witticisms;
    events.push_back(std::move(event));
  }
  // The counts and notes are complete by now, so counting only skips just the writing.
  if (!options.count_only) outcome.calendar = WriteCalendar(events);
  return outcome;
}

// With witticisms the list has three parts, as in "12 events, 3 birthdays and 2 witticisms".
std::string CountsOf(const ExportOutcome& outcome) {
  std::string out = Counted(outcome.events, "event", "events");
  if (outcome.witticisms > 0) {
    out += ", " + Counted(outcome.birthdays, "birthday", "birthdays") + " and " +
           Counted(outcome.witticisms, "witticism", "witticisms");
  } else {
    out += " and " + Counted(outcome.birthdays, "birthday", "birthdays");
  }
  return out;
}

}  // namespace yestral::exporting
