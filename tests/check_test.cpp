// yestral-check's reading of the data files: one trap a row, the records each
// date shows agreeing with the run's own scan, the year at a glance, dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "check/check.h"
#include "daydata/daydata.h"
#include "run/run.h"
#include "test_support.h"

namespace yestral::check {
namespace {

using testing::ReadWholeFile;
using testing::ScopedCurrentDirectory;
using testing::ScopedEnvironment;
using testing::TempDir;
using namespace std::string_literals;

constexpr FileRole kJune{.kind = FileKind::kDay, .month = 6};
constexpr FileRole kWitticisms{.kind = FileKind::kWitticism, .month = std::nullopt};

using testing::DosLineEnds;

std::string AllFindings(const FileReport& report) {
  std::string out;
  for (const Finding& finding : report.findings) out += FormatFinding("file", finding);
  return out;
}

// --- One trap a row ------------------------------------------------------------------

struct TrapCase {
  const char* trap;
  std::string bytes;
  FileRole role;
  Position position;
  std::vector<std::string> words;  // each must stand in the message
  Severity severity = Severity::kWarning;
};

std::string Long(std::size_t count) { return std::string(count, 'x'); }

const std::vector<TrapCase>& TrapCases() {
  static const std::vector<TrapCase> cases = {
      {"end word inside a text", "S01 visit the zoo\nS05 five\nB05 b\nz\n", kJune, {1, 15},
       {"\"zoo\"", "every day", "S05 on line 2", "B05 on line 3", "lost on day 5"}},
      {"records after the end word", "S01 a\nz\nS02 b\nB03 c\n", kJune, {2, 1},
       {"end word", "2 records", "never shown", "S02 on line 3", "B03 on line 4"}},
      {"no end word", "S01 a\n", kJune, {2, 1}, {"no end word"}},
      {"Ctrl-Z before the end word", "S01 a\r\nS02 b\x1a\r\nS03 c\r\nz\r\n", kJune, {2, 6},
       {"Ctrl-Z", "before its end word", "S03 on line 3"}},
      {"key glued to punctuation", "S07, picnic\nz\n", kJune, {1, 1}, {"\"S07,\"", "glued", "never matches S07"}},
      {"key in lower case", "s07 picnic\nz\n", kJune, {1, 1}, {"\"s07\"", "lower case", "never matches S07"}},
      {"day 00", "S00 nothing\nz\n", kJune, {1, 1}, {"S00", "matches no date", "from 01"}},
      {"day 32", "B32 nobody\nz\n", kJune, {1, 1}, {"B32", "matches no date", "no month has a day 32"}},
      {"day the month does not have", "S31 nothing\nz\n", FileRole{.kind = FileKind::kDay, .month = 4}, {1, 1},
       {"S31", "matches no date", "April has 30 days"}},
      {"month 13", "W1301 never\nz\n", kWitticisms, {1, 1}, {"W1301", "matches no date", "no month 13"}},
      {"30 February", "W0230 never\nz\n", kWitticisms, {1, 1}, {"W0230", "matches no date", "February"}},
      {"29 February in a day file", "S29 leap day\nz\n", FileRole{.kind = FileKind::kDay, .month = 2}, {1, 1},
       {"S29", "only in leap years"}, Severity::kNote},
      {"29 February in the witticism file", "W0229 leap day\nz\n", kWitticisms, {1, 1},
       {"W0229", "only in leap years"}, Severity::kNote},
      {"witticism key in a day file", "W0607 witty\nz\n", kJune, {1, 1}, {"W0607", "witticism key", "wit.wit"}},
      {"event key in the witticism file", "S07 picnic\nz\n", kWitticisms, {1, 1}, {"S07", "event key", "never"}},
      {"too few digits", "S7 picnic\nz\n", kJune, {1, 1}, {"\"S7\"", "not a key", "two digits"}},
      {"text over 79 bytes", "S07 " + Long(85) + "\nz\n", kJune, {1, 83}, {"S07", "86 bytes", "first 79"}},
      {"text over 79 bytes with an end word in its rest", "S07 " + Long(78) + " zap more\nz\n", kJune, {1, 83},
       {"S07", "88 bytes", "\"zap\" ends the scan"}},
      {"text over 79 bytes with its own key in its rest", "S07 " + Long(78) + " S07 again\nz\n", kJune, {1, 83},
       {"S07", "starts another record"}},
      {"key inside another record's text", "S01 meet at B05 noon\nz\n", kJune, {1, 13},
       {"B05", "phantom", "day 5", "\" noon\"", "a birthday"}},
      {"NUL byte in a text", "S07 ab\0cd\nz\n"s, kJune, {1, 7}, {"NUL", "text of S07"}},
      {"empty text", "S07\nz\n", kJune, {1, 1}, {"S07", "no text"}},
      {"column counts a dropped CR", "S01 a\rb zoo\nz\n", kJune, {1, 9}, {"\"zoo\""}},
  };
  return cases;
}

TEST(CheckDataFileTest, EachTrapIsReportedWhereItStands) {
  for (const TrapCase& trap : TrapCases()) {
    const FileReport report = CheckDataFile(trap.bytes, trap.role);
    const auto found = std::find_if(report.findings.begin(), report.findings.end(), [&](const Finding& finding) {
      return finding.position == trap.position &&
             std::all_of(trap.words.begin(), trap.words.end(), [&](const std::string& word) {
               return finding.message.find(word) != std::string::npos;
             });
    });
    ASSERT_NE(found, report.findings.end()) << trap.trap << ", found instead:\n" << AllFindings(report);
    EXPECT_EQ(found->severity, trap.severity) << trap.trap;
  }
}

TEST(CheckDataFileTest, EndWordInsideATextNamesOnlyTheDaysItStops) {
  // The scan for S01 takes "zap" as part of its text; every other scan stops.
  const FileReport report = CheckDataFile("S01 after the zap\nS02 b\nz\n", FileRole{.kind = FileKind::kDay,
                                                                                          .month = 6});
  ASSERT_EQ(report.findings.size(), 1U) << AllFindings(report);
  EXPECT_EQ(report.findings[0].position, (Position{1, 15}));
  EXPECT_NE(report.findings[0].message.find("every day"), std::string::npos) << "B01 stops there too";
  EXPECT_NE(report.findings[0].message.find("S02 on line 2, lost on day 2"), std::string::npos)
      << report.findings[0].message;

  const FileReport witticisms = CheckDataFile("W0101 zany\nW0102 b\nz\n", kWitticisms);
  ASSERT_EQ(witticisms.findings.size(), 1U) << AllFindings(witticisms);
  EXPECT_NE(witticisms.findings[0].message.find("dates 01-02 to 12-31"), std::string::npos)
      << witticisms.findings[0].message;
}

TEST(CheckDataFileTest, CleanFilesHaveNoFindings) {
  for (const auto& [bytes, role] : std::vector<std::pair<std::string, FileRole>>{
           {"S01 a\nB01 b\n\nS30\tthirty\nz\n", kJune},
           {"S07 " + Long(78) + "\nz\n", kJune},  // exactly 79 bytes of text
           {"W0101 New year.\r\nW1231 Old year.\r\nz\r\n\x1a", kWitticisms},
           {"comment lines are passed over\nS01 a\nz\nold records may follow a line of their own\n", kJune}}) {
    EXPECT_EQ(AllFindings(CheckDataFile(bytes, role)), "") << bytes;
  }
}

TEST(CheckDataFileTest, FindingsAreOrderedByLine) {
  const FileReport report = CheckDataFile("s01 a\nS01 meet B02 here\nS03,\n", kJune);
  ASSERT_GE(report.findings.size(), 4U) << AllFindings(report);
  EXPECT_TRUE(std::is_sorted(report.findings.begin(), report.findings.end(),
                             [](const Finding& a, const Finding& b) { return a.position < b.position; }))
      << AllFindings(report);
}

TEST(CheckDataFileTest, HiddenRecordsAreCountedForTheirKeys) {
  const FileReport report = CheckDataFile("S01 the zoo\nS02 lost\ns03 lower\nB04 fine\nz\nS04 late\n", kJune);
  EXPECT_EQ(report.keys.at("S02").hidden, 1U);
  EXPECT_EQ(report.keys.at("S03").hidden, 1U);
  EXPECT_EQ(report.keys.at("S04").hidden, 1U);
  EXPECT_EQ(report.keys.at("B04").hidden, 1U) << "the zoo stops the scan for B04 too";
  EXPECT_EQ(report.keys.at("S01").hidden, 0U);
  EXPECT_EQ(report.keys.at("S01").shown, std::vector<std::string>{" the zoo"});
  EXPECT_EQ(report.keys.count("S31"), 0U) << "June has no 31st";
}

TEST(CheckDataFileTest, MissingFilesSayWhatTheBulletinLoses) {
  EXPECT_NE(MissingFileFinding(kJune).message.find("every day of June"), std::string::npos);
  EXPECT_NE(MissingFileFinding(kWitticisms).message.find("without a witticism"), std::string::npos);
}

// --- Agreement with the run ---------------------------------------------------------------

// Data bytes made of the pieces that matter to the scan, in random order.
std::string RandomData(std::uint32_t seed, const std::vector<std::string_view>& keys) {
  static const std::vector<std::string_view> kPieces = {
      " ", " ", " ", "\n", "\n", "\r", "\t", "\v", std::string_view("\0", 1), ",", "x", "words ", "zz", "z",
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
  std::mt19937 random(seed);
  std::string out;
  const std::size_t pieces = 40 + random() % 120;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (random() % 3 == 0) {
      out += keys[random() % keys.size()];
    } else {
      out += kPieces[random() % kPieces.size()];
    }
  }
  if (random() % 4 == 0) out.insert(random() % (out.size() + 1), "\x1a");
  return out;
}

struct Fixture {
  std::string day_file;
  std::string witticism_file;
};

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures = {
      {"S01 visit the zoo\nB01 b\nS02 meet at B03 noon\nS04 " + Long(78) + "zebra S04 cut\nS05\nz\nS06 late\n",
       "W0101 zest\nW0102 a\nW0607 " + Long(80) + " W0607 rest\nz\n"},
      {"S0\r7 split by a CR\nS07\0 nul after key\nS08 t\0ext\nS09 \x1a after"s,
       "W0607 no end word"},
      {"", ""},
      {"S31 " + Long(78) + "\nS31 " + Long(79) + "\nS31 " + Long(79) + "z\nB31 x\n", "\n\n\nW1231\tend\n"},
      // Texts cut at the limit inside a word: the rest of the word is a word.
      {"S04 " + Long(78) + "zebra S04 cut\nS04 after\nz\n", "W0101 " + Long(78) + "W0101 again\nz\n"},
  };
  const std::vector<std::string_view> day_keys = {"S01", "B01", "S07", "B07", "S10", "S29", "S31", "B31", "s07"};
  const std::vector<std::string_view> witticism_keys = {"W0101", "W0607", "W1231", "W0229", "W0607,"};
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    fixtures.push_back({RandomData(seed, day_keys), RandomData(seed + 100, witticism_keys)});
  }
  return fixtures;
}

// The bulletin a date gets by the check's account of the files.
std::string BulletinByTheCheck(const FileReport& day_file, const FileReport& witticisms, int month, int day) {
  const daydata::KeyDigits digits = daydata::FormKeyDigits(day, month);
  std::string out(bulletin::kEventsHeading);
  const auto lines = [&out, &digits](const FileReport& report, daydata::KeyKind kind, std::string_view prefix) {
    for (const std::string& text : report.keys.at(daydata::FormKey(kind, digits)).shown) {
      out += std::string(prefix) + text + "\n";
    }
  };
  lines(day_file, daydata::KeyKind::kEvent, bulletin::kEventLinePrefix);
  out += bulletin::kBirthdaysHeading;
  lines(day_file, daydata::KeyKind::kBirthday, bulletin::kBirthdayLinePrefix);
  out += bulletin::kWitticismHeading;
  lines(witticisms, daydata::KeyKind::kWitticism, bulletin::kWitticismLinePrefix);
  if (day <= 5) out += bulletin::kEarlyReminder;
  if (day >= 27) out += bulletin::kLateReminder;
  return DosLineEnds(out);
}

TEST(CheckAgreementTest, EveryDateShowsTheRecordsTheRunWrites) {
  for (const Fixture& fixture : Fixtures()) {
    TempDir dir;
    dir.Write("yestral.cfg", "\ntoday.txt\n");
    std::vector<FileReport> day_files;
    for (int month = 1; month <= 12; ++month) {
      dir.Write(std::string(daydata::DayFileBaseName(month)), fixture.day_file);
      day_files.push_back(CheckDataFile(fixture.day_file, FileRole{.kind = FileKind::kDay, .month = month}));
    }
    dir.Write("wit.wit", fixture.witticism_file);
    const FileReport witticisms = CheckDataFile(fixture.witticism_file, kWitticisms);
    const ScopedCurrentDirectory cd(dir.path());
    const ScopedEnvironment path("PATH", "");
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(month); ++day) {
        ASSERT_EQ(run::RunBulletin({.month = month, .day = day}), run::kExitComplete);
        ASSERT_EQ(ReadWholeFile(dir.path() / "today.txt"),
                  BulletinByTheCheck(day_files[static_cast<std::size_t>(month - 1)], witticisms, month, day))
            << "on " << month << "-" << day << " with day file\n"
            << ::testing::PrintToString(fixture.day_file) << "\nand witticisms\n"
            << ::testing::PrintToString(fixture.witticism_file);
      }
    }
  }
}

TEST(CheckAgreementTest, PlainPreviewHasNoColoursAndLineFeedsOnly) {
  TempDir dir;
  dir.Write("yestral.cfg", "\ntoday.txt\n");
  dir.Write("yest.jun", "S07 picnic\nz\n");
  dir.Write("wit.wit", "W0607 Bring a hat.\nz\n");
  const ScopedCurrentDirectory cd(dir.path());
  const ScopedEnvironment path("PATH", "");
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(run::RunBulletin({.month = 6, .day = 7}, run::BulletinTarget::kStandardOutput, true), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\n\n Events on this day...  \n        picnic\n\n  Happy Birthday to: \n\n  Todays Witticism: \n"
            "    Bring a hat.\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "today.txt")) << "a preview leaves the bulletin file alone";
}

// --- The year at a glance -------------------------------------------------------------

DataSet SmallDataSet() {
  DataSet data_set;
  for (int month = 1; month <= 12; ++month) {
    DataFile& file = data_set.at(static_cast<std::size_t>(month - 1));
    file.role = {.kind = FileKind::kDay, .month = month};
    file.read = ReadOutcome::kRead;
    file.report = CheckDataFile(month == 6 ? "S07 a\nS07 b\nB07 c\nS01 the zoo\nS08 hidden\nz\n" : "z\n", file.role);
  }
  data_set.back().role = kWitticisms;
  data_set.back().read = ReadOutcome::kRead;
  data_set.back().report = CheckDataFile("W0607 one\nW0101 two\nz\n", kWitticisms);
  data_set.at(2).report.reset();  // March's day file cannot be opened
  data_set.at(2).read = ReadOutcome::kCannotOpen;
  return data_set;
}

TEST(FormatYearTest, CellsCountWhatEachDateShowsAndMarkTraps) {
  const std::string year = FormatYear(SmallDataSet());
  std::istringstream lines(year);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80U) << line;
    rows.push_back(line);
  }
  const auto row = [&rows](std::string_view start) {
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [start](const std::string& r) { return r.starts_with(start); });
    return found == rows.end() ? std::string() : *found;
  };
  EXPECT_EQ(row("June      events"), "June      events     1.....2... .......... ..........");
  const auto june = std::find(rows.begin(), rows.end(), row("June      events"));
  ASSERT_NE(june, rows.end());
  EXPECT_EQ(*(june + 1), "          birthdays  ......1... .......... ..........");
  EXPECT_EQ(*(june + 2), "          witticisms ......1... .......... ..........");
  EXPECT_EQ(*(june + 3), "          marks       ----- !-- ---------- ----------") << "8 June loses S08";
  EXPECT_EQ(row("February  events"), "February  events     .......... .......... .........");
  EXPECT_NE(year.find("3 events, 1 birthday, 2 witticisms"), std::string::npos) << year;
  EXPECT_NE(year.find("363 dates show nothing; 1 date loses 1 record to traps"), std::string::npos) << year;
}

// --- Names and dates --------------------------------------------------------------------

TEST(RoleFromNameTest, BaseNamesTellTheKindAndMonth) {
  EXPECT_EQ(RoleFromName("data/yest.jun")->month, 6);
  EXPECT_EQ(RoleFromName("YEST.DEC")->month, 12);
  EXPECT_EQ(RoleFromName("old/WIT.WIT")->kind, FileKind::kWitticism);
  EXPECT_FALSE(RoleFromName("yest.jun.bak"));
  EXPECT_FALSE(RoleFromName("notes.txt"));
  EXPECT_FALSE(RoleFromName("yest.jun/"));
}

TEST(ParseDateTest, AcceptsOnlyDatesOfTheCalendar) {
  struct Case {
    const char* text;
    std::optional<platform::LocalDate> date;
  };
  const Case cases[] = {
      {"06-07", platform::LocalDate{6, 7}},       {"12-31", platform::LocalDate{12, 31}},
      {"02-29", platform::LocalDate{2, 29}},      {"2028-02-29", platform::LocalDate{2, 29}},
      {"2000-02-29", platform::LocalDate{2, 29}}, {"1900-02-29", std::nullopt},
      {"2027-02-29", std::nullopt},               {"02-30", std::nullopt},
      {"04-31", std::nullopt},                    {"13-01", std::nullopt},
      {"00-10", std::nullopt},                    {"06-00", std::nullopt},
      {"6-7", std::nullopt},                      {"06/07", std::nullopt},
      {"+6-07", std::nullopt},                    {"2026-6-07", std::nullopt},
      {"06-07x", std::nullopt},                   {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<platform::LocalDate> date = ParseDate(c.text);
    ASSERT_EQ(date.has_value(), c.date.has_value()) << c.text;
    if (date) {
      EXPECT_EQ(date->month, c.date->month) << c.text;
      EXPECT_EQ(date->day, c.date->day) << c.text;
    }
  }
}

TEST(FormatTest, FindingsAndSummaryInTheFormatEditorsRead) {
  EXPECT_EQ(FormatFinding("data/yest.jun", {.position = {3, 15}, .message = "m", .severity = Severity::kWarning}),
            "data/yest.jun:3:15: warning: m\n");
  EXPECT_EQ(FormatFinding("wit.wit", {.position = {1, 1}, .message = "n", .severity = Severity::kNote}),
            "wit.wit:1:1: note: n\n");
  EXPECT_EQ(FormatSummary({.warnings = 0, .notes = 0, .files_with_warnings = 0, .files = 13, .unread = 0}),
            "yestral-check: no warnings in 13 files\n");
  EXPECT_EQ(FormatSummary({.warnings = 3, .notes = 1, .files_with_warnings = 2, .files = 13, .unread = 1}),
            "yestral-check: 3 warnings in 2 of 13 files, 1 note; 1 file could not be checked\n");
}

}  // namespace
}  // namespace yestral::check
