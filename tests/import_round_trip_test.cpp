// Debian's calendar files imported, then every date of a leap year read back
// through the real scan and compared with what calendar(1) prints that day;
// and yestral-check finds nothing in what the import wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "check/check.h"
#include "import/import.h"
#include "test_support.h"

namespace yestral::import {
namespace {

using testing::ReadWholeFile;
using testing::RunProcess;
using testing::TempDir;

// Each test here runs an import into its own temporary directory, then walks every day of every
// month, pulls the pieces stored under that date's key with ScanTexts and compares them with an
// expectation built separately. For calendar files the expectation is the output of the installed
// program, parsed by CalendarEntries; for fortunes it is the source file itself. Both go through
// daydata::WriteRecord, so the two sides are wrapped alike and a mismatch points to a lost,
// altered or misplaced text. The tests share no state, and each skips itself when the Debian files
// it needs are absent.
constexpr const char* kCalendarProgram = "/usr/bin/calendar";
constexpr const char* kHistory = "/usr/share/calendar/calendar.history";
constexpr const char* kBirthdays = "/usr/share/calendar/calendar.birthday";

// The entries calendar(1) prints for one date of 2024, each with its
// continuation lines joined by single spaces, in the language `lang`.
// Those it marks with "*" fall on another date in another year.
std::vector<std::string> CalendarEntries(const std::filesystem::path& dir, const char* file, int month, int day,
                                         const std::string& lang = "C.UTF-8") {
  char date[16];
  // June 7 gives "20240607": eight characters and the terminator, well within the buffer. The
  // remainders keep each number to two digits.
  std::snprintf(date, sizeof date, "2024%02d%02d", month % 100, day % 100);
  // Zero days ahead and zero behind limit the output to the one date, since calendar otherwise
  // looks past the day asked for. The small environment keeps the caller's locale and time zone
  // from changing the result.
  const testing::ProcessOutcome run = RunProcess(dir, {kCalendarProgram, "-f", file, "-t", date, "-A", "0", "-B", "0"},
                                                 {"LANG=" + lang, "TZ=UTC", "PATH=/usr/bin:/bin"});
  EXPECT_EQ(run.status, 0) << run.errors;
  std::vector<std::string> entries;
  // One flag for each dated line, including the starred ones that never reach `entries`, so the
  // two vectors can differ in length. Only the last flag is read, to tell whether a continuation
  // line belongs to a kept entry.
  std::vector<bool> moving;
  std::string_view output = run.output;
  while (!output.empty()) {
    const std::size_t feed = output.find('\n');
    const std::string_view line = output.substr(0, feed);
    // A last line without a newline is still read: substr takes the rest, and the view is then
    // emptied so that the loop ends.
    output = feed == std::string_view::npos ? std::string_view{} : output.substr(feed + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view text = Trimmed(line.substr(tab + 1));
    if (tab == 0) {
      // "Jun  7", a tab and "First part", followed by a tab and "second", becomes "First part
      // second". Without the flag, the continuation of a starred entry would be glued to the fixed
      // entry before it. A non-empty `entries` implies a non-empty `moving`, so back() is valid
      // here.
      if (!text.empty() && !entries.empty() && moving.back() == false) entries.back() += " " + std::string(text);
      continue;
    }
    // Only the part before the tab is searched, so an asterisk within the text does not drop the
    // entry.
    moving.push_back(line.substr(0, tab).find('*') != std::string_view::npos);
    if (!moving.back()) entries.emplace_back(text);
  }
  return entries;
}

// What the bulletin shows for `key`: the texts the writer makes of `entries`.
std::vector<std::string> Written(std::string_view key, const std::vector<std::string>& entries) {
  std::vector<std::string> pieces;
  for (const std::string& entry : entries) {
    // One entry may wrap into several pieces, which are flattened in order. The column width has
    // to match the importer's, or the same text would break at different places.
    for (std::string& piece : daydata::WriteRecord(key, entry, {.columns = daydata::kBulletinColumns}).pieces) pieces.push_back(std::move(piece));
  }
  return pieces;
}

// Whether a text tells of a death, as the words of calendar.birthday say it.
bool TellsOfADeath(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  // The leading spaces keep "studies" from matching " dies", and the trailing one keeps "diet"
  // from matching " die ".
  for (std::string_view word : {" died", " dies", " die ", " death", "assassinated", "executed"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// Lets two lists be compared without regard to order while duplicates still count, which a set
// would lose.
std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::ranges::sort(texts);
  return texts;
}

TEST(ImportRoundTrip, EveryDateShowsWhatCalendarPrintsForIt) {
  if (!std::filesystem::exists(kCalendarProgram) || !std::filesystem::exists(kHistory) ||
      !std::filesystem::exists(kBirthdays)) {
    GTEST_SKIP() << "Debian's calendar package is not installed (make test installs it)";
  }
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "data");
  std::filesystem::create_directory(dir.path() / "births");
  ImportOptions options;
  options.prefix = (dir.path() / "data").string() + "/";
  options.include_directories = {};
  options.files = {kHistory};
  const ImportOutcome events = RunImport(options);
  ASSERT_EQ(events.exit_status, kExitAllIn) << events.report << events.errors;
  // Births go to the birthdays; deaths and the rest to the events of their date.
  options.prefix = (dir.path() / "births").string() + "/";
  options.files = {kBirthdays};
  options.birthdays = true;
  const ImportOutcome births = RunImport(options);
  ASSERT_EQ(births.exit_status, kExitAllIn) << births.report << births.errors;
  EXPECT_NE(births.report.find("that tell of no birth (a death, say) went to the events, not the birthdays"),
            std::string::npos)
      << births.report;

  std::size_t compared = 0;
  std::size_t deaths = 0;
  for (int month = 1; month <= 12; ++month) {
    const std::string day_file = ReadWholeFile(dir.path() / "data" / std::string(daydata::DayFileBaseName(month)));
    const std::string birth_file = ReadWholeFile(dir.path() / "births" / std::string(daydata::DayFileBaseName(month)));
    for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
      const daydata::KeyDigits digits = daydata::FormKeyDigits(day, month);
      const std::string event_key = daydata::FormKey(daydata::KeyKind::kEvent, digits);
      const std::string birthday_key = daydata::FormKey(daydata::KeyKind::kBirthday, digits);
      const std::vector<std::string> history = CalendarEntries(dir.path(), kHistory, month, day);
      const std::vector<std::string> birthdays = CalendarEntries(dir.path(), kBirthdays, month, day);
      EXPECT_EQ(ScanTexts(day_file, event_key), Written(event_key, history)) << month << "-" << day;
      const std::vector<std::string> wished = ScanTexts(birth_file, birthday_key);
      std::vector<std::string> shown = ScanTexts(birth_file, event_key);
      deaths += static_cast<std::size_t>(std::ranges::count_if(shown, TellsOfADeath));
      for (const std::string& text : wished) EXPECT_FALSE(TellsOfADeath(text)) << month << "-" << day << text;
      shown.insert(shown.end(), wished.begin(), wished.end());
      // Pieces of one key; the key does not change what the writer makes of a text.
      EXPECT_EQ(Sorted(shown), Sorted(Written(event_key, birthdays))) << month << "-" << day;
      compared += history.size() + birthdays.size();
    }
  }
  EXPECT_GT(compared, 1000U);  // the files were read at all
  EXPECT_GE(deaths, 30U);

  for (int month = 1; month <= 12; ++month) {
    const std::string name(daydata::DayFileBaseName(month));
    const check::FileReport report = check::CheckDataFile(ReadWholeFile(dir.path() / "data" / name),
                                                          {.kind = daydata::DataFileKind::kDay, .month = month});
    std::string findings;
    // Notes stay: a record on 29 February is shown only in leap years.
    for (const check::Finding& finding : report.findings) {
      if (finding.severity == check::Severity::kWarning) findings += check::FormatFinding(name, finding);
    }
    EXPECT_EQ(findings, "") << name;
  }
}

// A date field of a number alone, checked against calendar(1) on every date.
// (Its texts name no month: calendar(1) would read one there as part of the
// date.)
TEST(ImportRoundTrip, ANumberAloneIsReadAsCalendarReadsIt) {
  if (!std::filesystem::exists(kCalendarProgram)) {
    GTEST_SKIP() << "Debian's calendar package is not installed (make test installs it)";
  }
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "data");
  dir.Write("numbers", "06\tAufstand der schlesischen Weber, 1844\n6\tthe sixth month begins\n12\tthe last month begins\n"
                       "13\tthe 13th\n31\tthe 31st\n");
  ImportOptions options;
  options.prefix = (dir.path() / "data").string() + "/";
  options.include_directories = {};
  options.files = {(dir.path() / "numbers").string()};
  const ImportOutcome imported = RunImport(options);
  ASSERT_EQ(imported.exit_status, kExitAllIn) << imported.report << imported.errors;
  std::size_t shown = 0;
  for (int month = 1; month <= 12; ++month) {
    const std::filesystem::path day_file = dir.path() / "data" / std::string(daydata::DayFileBaseName(month));
    const std::string bytes = std::filesystem::exists(day_file) ? ReadWholeFile(day_file) : std::string();
    for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
      const std::string key = daydata::FormKey(daydata::KeyKind::kEvent, daydata::FormKeyDigits(day, month));
      const std::vector<std::string> expected = CalendarEntries(dir.path(), "numbers", month, day);
      EXPECT_EQ(ScanTexts(bytes, key), Written(key, expected)) << month << "-" << day;
      shown += expected.size();
    }
  }
  // June 1 twice and 1 December once; the 13th of every month, and the
  // 31st of the seven that have one.
  EXPECT_EQ(shown, 3U + 12 + 7);
}

// Files in other languages, read with the month names of their LANG= line.
TEST(ImportRoundTrip, FilesInOtherLanguagesGiveWhatCalendarPrintsInThem) {
  struct LanguageCase {
    const char* file;
    const char* lang;
    std::size_t at_least;  // entries of fixed dates in the file
  };
  const std::vector<LanguageCase> cases = {{"/usr/share/calendar/ru_RU/calendar.common", "ru_RU.UTF-8", 60}};
  for (const LanguageCase& c : cases) {
    // MonthNamesOf gives nothing when the locale is unavailable. The skip leaves the whole test,
    // not just this case.
    if (!std::filesystem::exists(kCalendarProgram) || !std::filesystem::exists(c.file) ||
        !platform::MonthNamesOf(c.lang)) {
      GTEST_SKIP() << "Debian's calendar and locales-all packages are not installed (make test installs them)";
    }
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "data");
    ImportOptions options;
    options.prefix = (dir.path() / "data").string() + "/";
    options.include_directories = {};
    options.files = {c.file};
    const ImportOutcome outcome = RunImport(options);
    // Looser than the first test: the import need not report kExitAllIn, because the comparison by
    // date below decides whether the fixed entries arrived.
    ASSERT_NE(outcome.exit_status, kExitTrouble) << outcome.report << outcome.errors;
    std::size_t compared = 0;
    for (int month = 1; month <= 12; ++month) {
      const std::string day_file = ReadWholeFile(dir.path() / "data" / std::string(daydata::DayFileBaseName(month)));
      for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
        const std::string key = daydata::FormKey(daydata::KeyKind::kEvent, daydata::FormKeyDigits(day, month));
        const std::vector<std::string> entries = CalendarEntries(dir.path(), c.file, month, day, c.lang);
        EXPECT_EQ(ScanTexts(day_file, key), Written(key, entries)) << c.file << " " << month << "-" << day;
        compared += entries.size();
      }
    }
    EXPECT_GE(compared, c.at_least) << c.file;
  }
}

TEST(ImportRoundTrip, EveryDateGetsADifferentFortuneOfDebiansFile) {
  constexpr const char* kFortunes = "/usr/share/games/fortunes/fortunes";
  if (!std::filesystem::exists(kFortunes)) {
    GTEST_SKIP() << "Debian's fortunes-min package is not installed (make test installs it)";
  }
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "data");
  ImportOptions options;
  options.source = Source::kFortune;
  options.prefix = (dir.path() / "data").string() + "/";
  options.files = {kFortunes};
  const ImportOutcome outcome = RunImport(options);
  ASSERT_EQ(outcome.exit_status, kExitAllIn) << outcome.report << outcome.errors;
  const std::string wit = ReadWholeFile(dir.path() / "data/wit.wit");

  // Every date shows one whole fortune of the file, and no two dates the same.
  std::set<std::string> texts;
  for (const Fortune& fortune : ReadFortunes(ReadWholeFile(kFortunes), kFortunes)) texts.insert(fortune.text);
  std::set<std::vector<std::string>> shown;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
      const std::string key = daydata::FormKey(daydata::KeyKind::kWitticism, daydata::FormKeyDigits(day, month));
      const std::vector<std::string> pieces = ScanTexts(wit, key);
      ASSERT_FALSE(pieces.empty()) << key;
      EXPECT_LE(pieces.size(), options.max_lines) << key;
      const bool from_the_file = std::ranges::any_of(
          texts, [&](const std::string& text) { return daydata::WriteRecord(key, text, {.columns = daydata::kBulletinColumns}).pieces == pieces; });
      EXPECT_TRUE(from_the_file) << key;
      shown.insert(pieces);
    }
  }
  EXPECT_EQ(shown.size(), 366U);
  const check::FileReport report = check::CheckDataFile(wit, {.kind = daydata::DataFileKind::kWitticism, .month = {}});
  std::string findings;
  for (const check::Finding& finding : report.findings) {
    if (finding.severity == check::Severity::kWarning) findings += check::FormatFinding("wit.wit", finding);
  }
  EXPECT_EQ(findings, "");

  const ImportOutcome again = RunImport(options);
  EXPECT_EQ(again.exit_status, kExitAllIn);
  EXPECT_EQ(again.report, options.prefix + "wit.wit: every date has a witticism already\n");
  EXPECT_EQ(ReadWholeFile(dir.path() / "data/wit.wit"), wit);
}

}  // namespace
}  // namespace yestral::import
