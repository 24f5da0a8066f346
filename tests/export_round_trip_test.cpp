// Debian's calendar files imported, exported, checked by python3-icalendar
// and python3-dateutil against what every date's bulletin shows, and
// imported again into an empty data set that gives the same 366 bulletins.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "export/export.h"
#include "import/import.h"
#include "run/run.h"
#include "test_support.h"
#include "trap_files.h"

namespace yestral::exporting {
namespace {

using testing::ReadWholeFile;
using testing::RunProcess;
using testing::TempDir;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kHistory = "/usr/share/calendar/calendar.history";
constexpr const char* kBirthdays = "/usr/share/calendar/calendar.birthday";

// A data set of its own: a directory with yestral.cfg and data/.
std::filesystem::path NewDataSet(const TempDir& dir, const std::string& name) {
  // The witticism file holds just the end word z, so the two data sets compared at the end can
  // differ only in what was imported into them.
  dir.Write(name + "/yestral.cfg", "data/\ntoday.txt\n");
  dir.Write(name + "/data/wit.wit", "z\n");
  return dir.path() / name;
}

import::ImportOutcome Import(const std::filesystem::path& data_set, import::Source source, const char* file,
                             bool birthdays) {
  import::ImportOptions options;
  options.source = source;
  options.prefix = (data_set / "data").string() + "/";
  options.include_directories = {};
  options.files = {file};
  // True for Debian's birthday file. The way back from iCalendar passes false although the
  // calendar holds birthdays; the bulletins compared at the end show whether they came back as
  // such.
  options.birthdays = birthdays;
  return import::RunImport(options);
}

// The bulletin of every date of a leap year, January first.
std::vector<std::string> Bulletins(const std::filesystem::path& data_set) {
  // RunBulletin gets a date and no directory, so the current directory selects the data set, and
  // the empty PATH keeps a yestral.cfg elsewhere from being found. data_set must be absolute,
  // since today.txt is read through it after the directory has changed.
  const testing::ScopedCurrentDirectory here(data_set);
  const testing::ScopedEnvironment path("PATH", "");
  std::vector<std::string> bulletins;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
      // EXPECT, because ASSERT returns no value and does not compile in a function that has to
      // return one.
      EXPECT_EQ(run::RunBulletin({.month = month, .day = day}), run::kExitComplete) << month << "-" << day;
      bulletins.push_back(ReadWholeFile(data_set / "today.txt"));
    }
  }
  return bulletins;
}

using Shown = std::map<std::tuple<int, int, char>, std::vector<std::string>>;

// The oracle's lines "MM-DD KIND SUMMARY" by date and kind.
Shown ParseOracle(std::string_view output) {
  Shown shown;
  while (!output.empty()) {
    const std::size_t feed = output.find('\n');
    const std::string_view line = output.substr(0, feed);
    // The last line may lack its line feed. find then gives npos, and npos + 1 would wrap to 0 and
    // start the same output over without end.
    output = feed == std::string_view::npos ? std::string_view{} : output.substr(feed + 1);
    EXPECT_GT(line.size(), 8U) << line;
    if (line.size() <= 8) continue;
    const int month = std::stoi(std::string(line.substr(0, 2)));
    const int day = std::stoi(std::string(line.substr(3, 2)));
    // For "06-07 S Ada" the key is {6, 7, 'S'} and the text from byte 8 is "Ada". Several
    // summaries of one date and kind keep the oracle's order, which the comparison below depends
    // on.
    shown[{month, day, line[6]}].emplace_back(line.substr(8));
  }
  return shown;
}

TEST(ExportRoundTrip, DebiansCalendarsComeBackOnEveryDate) {
  if (!std::filesystem::exists(kHistory) || !std::filesystem::exists(kBirthdays)) {
    GTEST_SKIP() << "Debian's calendar package is not installed (make test installs it)";
  }
  if (RunProcess(".", {kPython, "-c", "import icalendar, dateutil"}, {}).status != 0) {
    GTEST_SKIP() << "python3-icalendar and python3-dateutil are not installed (make test installs them)";
  }
  TempDir dir;
  const std::filesystem::path original = NewDataSet(dir, "original");
  const import::ImportOutcome events = Import(original, import::Source::kCalendar, kHistory, false);
  ASSERT_EQ(events.exit_status, import::kExitAllIn) << events.report << events.errors;
  const import::ImportOutcome births = Import(original, import::Source::kCalendar, kBirthdays, true);
  ASSERT_EQ(births.exit_status, import::kExitAllIn) << births.report << births.errors;

  const ExportOutcome exported = RunExport({.prefix = (original / "data").string() + "/"});
  ASSERT_TRUE(exported.unread.empty());
  EXPECT_TRUE(exported.notes.empty());
  // The lower bounds keep the test from passing on a nearly empty data set, where the comparison
  // by date would have little to compare.
  EXPECT_GT(exported.events, 500U);
  EXPECT_GT(exported.birthdays, 200U);
  const std::filesystem::path ics = dir.Write("exported.ics", exported.calendar);
  // The same data give the same file, UIDs and all.
  EXPECT_EQ(RunExport({.prefix = (original / "data").string() + "/"}).calendar, exported.calendar);

  // What the rules give on each date is what that date's bulletin shows.
  const testing::ProcessOutcome oracle = RunProcess(".", {kPython, YESTRAL_EXPORT_ORACLE, ics.string()}, {});
  ASSERT_EQ(oracle.status, 0) << oracle.errors;
  const Shown shown = ParseOracle(oracle.output);
  for (int month = 1; month <= 12; ++month) {
    const std::string day_file = ReadWholeFile(original / "data" / std::string(daydata::DayFileBaseName(month)));
    for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
      for (const daydata::KeyKind kind : {daydata::KeyKind::kEvent, daydata::KeyKind::kBirthday}) {
        const std::string key = daydata::FormKey(kind, daydata::FormKeyDigits(day, month));
        const auto found = shown.find({month, day, key.front()});
        // Stays empty when the oracle has nothing for this key, and then the scan of the day file
        // must find nothing either. A missing event fails as much as an invented one.
        std::vector<std::string> pieces;
        if (found != shown.end()) {
          for (const std::string& summary : found->second) {
            // A summary is one whole text, while the day file may hold it as several records.
            // WriteRecord cuts it at the bulletin's columns again, and the pieces must equal the
            // records' texts in number, order and bytes.
            for (std::string& piece : daydata::WriteRecord(key, summary, {.columns = daydata::kBulletinColumns}).pieces) pieces.push_back(std::move(piece));
          }
        }
        EXPECT_EQ(pieces, import::ScanTexts(day_file, key)) << key << " of " << month;
      }
    }
  }

  // Back again, into an empty data set.
  const std::filesystem::path back = NewDataSet(dir, "back");
  const import::ImportOutcome again = Import(back, import::Source::kIcalendar, ics.c_str(), false);
  ASSERT_EQ(again.exit_status, import::kExitAllIn) << again.report << again.errors;
  const std::vector<std::string> before = Bulletins(original);
  const std::vector<std::string> after = Bulletins(back);
  // Checked before indexing. Index 0 is 1 January and index 59 is 29 February (31 + 28), which
  // helps to read the date number in a failure.
  ASSERT_EQ(after.size(), 366U);
  for (std::size_t date = 0; date < before.size(); ++date) EXPECT_EQ(after[date], before[date]) << "date " << date;
}

// The words of the texts, in order: what the bulletin shows once spaces,
// no-break spaces and control characters are all taken alike.
std::vector<std::string> Words(const std::vector<std::string>& texts) {
  std::vector<std::string> words;
  for (std::string text : texts) {
    for (std::size_t at = text.find("\xC2\xA0"); at != std::string::npos; at = text.find("\xC2\xA0", at)) {
      text.replace(at, 2, " ");
    }
    std::string word;
    for (const char byte : text.substr(0, text.find('\0'))) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would
      // split UTF-8 words as if they were spaces.
      if (static_cast<unsigned char>(byte) <= ' ' || byte == '\x7f') {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word += byte;
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

TEST(ExportRoundTrip, RandomTrapFilesComeBackWordForWordOnEveryDate) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    const std::string before = testing::TrapFile(seed, testing::TrapFileKind::kDay, 12 + seed % 30);
    const ShownEntries shown = ReadShownEntries(before, "yest.jun", 6, daydata::Encoding::kUtf8);
    std::vector<import::SourceRecord> records;
    for (const Entry& entry : shown.entries) {
      const std::string summary = SummaryOf(entry.text, daydata::Encoding::kUtf8);
      if (summary.empty()) continue;
      records.push_back({.kind = entry.kind, .month = 6, .day = entry.day, .text = summary, .origin = {}});
    }
    const import::MergedFile after = import::MergeRecords("yest.jun", std::nullopt, records, {});
    for (int day = 1; day <= 30; ++day) {
      for (const daydata::KeyKind kind : {daydata::KeyKind::kEvent, daydata::KeyKind::kBirthday}) {
        const std::string key = daydata::FormKey(kind, daydata::FormKeyDigits(day, 6));
        // A word too wide for a bulletin line comes back cut into records
        // that fit: the same bytes, word for word where every word fits.
        const std::vector<std::string> words_before = Words(import::ScanTexts(before, key));
        const std::vector<std::string> words_after = Words(import::ScanTexts(after.bytes, key));
        const bool all_fit = std::ranges::all_of(words_before, [](const std::string& word) { return word.size() <= 70; });
        if (all_fit) {
          ASSERT_EQ(words_after, words_before) << key << " in " << ::testing::PrintToString(before);
        } else {
          const auto joined = [](const std::vector<std::string>& words) {
            std::string all;
            for (const std::string& word : words) all += word;
            return all;
          };
          ASSERT_EQ(joined(words_after), joined(words_before)) << key << " in " << ::testing::PrintToString(before);
        }
      }
    }
  }
}

// --- What an export gives back when it is imported into an empty data set ---

// Every entry a data set's bulletins show, as exported: "MM-DD K summary",
// by date, events before birthdays, in file order.
std::vector<std::string> ExportedEntries(const std::filesystem::path& data, daydata::Encoding encoding) {
  std::vector<std::string> out;
  for (int month = 1; month <= 12; ++month) {
    const std::filesystem::path file = data / std::string(daydata::DayFileBaseName(month));
    if (!std::filesystem::exists(file)) continue;
    for (const Entry& entry : ReadShownEntries(ReadWholeFile(file), file.string(), month, encoding).entries) {
      const std::string summary = SummaryOf(entry.text, encoding);
      if (summary.empty()) continue;
      char date[8];
      std::snprintf(date, sizeof date, "%02d-%02d", month % 100, entry.day % 100);
      out.push_back(std::string(date) + (entry.kind == daydata::KeyKind::kBirthday ? " B " : " S ") + summary);
    }
  }
  return out;
}

// Each run of spaces and tabs as one space.
std::string OneSpaced(std::string_view text) {
  std::string out;
  for (const char byte : text) {
    const bool blank = byte == ' ' || byte == '\t';
    if (blank && out.ends_with(' ')) continue;
    out += blank ? ' ' : byte;
  }
  return out;
}

// Whether some summary of the calendar holds two blanks in a row or a tab.
bool HasBlankRuns(const std::vector<std::string>& entries) {
  return std::ranges::any_of(entries, [](const std::string& entry) {
    return entry.find("  ") != std::string::npos || entry.find('\t') != std::string::npos;
  });
}

// A random day file: the traps of the format, then long texts as
// yestral-import writes them (wrapped, continuations marked, words joined),
// of words and runs of blanks, long words, and text of no spaces at all.
std::string RandomDayFile(std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  std::string file = testing::TrapFile(seed, testing::TrapFileKind::kDay, 10 + pick(30));
  // The traps may end the scans early; the texts after them are then
  // left out, which the export notes.
  static const std::vector<std::string> kWords = {
      "the",  "zoo", "zebra", "S12",  "B07",   "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "Mozart",
      "of",   "a",   "river", "1815", "z",     std::string(90, 'w'),
      "\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88"};
  static const std::vector<std::string> kGaps = {" ", " ", " ", " ", "  ", "\t", " \t "};
  std::string records;
  for (std::size_t entry = 0, entries = 3 + pick(8); entry < entries; ++entry) {
    std::string text;
    for (std::size_t word = 0, words = 1 + pick(40); word < words; ++word) {
      if (word > 0) text += kGaps[pick(kGaps.size())];
      text += kWords[pick(kWords.size())];
    }
    const std::string key = (pick(2) == 0 ? "S" : "B") + std::to_string(10 + pick(19));
    records += daydata::WriteRecord(key, text, {.columns = daydata::kBulletinColumns}).lines;
  }
  return records + file;
}

// Imported into an empty data set, an export gives back every entry on its
// date, in its section and in its order, with the same text once each run
// of spaces and tabs is read as one space (where the import wraps a text, a
// run comes back as one space, and after a tab it may put a no-break space
// before a word that would end the scan). A text without a tab or two
// blanks in a row comes back byte for byte; the export of that data set is
// then the same file, where every text is such a one.
void ExpectTheExportBack(const std::filesystem::path& original, const TempDir& dir, const std::string& what) {
  const ExportOutcome first = RunExport({.prefix = original.string() + "/"});
  ASSERT_TRUE(first.unread.empty()) << what;
  const std::filesystem::path ics = dir.Write("exported.ics", first.calendar);
  const std::filesystem::path back = dir.path() / "back";
  std::filesystem::remove_all(back);
  std::filesystem::create_directories(back);
  import::ImportOptions options;
  options.source = import::Source::kIcalendar;
  options.prefix = back.string() + "/";
  options.include_directories = {};
  options.files = {ics.string()};
  const import::ImportOutcome imported = import::RunImport(options);
  ASSERT_EQ(imported.exit_status, first.events + first.birthdays == 0 ? import::kExitTrouble : import::kExitAllIn)
      << what << imported.report << imported.errors;

  const std::vector<std::string> before = ExportedEntries(original, daydata::Encoding::kUtf8);
  const std::vector<std::string> after = ExportedEntries(back, daydata::Encoding::kUtf8);
  ASSERT_EQ(after.size(), before.size()) << what;
  for (std::size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(OneSpaced(after[i]), OneSpaced(before[i])) << what;
    if (!HasBlankRuns({before[i]})) {
      ASSERT_EQ(after[i], before[i]) << what;
    }
  }
  const ExportOutcome second = RunExport({.prefix = back.string() + "/"});
  EXPECT_TRUE(second.notes.empty()) << what << (second.notes.empty() ? "" : FormatNote(second.notes.front()));
  EXPECT_EQ(second.events, first.events) << what;
  EXPECT_EQ(second.birthdays, first.birthdays) << what;
  if (!HasBlankRuns(before)) {
    EXPECT_EQ(second.calendar, first.calendar) << what;
  }
}

TEST(ExportRoundTrip, TheExamplesComeBackEntryForEntry) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "data");
  for (int month = 1; month <= 12; ++month) {
    const std::string name(daydata::DayFileBaseName(month));
    std::filesystem::copy_file(std::filesystem::path(YESTRAL_EXAMPLES) / name, dir.path() / "data" / name);
  }
  ASSERT_FALSE(HasBlankRuns(ExportedEntries(dir.path() / "data", daydata::Encoding::kUtf8)));
  ExpectTheExportBack(dir.path() / "data", dir, "examples");
}

TEST(ExportRoundTrip, RandomDataSetsComeBackEntryForEntry) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "data");
    for (int month = 1; month <= 12; ++month) {
      dir.Write("data/" + std::string(daydata::DayFileBaseName(month)),
                RandomDayFile(seed * 100 + static_cast<std::uint32_t>(month)));
    }
    ExpectTheExportBack(dir.path() / "data", dir, "seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace yestral::exporting
