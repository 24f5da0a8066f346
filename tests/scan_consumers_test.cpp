// The positional scan's consumers run against each other and against the
// run's own scan on random files full of the format's traps: what the
// bulletin shows for a key is what the checker counts, an import's records
// show on their dates, and --fix hides nothing that showed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "check/check.h"
#include "daydata/daydata.h"
#include "daydata/file_scan.h"
#include "import/import.h"
#include "platform/platform.h"
#include "trap_files.h"
#include "../fuzz/fix_properties.h"

namespace yestral {
namespace {

using testing::TrapFile;
using testing::TrapFileKind;

constexpr check::FileRole kJune{.kind = daydata::DataFileKind::kDay, .month = 6};
constexpr check::FileRole kWitticisms{.kind = daydata::DataFileKind::kWitticism, .month = std::nullopt};

// The texts the run's scan shows for `key`.
std::vector<std::string> RunTexts(std::string_view bytes, std::string_view key) {
  daydata::DosTextStream input(64);  // small, so that texts cross its buffer's borders
  input.OpenBytes(bytes);
  std::vector<std::string> texts;
  std::string text;
  (void)daydata::ScanKeyedLines(input, key, text, [&texts](const std::string& found) { texts.push_back(found); });
  return texts;
}

// For each key, how many records whose key is the first word of their line
// its scan shows.
std::vector<std::size_t> LineRecordsShown(std::string_view bytes, daydata::DataFileKind kind) {
  const daydata::DataFileText text(bytes);
  const daydata::ScanKeys keys(kind);
  std::vector<std::size_t> shown(keys.size());
  daydata::ScanFileLines(text, keys, [&shown](const daydata::ScannedLine& line) {
    for (const daydata::KeyMatch& match : line.matches) shown[match.key] += match.first_on_line ? 1 : 0;
  });
  return shown;
}

TEST(ScanConsumers, TheCheckCountsWhatTheRunShowsForEveryKey) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    for (const auto& [kind, role] : {std::pair(TrapFileKind::kDay, kJune), std::pair(TrapFileKind::kWitticism, kWitticisms)}) {
      const std::string bytes = TrapFile(seed, kind);
      const daydata::DataFileText text(bytes);
      const daydata::ScanKeys keys(kind == TrapFileKind::kDay ? daydata::DataFileKind::kDay
                                                                : daydata::DataFileKind::kWitticism,
                                   role.month);
      std::vector<std::vector<std::string>> texts(keys.size());
      daydata::ScanFileLines(text, keys, [&](const daydata::ScannedLine& line) {
        for (const daydata::KeyMatch& match : line.matches) texts[match.key].emplace_back(text.Bytes(match.text_begin, match.text_end));
      });
      const check::FileReport report = check::CheckDataFile(bytes, role);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::vector<std::string> run = RunTexts(bytes, keys[i].key);
        ASSERT_EQ(texts[i], run) << keys[i].key << " in " << ::testing::PrintToString(bytes);
        ASSERT_EQ(report.keys.at(keys[i].key).shown, run.size()) << keys[i].key << " in " << ::testing::PrintToString(bytes);
      }
    }
  }
}

// The check that mends nothing works out no change, and finds all the same.
TEST(ScanConsumers, TheCheckWithoutChangesFindsWhatTheFullCheckFinds) {
  const auto same = [](const check::FileReport& full, const check::FileReport& bare, const std::string& bytes) {
    std::string a;
    std::string b;
    for (const check::Finding& finding : full.findings) a += check::FormatFinding("f", finding);
    for (const check::Finding& finding : bare.findings) b += check::FormatFinding("f", finding);
    EXPECT_EQ(a, b) << ::testing::PrintToString(bytes);
    EXPECT_EQ(full.warnings_left_out, bare.warnings_left_out);
    EXPECT_EQ(full.notes_left_out, bare.notes_left_out);
    EXPECT_TRUE(bare.changes.empty());
    ASSERT_EQ(full.keys.size(), bare.keys.size());
    for (const auto& [key, outcome] : full.keys) {
      EXPECT_EQ(bare.keys.at(key).shown, outcome.shown) << key;
      EXPECT_EQ(bare.keys.at(key).hidden, outcome.hidden) << key;
    }
  };
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    for (const auto& [kind, role] : {std::pair(TrapFileKind::kDay, kJune), std::pair(TrapFileKind::kWitticism, kWitticisms)}) {
      const std::string bytes = TrapFile(seed, kind);
      same(check::CheckDataFile(bytes, role), check::FindTraps(bytes, role), bytes);
      // And --fix, whose report of what is left is found the cheaper way.
      const check::FixedFile full = check::FixDataFile(bytes, role);
      const check::FixedFile bare = check::FixDataFile(bytes, role, check::Encoding::kUtf8, {}, false);
      EXPECT_EQ(full.bytes, bare.bytes);
      same(full.report, bare.report, bytes);
    }
  }
  // Lone CRs that free words beginning with "z", and a byte order mark that
  // hides one: their counts and words are told without the changes kept.
  for (const std::string& bytes : {std::string("S01 zoo\rzebra\r\nS01 more\r\nzz\r\n"),
                                  std::string("S01 a\r z\rS01 b\rzoo\n"), std::string("\xEF\xBB\xBFzoo\nS01 x\nz\n"),
                                  std::string("\xEF\xBB\xBFS01 x\rS02 y\rz\r")}) {
    same(check::CheckDataFile(bytes, kJune), check::FindTraps(bytes, kJune), bytes);
  }
  // More findings than a report keeps: the same counted after them.
  std::string many;
  for (int i = 0; i < 1500; ++i) many += "s01 lower\rS2 short\r\n";
  same(check::CheckDataFile(many, kJune), check::FindTraps(many, kJune), "many");
}

// The cell --year gives a count.
char YearCell(std::size_t count) { return count == 0 ? '.' : count > 9 ? '+' : static_cast<char>('0' + count); }

TEST(ScanConsumers, TheYearAtAGlanceCountsWhatTheRunShows) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    // The witticisms of the generated files fall in January to March.
    const std::string march = TrapFile(seed, TrapFileKind::kDay);
    const std::string witticisms = TrapFile(seed + 1000, TrapFileKind::kWitticism);
    check::CheckedDataSet data_set;
    for (int month = 1; month <= 12; ++month) {
      check::DataFile& file = data_set.at(static_cast<std::size_t>(month - 1));
      file.role = {.kind = daydata::DataFileKind::kDay, .month = month};
      file.read = check::ReadOutcome::kRead;
      file.report = check::CheckDataFile(month == 3 ? march : "z\n", file.role);
    }
    data_set.back().role = kWitticisms;
    data_set.back().read = check::ReadOutcome::kRead;
    data_set.back().report = check::CheckDataFile(witticisms, kWitticisms);
    const std::string year = check::FormatYear(data_set);
    // The rows of March: events, birthdays, witticisms, a day a column after
    // the labels, with a space after days 10, 20 and 30.
    const std::size_t begin = year.find("\nMarch ");
    ASSERT_NE(begin, std::string::npos) << year;
    std::vector<std::string> rows;
    for (std::size_t at = begin + 1; rows.size() < 3;) {
      const std::size_t end = year.find('\n', at);
      rows.push_back(year.substr(at, end - at));
      at = end + 1;
    }
    for (int day = 1; day <= 31; ++day) {
      const std::size_t column = 21 + static_cast<std::size_t>(day - 1) + static_cast<std::size_t>((day - 1) / 10);
      const daydata::KeyDigits digits = daydata::FormKeyDigits(day, 3);
      const std::size_t counts[] = {RunTexts(march, daydata::FormKey(daydata::KeyKind::kEvent, digits)).size(),
                                    RunTexts(march, daydata::FormKey(daydata::KeyKind::kBirthday, digits)).size(),
                                    RunTexts(witticisms, daydata::FormKey(daydata::KeyKind::kWitticism, digits)).size()};
      for (std::size_t row = 0; row < 3; ++row) {
        ASSERT_LT(column, rows[row].size()) << rows[row];
        EXPECT_EQ(rows[row][column], YearCell(counts[row])) << "day " << day << " row " << row << "\n" << year;
      }
    }
  }
}

// --- The importer --------------------------------------------------------------------------

import::SourceRecord Event(int day, std::string text) {
  return {.kind = daydata::KeyKind::kEvent, .month = 6, .day = day, .text = std::move(text), .origin = {"src", 1}};
}

// A text as a reader of the bulletin sees it: up to a NUL, without the
// blanks at its end.
std::string AsShown(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  return std::string(text.substr(0, text.find_last_not_of(" \t") + 1));
}

// Whether `part` stands in `whole` in order, not necessarily side by side,
// each text compared as the bulletin shows it.
bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t at = 0;
  for (const std::string& text : whole) {
    if (at < part.size() && AsShown(part[at]) == AsShown(text)) ++at;
  }
  return at == part.size();
}

TEST(ScanConsumers, EveryImportedRecordShowsAndNothingThatShowedIsLost) {
  std::mt19937 random(7);
  static const std::vector<std::string> kTexts = {
      "Opening of the new bridge", "a visit to the zoo", "meet at S05 noon", "z", "Mozart's birthday",
      std::string(120, 'q') + " zebra crossing", "B03 and zz top", "plain"};
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    const std::string before = TrapFile(seed, TrapFileKind::kDay, 12 + seed % 20);
    std::vector<import::SourceRecord> records;
    for (std::size_t i = 0; i < 1 + random() % 4; ++i) {
      records.push_back(Event(static_cast<int>(1 + random() % 9), kTexts[random() % kTexts.size()]));
    }
    const import::MergedFile merged = import::MergeRecords("yest.jun", before, records, {});
    for (int day = 1; day <= 9; ++day) {
      const std::string key = daydata::FormKey(daydata::KeyKind::kEvent, daydata::FormKeyDigits(day, 6));
      const std::vector<std::string> after = RunTexts(merged.bytes, key);
      ASSERT_TRUE(IsSubsequence(RunTexts(before, key), after)) << key << " in " << ::testing::PrintToString(before);
      for (const import::SourceRecord& record : records) {
        if (record.day != day) continue;
        const daydata::WrittenRecords written = daydata::WriteRecord(key, record.text, {.columns = daydata::kBulletinColumns});
        ASSERT_TRUE(IsSubsequence(written.pieces, after))
            << key << " " << record.text << " in " << ::testing::PrintToString(merged.bytes);
      }
    }
    const import::MergedFile again = import::MergeRecords("yest.jun", merged.bytes, records, {});
    ASSERT_EQ(again.added, 0U) << ::testing::PrintToString(merged.bytes);
    ASSERT_EQ(again.bytes, merged.bytes);
  }
}

TEST(ScanConsumers, ImportShapesThatOnceHidTheirRecordsOrCameTwice) {
  struct Case {
    const char* what;
    std::string existing;
    import::SourceRecord record;
    std::size_t added;
  };
  const Case cases[] = {
      // Cut at the limit before "zart": the rest ends the scan for S05 alone.
      {"a text cut before a z", "S05 " + std::string(58, 'w') + " Wolfgang Amadeus Mozart\nS01 one\n",
       Event(5, "new"), 1},
      {"a record with a trailing blank is there already", "S05 Opening of the new bridge \nz\n",
       Event(5, "Opening of the new bridge"), 0},
      {"a file of CR line ends", "S01 a\rS02 b\rz\r", Event(5, "new"), 1},
  };
  for (const Case& c : cases) {
    const import::MergedFile merged = import::MergeRecords("yest.jun", c.existing, {c.record}, {});
    EXPECT_EQ(merged.added, c.added) << c.what;
    const std::string key = import::KeyOf(c.record);
    EXPECT_EQ(RunTexts(merged.bytes, key).size(), RunTexts(c.existing, key).size() + c.added)
        << c.what << ": " << ::testing::PrintToString(merged.bytes);
    // --fix afterwards keeps it showing.
    const check::FixedFile fixed = check::FixDataFile(merged.bytes, kJune);
    EXPECT_GE(RunTexts(fixed.bytes, key).size(), RunTexts(merged.bytes, key).size())
        << c.what << ": " << ::testing::PrintToString(fixed.bytes);
  }
}

// --- --fix ------------------------------------------------------------------------------------

TEST(ScanConsumers, FixHidesNoRecordThatShowed) {
  for (std::uint32_t seed = 1; seed <= 500; ++seed) {
    for (const auto& [kind, role] : {std::pair(TrapFileKind::kDay, kJune), std::pair(TrapFileKind::kWitticism, kWitticisms)}) {
      const std::string bytes = TrapFile(seed, kind, 30);
      const daydata::DataFileKind data_kind =
          kind == TrapFileKind::kDay ? daydata::DataFileKind::kDay : daydata::DataFileKind::kWitticism;
      const check::FixedFile fixed = check::FixDataFile(bytes, role);
      const std::vector<std::size_t> before = LineRecordsShown(bytes, data_kind);
      const std::vector<std::size_t> after = LineRecordsShown(fixed.bytes, data_kind);
      for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_GE(after[i], before[i]) << "key " << i << " in " << ::testing::PrintToString(bytes) << "\nfixed "
                                       << ::testing::PrintToString(fixed.bytes);
      }
    }
  }
}

// What --fix promises (fuzz/fix_properties.h) holds on files of traps, CRs
// inside words and texts, byte order marks in the middle and no-break
// spaces before keys among them: what showed shows with its text.
TEST(ScanConsumers, FixKeepsEveryShownRecordWithItsText) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    for (const auto& [kind, role] : {std::pair(TrapFileKind::kDay, kJune), std::pair(TrapFileKind::kWitticism, kWitticisms)}) {
      const std::string bytes = TrapFile(seed, kind, 30);
      const daydata::DataFileKind data_kind =
          kind == TrapFileKind::kDay ? daydata::DataFileKind::kDay : daydata::DataFileKind::kWitticism;
      ASSERT_EQ(fix_properties::FixBreaksAPromise(bytes, role, data_kind), "") << ::testing::PrintToString(bytes);
    }
  }
}

TEST(ScanConsumers, FixDefusesAWordThatAMendWouldMakeAnEndWord) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string fixed;
  };
  const Case cases[] = {
      {"a byte order mark before a z-word", "\xEF\xBB\xBFzodiac signs, my notes\nS01 a\nz\n",
       "\xC2\xA0zodiac signs, my notes\nS01 a\nz\n"},
      {"a byte order mark before the end word, records after it", "\xEF\xBB\xBFz\nS01 a\nz\n", "\xC2\xA0z\nS01 a\nz\n"},
      {"a byte order mark before the end word alone", "\xEF\xBB\xBFz\n", "z\n"},
      // Lone CRs end lines only where the file's own line ends are CRs, or
      // before a key or an end word outside words and shown texts.
      {"a lone CR before a z-word in a file of CR line ends", "note\rzebra \rS02 b\rz\r",
       "note\r\n\xC2\xA0zebra \r\nS02 b\r\nz\r"},
      {"a lone CR inside a word in a file of line feeds", "S01 a\rzebra\nS02 b\nz\n", "S01 a\rzebra\nS02 b\nz\n"},
      {"a lone CR before the last end word", "S01 a\rS02 b\rz\r", "S01 a\r\nS02 b\r\nz\r"},
      {"a z-word that a lone CR's line end would take out of a text",
       "S01 a \rnotes on the zoo " + std::string(70, 'w') + " \rS01 b\rz\r",
       "S01 a \r\nnotes on the \xC2\xA0zoo " + std::string(70, 'w') + " \r\nS01 b\r\nz\r"},
      {"a z-word that already ended the scan", "S01 a " + std::string(80, 'x') + "\rthe zoo\nS01 b\nz\n",
       "S01 a\nS01   " + std::string(76, 'x') + "\nS01    xxxxthe\xC2\xA0zoo\nS01 b\nz\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(check::FixDataFile(c.bytes, kJune).bytes, c.fixed) << c.what;
}

// --fix reads the lines a run at a time, never the whole file mended at
// once: its bytes and its changes are those of the changes the check
// proposes, applied to the whole file, wherever the runs end.
TEST(ScanConsumers, FixInRunsOfLinesGivesWhatTheWholeFileGets) {
  // Record lines to mend, lone CRs among them, and a z-word inside a text.
  const std::string traps = "s01 lower\rS02, mark\r\nB03 the zoo and more\r\nS04\r  text\r\nS05 plain\r\n";
  const auto file_of = [&traps](std::size_t bytes, std::string_view middle) {
    std::string file;
    while (file.size() < bytes / 2) file += traps;
    file += middle;
    while (file.size() < bytes) file += traps;
    return file + "z\r\n";
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"traps to the end", file_of(700000, "")},
      {"an end word halfway", file_of(700000, "zebra crossing\r\n")},
      {"a Ctrl-Z halfway", file_of(700000, "S06 before\x1a after\r\n")},
      {"a line longer than a run", file_of(700000, "S07 " + std::string(300000, 'w') + "\r\n")},
      {"a byte order mark", "\xEF\xBB\xBF" + file_of(600000, "")},
      {"a freed z-word", file_of(600000, "S08 a\rzoo\r\n")},
  };
  for (const Case& c : cases) {
    const std::vector<check::Change> moving = check::LineMovingChanges(c.bytes, kJune, check::Encoding::kUtf8);
    const std::string moved = check::ApplyChanges(c.bytes, moving);
    std::vector<check::Change> expected = moving;
    for (check::Change& change : check::CheckDataFile(moved, kJune).changes) {
      if (!change.moves_lines) expected.push_back(std::move(change));
    }
    const check::FixedFile fixed = check::FixDataFile(c.bytes, kJune);
    EXPECT_EQ(fixed.bytes, check::ApplyChanges(moved, {expected.begin() + static_cast<std::ptrdiff_t>(moving.size()),
                                                       expected.end()}))
        << c.what;
    ASSERT_EQ(fixed.changes.size(), expected.size()) << c.what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(check::FormatChange("f", fixed.changes[i]), check::FormatChange("f", expected[i])) << c.what;
      ASSERT_EQ(fixed.changes[i].replacements.size(), expected[i].replacements.size()) << c.what;
      ASSERT_EQ(fixed.changes[i].replacements.front().begin, expected[i].replacements.front().begin) << c.what;
    }
  }
}

// The file that checking again and again gives: the changes that move lines
// first (lone CRs made line ends), then the check's other changes, applied
// a batch at a time until the check proposes none.
std::string MendedByCheckingAgain(std::string_view bytes, const check::FileRole& role) {
  std::string mended = check::ApplyChanges(bytes, check::LineMovingChanges(bytes, role, check::Encoding::kUtf8));
  for (int batch = 0; batch < 100; ++batch) {
    std::vector<check::Change> changes = check::CheckDataFile(mended, role).changes;
    std::erase_if(changes, [](const check::Change& change) { return change.moves_lines; });
    if (changes.empty()) return mended;
    mended = check::ApplyChanges(mended, changes);
  }
  ADD_FAILURE() << "the check still proposes changes after 100 batches";
  return mended;
}

// --fix in one pass gives, byte for byte, what checking the file again after
// each batch of changes gives, and leaves nothing that a check would change
// (its other promises are held on many more files above).
TEST(ScanConsumers, FixOfAFileOfTrapsGivesWhatCheckingAgainGives) {
  for (const bool witticisms : {false, true}) {
    bool some_mended = false;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(std::string(witticisms ? "witticisms" : "day file") + ", seed " + std::to_string(seed));
      const std::string bytes =
          testing::WithoutNewMeanings(TrapFile(seed, witticisms ? TrapFileKind::kWitticism : TrapFileKind::kDay, 200));
      const check::FileRole role = witticisms ? kWitticisms : kJune;
      const check::FixedFile fixed = check::FixDataFile(bytes, role);
      some_mended = some_mended || fixed.bytes != bytes;
      EXPECT_TRUE(fixed.bytes == MendedByCheckingAgain(bytes, role)) << ::testing::PrintToString(bytes);
      EXPECT_TRUE(fixed.report.changes.empty());
    }
    EXPECT_TRUE(some_mended) << "files of traps with nothing to mend show nothing";
  }
}

}  // namespace
}  // namespace yestral
