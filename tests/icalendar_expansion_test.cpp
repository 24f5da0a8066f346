// The iCalendar reader against python3-icalendar and python3-dateutil: files
// shaped as Google Calendar, Outlook and Apple's Calendar export them, read
// in several local time zones from two first years, give exactly the
// records on the dates on which icalendar_oracle.py finds each event in
// every year, and note exactly the events it finds not held.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "import/import.h"
#include "test_support.h"

namespace yestral::import {
namespace {

using testing::ReadWholeFile;
using testing::RunProcess;

constexpr const char* kPython = "/usr/bin/python3";

// Both sides are brought to this one form before they are compared. Being sets, they say nothing
// of order or of how often an entry came.
struct Expected {
  std::set<std::string> records;  // "MM-DD K TEXT"
  std::set<std::string> noted;    // the summaries of events noted as not (wholly) imported
};

Expected FromOracle(std::string_view output) {
  Expected expected;
  while (!output.empty()) {
    const std::size_t feed = output.find('\n');
    const std::string_view line = output.substr(0, feed);
    // Without the test for npos, a last line that lacks its line feed would never be used up: npos
    // + 1 wraps to 0, and substr(0) gives the same text again.
    output = feed == std::string_view::npos ? std::string_view{} : output.substr(feed + 1);
    if (line.starts_with("R ")) {
      expected.records.emplace(line.substr(2));
    } else if (line.starts_with("N ")) {
      expected.noted.emplace(line.substr(2));
    } else {
      // An empty line ends up here too. The failure is noted and the loop goes on, so that one run
      // shows every stray line.
      ADD_FAILURE() << "the oracle wrote " << line;
    }
  }
  return expected;
}

Expected FromReader(const SourceReading& reading) {
  Expected found;
  for (const SourceRecord& record : reading.records) {
    char date[8];
    // The remainders keep month and day to two digits each, so that the five characters and the
    // closing null fit in the buffer.
    std::snprintf(date, sizeof date, "%02d-%02d", record.month % 100, record.day % 100);
    found.records.insert(std::string(date) + " " + KeyOf(record).substr(0, 1) + " " + record.text);
  }
  for (const Note& note : reading.skipped) {
    // The summary stands between the first quote and the first quote followed by a colon and a
    // space. A note that starts "Late call": gives Late call, and a quote inside a summary does
    // not end it unless a colon and a space follow.
    const std::size_t open = note.message.find('"');
    const std::size_t close = note.message.find("\": ", open);
    if (open == std::string::npos || close == std::string::npos) {
      ADD_FAILURE() << "a note without a summary: " << note.message;
      continue;
    }
    found.noted.insert(note.message.substr(open + 1, close - open - 1));
  }
  return found;
}

// What `all` has and `some` lacks.
std::set<std::string> Missing(const std::set<std::string>& all, const std::set<std::string>& some) {
  std::set<std::string> missing;
  // set_difference needs both ranges sorted in the same order, which std::set gives.
  std::ranges::set_difference(all, some, std::inserter(missing, missing.end()));
  return missing;
}

std::filesystem::path Fixture(const char* name) { return std::filesystem::path(YESTRAL_ICALENDAR_FIXTURES) / name; }

struct Case {
  const char* fixture;
  bool birthdays = false;
};

TEST(IcalendarExpansion, EveryExportersFileGivesWhatTheOracleGivesInEveryZone) {
  // The import statement alone makes Python exit with a status other than 0 when either module is
  // absent, and the test is then skipped and not failed.
  if (RunProcess(".", {kPython, "-c", "import icalendar, dateutil"}, {}).status != 0) {
    GTEST_SKIP() << "python3-icalendar and python3-dateutil are not installed (make test installs them)";
  }
  const std::vector<Case> cases = {{"google.ics"}, {"outlook.ics"}, {"apple.ics"}, {"rules.ics"},
                                   {"apple.ics", true}};
  // Zones ahead of UTC and behind it, with daylight saving time in either
  // half of the year, and UTC itself.
  const std::vector<const char*> zones = {"Europe/Berlin", "America/New_York", "Pacific/Auckland", "UTC"};
  for (const Case& c : cases) {
    const std::string bytes = ReadWholeFile(Fixture(c.fixture));
    for (const char* zone : zones) {
      for (const int first_year : {2024, 2026}) {
        const std::string label = std::string(c.fixture) + (c.birthdays ? " --birthdays" : "") + " in " + zone +
                                  " from " + std::to_string(first_year);
        // The oracle is told the zone and the first year as arguments, while the reader below
        // takes the zone from TZ.
        std::vector<std::string> words = {kPython, YESTRAL_ICALENDAR_ORACLE, Fixture(c.fixture).string(),
                                          std::to_string(first_year), zone};
        if (c.birthdays) words.emplace_back("--birthdays");
        const testing::ProcessOutcome oracle = RunProcess(".", words, {});
        // An oracle that failed leaves nothing to compare with, so this ends the whole test and
        // not just this combination.
        ASSERT_EQ(oracle.status, 0) << label << ": " << oracle.errors;
        const Expected expected = FromOracle(oracle.output);

        // The reader runs in this process, so its zone is set through the environment. The C
        // library keeps the zone it has read, and tzset must follow each change of TZ before the
        // reader is called.
        const testing::ScopedEnvironment local_zone("TZ", zone);
        ::tzset();
        const SourceReading reading = ReadIcalendar(bytes, c.fixture, c.birthdays, first_year);
        EXPECT_TRUE(reading.unread.empty()) << label;
        const Expected found = FromReader(reading);
        // The two differences have no member in common, so they are equal only when both are
        // empty. Comparing them, and not the whole sets, makes a failure print just the entries
        // that differ.
        EXPECT_EQ(Missing(expected.records, found.records), Missing(found.records, expected.records))
            << label << ": the records the oracle gives and not the reader, and the other way round";
        EXPECT_EQ(Missing(expected.noted, found.noted), Missing(found.noted, expected.noted))
            << label << ": the events the oracle notes and not the reader, and the other way round";
        // Two empty results would agree as well, so each fixture must give at least one record and
        // one noted event.
        EXPECT_FALSE(expected.records.empty()) << label;
        EXPECT_FALSE(expected.noted.empty()) << label;
      }
    }
  }
  ::tzset();
}

// The program follows the rules from the year its clock gives, in the zone
// TZ names.
TEST(IcalendarExpansion, TheProgramFollowsTheRulesFromTheCurrentYearInTheLocalZone) {
  const testing::TempDir dir;
  dir.Write("events.ics",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//yestral tests//EN\r\n"
            "BEGIN:VEVENT\r\nUID:a@example.org\r\nSUMMARY:Until 2030\r\nDTSTART;VALUE=DATE:20000601\r\n"
            "RRULE:FREQ=YEARLY;UNTIL=20301231\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:b@example.org\r\nSUMMARY:Late call\r\nDTSTART:20000115T233000Z\r\n"
            "RRULE:FREQ=YEARLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  struct At {
    int year;
    const char* zone;
    int status;
    std::string january;
    bool june;
  };
  // Late call is at 23:30 UTC on 15 January, which is 00:30 on the 16th in Berlin, hence S15 and
  // S16. The June event, whose rule ends in 2030, is expected as a record from 2016 but not from
  // 2024, where the status is 1 instead.
  for (const At& at : {At{2016, "UTC", 0, "S15 Late call\nz\n", true},
                       At{2024, "Europe/Berlin", 1, "S16 Late call\nz\n", false}}) {
    const std::string into = "out" + std::to_string(at.year);
    // Each run has a directory of its own, so that a yest.jun from the 2016 run cannot be taken
    // for one of the 2024 run.
    dir.Write(into + "/.keep", "");
    // Noon on 1 March is far from the turn of the year, so the clock gives the same year in either
    // zone.
    const testing::ProcessOutcome outcome = RunProcess(
        dir.path(),
        testing::AtMoment(testing::NoonUtc(at.year, 3, 1),
                          {YESTRAL_IMPORT_PROGRAM, "icalendar", "--into", into, "events.ics"}),
        {"PATH=", "TZ=" + std::string(at.zone)});
    EXPECT_EQ(outcome.status, at.status) << at.year << outcome.output << outcome.errors;
    EXPECT_EQ(ReadWholeFile(dir.path() / into / "yest.jan"), at.january) << at.year;
    EXPECT_EQ(std::filesystem::exists(dir.path() / into / "yest.jun"), at.june) << at.year << outcome.output;
  }

  ImportOptions no_clock;
  no_clock.source = Source::kIcalendar;
  no_clock.files = {(dir.path() / "events.ics").string()};
  no_clock.prefix = (dir.path() / "out2016").string() + "/";
  // An empty first year stands for a clock that gives none. RunImport is called directly here,
  // with full paths, since this process does not run in the temporary directory.
  no_clock.first_year = std::nullopt;
  const ImportOutcome outcome = RunImport(no_clock);
  EXPECT_EQ(outcome.exit_status, kExitTrouble);
  EXPECT_EQ(outcome.errors, "yestral-import: cannot tell this year from the system clock; the events of " +
                                no_clock.files.front() + " are followed from it\n");
}

}  // namespace
}  // namespace yestral::import
