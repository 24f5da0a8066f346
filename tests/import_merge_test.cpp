// yestral-import's merge into the data files: where records go, what stays,
// idempotence, a failed write that leaves every file as it was, the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "import/import.h"
#include "test_support.h"

namespace yestral::import {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using namespace std::string_literals;

// Checks how imported records get into the data files, at two levels. The Merge tests hand
// MergeRecords the bytes of a file and a list of records, built by the small helpers for days in
// June, and compare the bytes, counts and notes that come back. The ImportTest fixture writes
// sources into a temporary directory, calls RunImport on them and reads the data directory again.
// Snapshot turns that directory into one comparable value, so that "nothing changed" is a single
// equality. An injected write fault lives outside the fixture object, which is why TearDown clears
// it.
SourceRecord Event(int day, std::string text) {
  return {.kind = daydata::KeyKind::kEvent, .month = 6, .day = day, .text = std::move(text), .origin = {"src", 1}};
}
SourceRecord Birthday(int day, std::string text) {
  return {.kind = daydata::KeyKind::kBirthday, .month = 6, .day = day, .text = std::move(text), .origin = {"src", 2}};
}

// One merge and its outcome. An `existing` without a value means that there is no file yet, which
// is another case than a file of no bytes.
struct MergeCase {
  const char* name;
  std::optional<std::string> existing;
  std::vector<SourceRecord> records;
  std::string expected;
  std::size_t added;
  // Together with `added` this accounts for every record of a row: with two of the three records
  // in the file already, 1 is added and 2 are present.
  std::size_t present = 0;
  // This is the option handed to the merge, not the line end expected. The rows show it deciding
  // for a new file and for a file without a line end, while "S05 old\nz\n" stays LF under it.
  bool crlf = false;
};

TEST(Merge, RecordsGoBeforeTheEndInDayOrderAndEveryOtherByteStays) {
  // Day 7 comes first here, so the expected B02, S02, S07 needs an ordering by day. The two
  // records of day 2 come out in the order they have in this list.
  const std::vector<SourceRecord> three = {Event(7, "seventh"), Birthday(2, "second"), Event(2, "also second")};
  // The place of the new block follows from where a scan stops, since a record after that point
  // would not be shown. A word that begins with z stops it, even inside a text: "S05 lazy zebra"
  // therefore gets S01 before its line, not after it. A Ctrl-Z stops it too, so the records and an
  // end word of their own go in front of it.
  const std::vector<MergeCase> cases = {
      {"a new file", std::nullopt, three, "B02 second\nS02 also second\nS07 seventh\nz\n", 3},
      {"a new file with --crlf", std::nullopt, {Event(1, "one")}, "S01 one\r\nz\r\n", 1, 0, true},
      {"before the end line, what follows kept",
       "S05 old\nz end\nS09 hidden\n",
       {Event(1, "one")},
       "S05 old\nS01 one\nz end\nS09 hidden\n",
       1},
      {"a CR LF file gets CR LF",
       "S05 old\r\nz\r\n",
       {Event(1, "one")},
       "S05 old\r\nS01 one\r\nz\r\n",
       1,
       0,
       false},
      {"an LF file stays LF under --crlf", "S05 old\nz\n", {Event(1, "one")}, "S05 old\nS01 one\nz\n", 1, 0, true},
      {"a file of mixed line ends gets CR LF, whatever its first line ends with",
       "S05 old\nS06 newer\r\nz\n",
       {Event(1, "one")},
       "S05 old\nS06 newer\r\nS01 one\r\nz\n",
       1},
      {"a file without a line end takes --crlf", "S05 old", {Event(1, "one")}, "S05 old\r\nS01 one\r\nz\r\n", 1, 0,
       true},
      {"a file without an end word gets one", "S05 old\n", {Event(1, "one")}, "S05 old\nS01 one\nz\n", 1},
      {"a last line without a line end gets one", "S05 old", {Event(1, "one")}, "S05 old\nS01 one\nz\n", 1},
      {"an end word inside a text ends the scans there",
       "S05 lazy zebra\nS06 after\nz\n",
       {Event(1, "one")},
       "S01 one\nS05 lazy zebra\nS06 after\nz\n",
       1},
      {"a Ctrl-Z ends the file for the scan: records and an end word go before it",
       "S05 old\n\x1a junk\n",
       {Event(1, "one")},
       "S05 old\nS01 one\nz\n\x1a junk\n",
       1},
      {"a Ctrl-Z after a record on its line leaves that record where it is",
       "S05 old\nS06 b\x1a",
       {Event(1, "one")},
       "S05 old\nS06 b\nS01 one\nz\n\x1a",
       1},
      {"a CR inside a word is dropped by the scan, so \"a\\rz\" is no end word; a file of CR line ends gets CR LF",
       "S01 a\rz\r",
       {Event(2, "two")},
       "S01 a\rz\r\nS02 two\r\nz\r\n",
       1},
      {"records the file shows already are not added", "S07 seventh\nB02 second\nz\n", three,
       "S07 seventh\nB02 second\nS02 also second\nz\n", 1, 2},
      {"nothing to add leaves the bytes alone", "S07 seventh\r\nz", {Event(7, "seventh")}, "S07 seventh\r\nz", 0, 1},
      {"a record after the end word is not there",
       "z\nS07 seventh\n",
       {Event(7, "seventh")},
       "S07 seventh\nz\nS07 seventh\n",
       1},
      {"a source that holds a record twice gets it twice",
       std::nullopt,
       {Event(3, "twice"), Event(3, "twice")},
       "S03 twice\nS03 twice\nz\n",
       2},
  };
  for (const MergeCase& c : cases) {
    const MergedFile merged = MergeRecords("yest.jun", c.existing, c.records, {.crlf = c.crlf});
    EXPECT_EQ(merged.bytes, c.expected) << c.name;
    EXPECT_EQ(merged.added, c.added) << c.name;
    // A record after the end word counts as absent, so the row that starts with "z\nS07 seventh\n"
    // expects 1 added and 0 present although the same text stands in the file.
    EXPECT_EQ(merged.present, c.present) << c.name;
  }
}

TEST(Merge, BytesOutsideTheInsertedBlockStayAsTheyWere) {
  // Odd bytes a merge must not touch: tabs, trailing spaces, NUL, high bytes, blank lines.
  const std::string before = "S01\tTabbed  \r\n\r\nB02 caf\xc3\xa9 \x00x\r\n   S03 indented\r\n"s;
  const std::string after = "z the end\r\nanything \x1a\xff at all";
  // The options ask for no CR LF; the new lines get it from the file. Day 4 is given before day 3,
  // and the inserted block has them in day order.
  const MergedFile merged = MergeRecords("yest.jun", before + after, {Event(4, "new"), Event(3, "new too")}, {});
  EXPECT_EQ(merged.bytes, before + "S03 new too\r\nS04 new\r\n" + after);
  // Reads the result back the way a scan does. The indented old record and the new one both answer
  // to S03, and the blank after the key belongs to the text.
  EXPECT_EQ(ScanTexts(merged.bytes, "S03"), (std::vector<std::string>{" indented", " new too"}));
}

TEST(Merge, WhatTheWriterChangedIsNotedAtItsLineInTheNewFile) {
  const std::string long_text =
      "A text that is far too long for a single bulletin line, so the writer wraps it into two records";
  const MergedFile merged = MergeRecords(
      "yest.jun", "S01 old\nz\n", {Event(9, "an amazing zebra"), Event(2, long_text), Event(3, "tab\x01here")}, {});
  // Counts source records, not lines written: the wrapped text takes two lines and is still one of
  // the 3.
  EXPECT_EQ(merged.added, 3U);
  std::vector<std::string> notes;
  for (const Note& note : merged.notes) notes.push_back(FormatNote(note));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "yest.jun:2: note: wrapped into 2 records (from src:1)\n",
                       "yest.jun:4: note: control bytes written as spaces (from src:1)\n",
                       "yest.jun:5: note: words joined by a no-break space, so that the scan reads them as text (from "
                       "src:1)\n",
                   }));
  // The bytes C2 A0 are the no-break space in UTF-8. With an ordinary space, "zebra" would start a
  // word with z and end the scan.
  EXPECT_EQ(ScanTexts(merged.bytes, "S09"), std::vector<std::string>{" an amazing\xc2\xa0zebra"});
  EXPECT_EQ(ScanTexts(merged.bytes, "S04"), std::vector<std::string>{});
}

// --- The whole import through the files ---------------------------------------------------

struct Tree {
  // A sorted map, because a directory iterator gives its entries in no particular order and two
  // snapshots have to compare equal regardless.
  std::map<std::string, std::string> files;
  bool operator==(const Tree&) const = default;
};

// Every file below `dir` and its bytes, but the writers' lock, which a
// writer leaves behind with its process id.
Tree Snapshot(const std::filesystem::path& dir) {
  Tree tree;
  // Takes the entries of `dir` itself and does not go down into directories below it.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename() == platform::kLockFileName) continue;
    tree.files[entry.path().filename().string()] = ReadWholeFile(entry.path());
  }
  return tree;
}

class ImportTest : public ::testing::Test {
 protected:
  ImportOptions Options(Source source, std::vector<std::string> names) {
    ImportOptions options;
    options.source = source;
    for (const std::string& name : names) options.files.push_back((dir_.path() / name).string());
    // The slash belongs to the prefix: the names in the reports are the prefix with "yest.jun" or
    // "wit.wit" directly after it.
    options.prefix = (dir_.path() / "data").string() + "/";
    // With no include directories, calendar files installed on the machine cannot take part in a
    // test.
    options.include_directories = {};
    return options;
  }
  std::filesystem::path Data() const { return dir_.path() / "data"; }
  // Runs even when a failed assertion ends a test early, so a fault cannot reach the next test in
  // the same process.
  void TearDown() override { platform::ClearFaults(); }

  TempDir dir_;
};

TEST_F(ImportTest, ImportingTheSameSourcesTwiceChangesNothing) {
  dir_.Write("data/yest.jun", "S07 kept as it was\r\nz\r\n");
  dir_.Write("calendar", "06/07\tCalendar entry\n\tover two lines\n* 30\tEvery month\n");
  dir_.Write("cards.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Ada\nBDAY:--0607\nEND:VCARD\n");
  dir_.Write("events.ics",
             "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20000607\n"
             "RRULE:FREQ=YEARLY\nSUMMARY:Yearly\nEND:VEVENT\nEND:VCALENDAR\n");
  dir_.Write("fortunes", "First.\n%\nSecond.\n%\nThird.\n");
  const std::vector<ImportOptions> imports = {
      Options(Source::kCalendar, {"calendar"}), Options(Source::kVcard, {"cards.vcf"}),
      Options(Source::kIcalendar, {"events.ics"}), Options(Source::kFortune, {"fortunes"})};
  // The order of the four imports shows in June's file, since each one inserts its block just
  // before the end line.
  for (const ImportOptions& options : imports) {
    const ImportOutcome first = RunImport(options);
    EXPECT_EQ(first.exit_status, kExitAllIn) << first.report << first.errors;
  }
  const Tree once = Snapshot(Data());
  // The entry for the 30th of every month reaches eleven months, all but February, and the
  // fortunes add wit.wit: 11 + 1 = 12.
  EXPECT_EQ(once.files.size(), 12U);  // no February record
  // Sorting by day holds within one import. S30 from the calendar therefore stands before the
  // vCard's B07 and the iCalendar's S07, which came in later runs.
  EXPECT_EQ(
      once.files.at("yest.jun"),
      "S07 kept as it was\r\nS07 Calendar entry over two lines\r\nS30 Every month\r\nB07 Ada\r\nS07 Yearly\r\nz\r\n");
  for (const ImportOptions& options : imports) {
    const ImportOutcome again = RunImport(options);
    EXPECT_EQ(again.exit_status, kExitAllIn);
    EXPECT_EQ(again.report.find(" 1 record added"), std::string::npos) << again.report;
  }
  // Compares names and bytes of all twelve files, so a second copy of a record would show whatever
  // the reports say.
  EXPECT_EQ(Snapshot(Data()), once);
  EXPECT_EQ(RunImport(Options(Source::kCalendar, {"calendar"})).report,
            Data().string() + "/yest.jan: 0 records added, 1 already there\n" + Data().string() +
                "/yest.mar: 0 records added, 1 already there\n" + Data().string() +
                "/yest.apr: 0 records added, 1 already there\n" + Data().string() +
                "/yest.may: 0 records added, 1 already there\n" + Data().string() +
                "/yest.jun: 0 records added, 2 already there\n" + Data().string() +
                "/yest.jul: 0 records added, 1 already there\n" + Data().string() +
                "/yest.aug: 0 records added, 1 already there\n" + Data().string() +
                "/yest.sep: 0 records added, 1 already there\n" + Data().string() +
                "/yest.oct: 0 records added, 1 already there\n" + Data().string() +
                "/yest.nov: 0 records added, 1 already there\n" + Data().string() +
                "/yest.dec: 0 records added, 1 already there\n");
}

#if YESTRAL_FAULT_SEAM  // faults can be injected in the test builds only
TEST_F(ImportTest, AFailedWriteLeavesEveryFileAsItWas) {
  dir_.Write("data/yest.jan", "S09 old\nz\n");
  // January has an end word, February has CR LF and no end word, and March has no file, so a
  // failed run must also not leave a new file behind.
  dir_.Write("data/yest.feb", "S09 old\r\n");
  dir_.Write("calendar", "01/01\tone\n02/02\ttwo\n03/03\tthree\n");
  const Tree before = Snapshot(Data());
  struct FaultCase {
    platform::Fault fault;
    int after_successes;
  };
  // The import writes three month files. A stage fault after 0 successes stops at the first, after
  // 2 at the third, when two are staged already; the commit fault strikes after the staging.
  for (const FaultCase fault : {FaultCase{platform::Fault::kStage, 0}, FaultCase{platform::Fault::kStage, 2},
                                FaultCase{platform::Fault::kCommit, 0}}) {
    platform::InjectFault(fault.fault, fault.after_successes);
    const ImportOutcome outcome = RunImport(Options(Source::kCalendar, {"calendar"}));
    // Cleared before the checks, so that neither the next round nor the unfaulted import after the
    // loop meets it.
    platform::ClearFaults();
    EXPECT_EQ(outcome.exit_status, kExitTrouble);
    EXPECT_NE(outcome.errors.find("no file was changed"), std::string::npos) << outcome.errors;
    EXPECT_EQ(Snapshot(Data()), before) << outcome.errors;  // no staged file left behind either
  }
  // The same import goes through once no fault is set, which shows that the failures left nothing
  // that blocks a later run.
  EXPECT_EQ(RunImport(Options(Source::kCalendar, {"calendar"})).exit_status, kExitAllIn);
  EXPECT_EQ(ReadWholeFile(Data() / "yest.feb"), "S09 old\r\nS02 two\r\nz\r\n");
}
#endif  // YESTRAL_FAULT_SEAM

TEST_F(ImportTest, ExitStatusDryRunAndReport) {
  // An empty file that brings the data directory into being. It is the one file the snapshot
  // counts after the dry run.
  dir_.Write("data/.keep", "");
  dir_.Write("calendar", "06/07\tshown\nMay Sun+2\tmoving\n");
  // The second entry has a moving date, so the planned run and the real one both end with
  // kExitSkipped although the first entry is taken.
  ImportOptions dry = Options(Source::kCalendar, {"calendar"});
  dry.dry_run = true;
  const ImportOutcome planned = RunImport(dry);
  EXPECT_EQ(planned.exit_status, kExitSkipped);
  EXPECT_EQ(planned.report, (dir_.path() / "calendar").string() +
                                ":2: note: skipped: the date moves from year to year\n" + Data().string() +
                                "/yest.jun: 1 record to add, 0 already there\n");
  EXPECT_EQ(Snapshot(Data()).files.size(), 1U);

  const ImportOutcome done = RunImport(Options(Source::kCalendar, {"calendar"}));
  EXPECT_EQ(done.exit_status, kExitSkipped);
  EXPECT_EQ(ReadWholeFile(Data() / "yest.jun"), "S07 shown\nz\n");

  const ImportOutcome missing = RunImport(Options(Source::kVcard, {"none.vcf"}));
  EXPECT_EQ(missing.exit_status, kExitTrouble);
  EXPECT_EQ(missing.errors,
            "yestral-import: cannot open " + (dir_.path() / "none.vcf").string() + ": No such file or directory\n");

  // A source that cannot be read stops the whole import.
  dir_.Write("more", "06/08\tnot written\n");
  // The readable source comes first, yet its record for 8 June must not reach the file once the
  // second source fails.
  const ImportOutcome partly = RunImport(Options(Source::kCalendar, {"more", "none"}));
  EXPECT_EQ(partly.exit_status, kExitTrouble);
  EXPECT_EQ(ReadWholeFile(Data() / "yest.jun"), "S07 shown\nz\n");
}

TEST_F(ImportTest, FortunesFillOnlyTheDatesWithoutAWitticism) {
  dir_.Write("data/wit.wit", "W0101 Already witty.\nz\n");
  dir_.Write("fortunes", "Only one.\n");
  const ImportOutcome outcome = RunImport(Options(Source::kFortune, {"fortunes"}));
  EXPECT_EQ(outcome.exit_status, kExitAllIn);
  // The year has 366 dates with 29 February, and 1 January is taken already, which leaves 365.
  EXPECT_EQ(outcome.report, (dir_.path() / "fortunes").string() +
                                ": note: 1 fortune for 365 dates: each is used again, in the same order\n" +
                                Data().string() + "/wit.wit: 365 records added, 0 already there\n");
  const std::string wit = ReadWholeFile(Data() / "wit.wit");
  EXPECT_TRUE(wit.starts_with("W0101 Already witty.\nW0102 Only one.\nW0103 Only one.\n")) << wit.substr(0, 80);
  EXPECT_EQ(ScanTexts(wit, "W0229"), std::vector<std::string>{" Only one."});
  EXPECT_TRUE(wit.ends_with("W1231 Only one.\nz\n"));
}

}  // namespace
}  // namespace yestral::import
