// The built yestral-import run as users run it: the configuration found as
// yestral finds it, the report and exit status, and yestral's bulletin of
// the imported records on their date.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "test_support.h"

namespace yestral {
namespace {

using testing::AtMoment;
using testing::DosLineEnds;
using testing::NoonUtc;
using testing::ProcessOutcome;
using testing::ReadWholeFile;
using testing::RunProcess;
using testing::TempDir;

// Each test has a fresh directory, in which the programs run, so relative names in arguments and
// in reports are relative to it. With PATH=conf, a test supplies a configuration by writing
// conf/yestral.cfg, and a test that writes none gets the complaint that there is none.
class ImportProgramTest : public ::testing::Test {
 protected:
  ProcessOutcome Import(std::vector<std::string> arguments) {
    // The vector is taken by value, so putting the program in front leaves the caller's arguments
    // as they were.
    arguments.insert(arguments.begin(), YESTRAL_IMPORT_PROGRAM);
    return RunProcess(dir_.path(), arguments, {"PATH=conf", "HOME=" + dir_.path().string()});
  }
  TempDir dir_;
};

// --fix and the importer write records with one line end, decided from the
// file by one rule: CR LF where some line ends with CR LF (a file of mixed
// line ends, which --fix leaves as they are), LF in a file of LFs.
TEST_F(ImportProgramTest, TheImporterAndTheFixWriteTheSameLineEnds) {
  const TempDir& dir = dir_;
  const std::string long_text(100, 'x');
  // All three hold a line too long to stay whole, so that --fix has something to wrap. In the June
  // file the first and last lines end with LF and only the long one with CR LF, so a rule that
  // looked at the first line alone would choose wrongly.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"yest.jun", "S01 first\nS02 " + long_text + " end\r\nz\n"},  // mixed, an LF line first
      {"yest.jul", "S01 first\nS02 " + long_text + " end\nz\n"},
      {"yest.aug", "S01 first\r\nS02 " + long_text + " end\r\nz\r\n"},
  };
  for (const auto& [name, bytes] : files) dir.Write("data/" + name, bytes);
  const ProcessOutcome fix = RunProcess(dir.path(), {YESTRAL_CHECK_PROGRAM, "--fix", "--into", "data"}, {"PATH="});
  EXPECT_NE(fix.output.find("data/yest.jun:2:"), std::string::npos) << fix.output << fix.errors;
  // One entry for each of the three files, so that a single import writes to all of them.
  dir.Write("cal", "06/07\tJune\n07/07\tJuly\n08/07\tAugust\n");
  const ProcessOutcome import = Import({"calendar", "--into", "data", "cal"});
  ASSERT_EQ(import.status, 0) << import.errors;
  for (const auto& [name, bytes] : files) {
    const std::string mended = ReadWholeFile(dir.path() / "data" / name);
    const bool crlf = name != "yest.jul";
    // The lines --fix wrapped the long text into, and the imported record.
    const std::string wrapped = mended.substr(mended.find("S02"));
    // The text from S02 on holds the wrapped lines, the imported record and the closing z line.
    // The 1 taken off is the z line, so two wrapped lines and one record give 3.
    const std::size_t written_lines = static_cast<std::size_t>(std::ranges::count(wrapped, '\n')) - 1;
    // The count of CRs stops before the z, because in the mixed file that line still ends with a
    // bare LF and would not fit the rule. Neither the long text nor the month names hold a z, so
    // rfind finds the closing line.
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(wrapped.substr(0, wrapped.rfind("z")), '\r')),
              crlf ? written_lines : 0)
        << name << ":\n" << mended;
    // Day 7 sorts after day 2, so the new record follows the last wrapped line directly. This
    // checks the line end on the seam between what --fix wrote and what the importer wrote.
    EXPECT_NE(mended.find(crlf ? " end\r\nS07 " : " end\nS07 "), std::string::npos) << name << ":\n" << mended;
    // At least two lines from the wrapping and one imported record; with fewer, the long text was
    // not wrapped and the counts above would prove little.
    EXPECT_GE(written_lines, 3U) << name << ":\n" << mended;
  }
}

TEST_F(ImportProgramTest, RecordsGoWhereTheConfigurationSaysAndTheBulletinShowsThem) {
  // The configuration lies in conf, but its data/ is taken from the directory the program runs in,
  // which is where the data files below are written.
  dir_.Write("conf/yestral.cfg", "data/\ntoday.txt\n");
  dir_.Write("data/yest.jun", "S01 already here\r\nz\r\n");
  dir_.Write("data/wit.wit", "W0607 Kept.\r\nz\r\n");
  // Two ways of writing the same date, and a line that starts with a tab, which carries on the
  // entry above it. The three lines therefore make two records.
  dir_.Write("cal", "06/07\tA calendar entry\n\tcontinued\nJun 7\tSecond entry\n");
  dir_.Write("cards.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada Lovelace\r\nBDAY:--0607\r\nEND:VCARD\r\n");

  const ProcessOutcome calendar = Import({"calendar", "cal"});
  EXPECT_EQ(calendar.status, 0) << calendar.errors;
  EXPECT_EQ(calendar.output, "data/yest.jun: 2 records added, 0 already there\n");
  EXPECT_EQ(calendar.errors, "");
  const ProcessOutcome cards = Import({"vcard", "cards.vcf"});
  EXPECT_EQ(cards.status, 0) << cards.errors;
  // The new records stand after day 1 and before the closing z, the calendar's in the order of its
  // lines and the birthday from the later run after them. They end with CR LF as the file's own
  // lines do.
  EXPECT_EQ(ReadWholeFile(dir_.path() / "data/yest.jun"),
            "S01 already here\r\nS07 A calendar entry continued\r\nS07 Second entry\r\nB07 Ada Lovelace\r\nz\r\n");

  // The run of yestral below has an empty PATH, so it finds its configuration in the current
  // directory and not in conf.
  dir_.Write("yestral.cfg", "data/\ntoday.txt\n");
  const ProcessOutcome run =
      RunProcess(dir_.path(), AtMoment(NoonUtc(2026, 6, 7), {YESTRAL_PROGRAM}), {"PATH=", "TZ=UTC"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Headings and prefixes come from the bulletin's own constants, so a change of their wording
  // does not break this test. The witticism is certain because the only one in the file is set for
  // 7 June.
  const std::string expected =
      std::string(bulletin::kEventsHeading) + std::string(bulletin::kEventLinePrefix) +
      " A calendar entry continued\n" + std::string(bulletin::kEventLinePrefix) + " Second entry\n" +
      std::string(bulletin::kBirthdaysHeading) + std::string(bulletin::kBirthdayLinePrefix) + " Ada Lovelace\n" +
      std::string(bulletin::kWitticismHeading) + std::string(bulletin::kWitticismLinePrefix) + " Kept.\n";
  EXPECT_EQ(ReadWholeFile(dir_.path() / "today.txt"), DosLineEnds(expected));
}

// File names and prefixes reach the reports with their control bytes as
// \xNN, so that none acts on the terminal.
TEST_F(ImportProgramTest, ControlBytesInReportsAreShownEscaped) {
  // The directory name holds the sequence that sets a terminal's title, and the calendar's name
  // below the one that clears the screen. A hex escape in a literal runs on through every hex
  // digit after it, so the character that follows must not be one, as ] and t are not.
  dir_.Write("conf/yestral.cfg", "da\x1b]0;owned\x07ta/\ntoday.txt\n");
  dir_.Write("da\x1b]0;owned\x07ta/.keep", "");
  // The second line has no date and is there to draw a note that names the file; it is also why
  // the status is 1.
  dir_.Write("ca\x1b[2Jl", "06/07\tAn entry\nnot a date\tskipped\n");
  const ProcessOutcome out = Import({"calendar", "ca\x1b[2Jl"});
  EXPECT_EQ(out.status, 1) << out.errors;
  // Both streams are searched for the raw bytes, since the notes and the complaints may each name
  // a file.
  EXPECT_EQ((out.output + out.errors).find_first_of("\x1b\x07"), std::string::npos) << out.output << out.errors;
  EXPECT_NE(out.output.find("da\\x1B]0;owned\\x07ta/yest.jun: 1 record added"), std::string::npos) << out.output;
  EXPECT_NE((out.output + out.errors).find("ca\\x1B[2Jl:2: "), std::string::npos) << out.output << out.errors;

}

// A source that gives nothing is refused with the reason, and no data file
// is made or changed.
TEST_F(ImportProgramTest, SourcesWithNothingInThemAreRefused) {
  dir_.Write("conf/yestral.cfg", "data/\ntoday.txt\n");
  dir_.Write("data/.keep", "");
  // This file does hold a birthday, so what is refused below is its being read as iCalendar, not a
  // lack of anything to import.
  dir_.Write("cards.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada Lovelace\r\nBDAY:--1210\r\nEND:VCARD\r\n");
  dir_.Write("todos.ics",
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VTODO\r\nUID:1\r\nDTSTAMP:20260101T000000Z\r\n"
             "SUMMARY:Shop\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
  dir_.Write("empty.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nEND:VCALENDAR\r\n");
  // Two contacts here and one in the next file, because the complaint is worded differently for a
  // single contact.
  dir_.Write("no-birthdays.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada\r\nEND:VCARD\r\n"
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nTEL:1\r\nEND:VCARD\r\n");
  dir_.Write("one-contact.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada\r\nEND:VCARD\r\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string complaint;
  };
  const std::vector<Case> cases = {
      {{"icalendar", "cards.vcf"}, "cards.vcf: not an iCalendar file (no BEGIN:VCALENDAR)"},
      {{"icalendar", "todos.ics"}, "todos.ics: no events to import: the calendar holds no VEVENT"},
      {{"icalendar", "--birthdays", "empty.ics"}, "empty.ics: no events to import: the calendar holds no VEVENT"},
      {{"vcard", "no-birthdays.vcf"}, "no-birthdays.vcf: no birthdays to import: none of its 2 contacts has a BDAY"},
      {{"vcard", "one-contact.vcf"}, "one-contact.vcf: no birthdays to import: its one contact has no BDAY"},
  };
  // Taken once all the sources are written and before the first run, so that the comparison after
  // the loop shows a change made by any of the runs.
  const std::map<std::string, std::string> before = testing::Snapshot(dir_.path());
  for (const Case& c : cases) {
    const ProcessOutcome out = Import(c.arguments);
    EXPECT_EQ(out.status, 2) << c.complaint;
    // The complaint belongs on the error stream alone; the report stays empty.
    EXPECT_EQ(out.output, "") << c.complaint;
    EXPECT_NE(out.errors.find("yestral-import: " + c.complaint + "\n"), std::string::npos) << out.errors;
  }
  EXPECT_EQ(testing::Snapshot(dir_.path()), before);
}

TEST_F(ImportProgramTest, ExitStatusTellsSkippedFromTrouble) {
  dir_.Write("out/.keep", "");
  // One entry that cannot be held and one that can: the second is still written, and the status 1
  // tells that something was left out.
  dir_.Write("moving", "May Sun+2\tMother's Day\n06/07\tfixed\n");
  // There is no yest.jun yet whose line ends could be followed, so --crlf settles them. The import
  // of zoo below goes without the option and makes a file of LFs.
  const ProcessOutcome skipped = Import({"calendar", "--into", "out", "--crlf", "moving"});
  EXPECT_EQ(skipped.status, 1);
  EXPECT_EQ(skipped.output,
            "moving:1: note: skipped: the date moves from year to year\n"
            "out/yest.jun: 1 record added, 0 already there\n");
  EXPECT_EQ(ReadWholeFile(dir_.path() / "out/yest.jun"), "S07 fixed\r\nz\r\n");

  dir_.Write("zoo", "07/01\tA visit to the zoo\n");
  const ProcessOutcome cp437 = Import({"calendar", "--into", "out", "--encoding", "cp437", "zoo"});
  // A note that a text was altered does not raise the status, as nothing was skipped.
  EXPECT_EQ(cp437.status, 0);
  EXPECT_EQ(cp437.output,
            "out/yest.jul:1: note: words joined by a no-break space, so that the scan reads them as text (from zoo:1)\n"
            "out/yest.jul: 1 record added, 0 already there\n");
  // In code page 437 the byte FF is the no-break space.
  EXPECT_EQ(ReadWholeFile(dir_.path() / "out/yest.jul"), "S01 A visit to the\xffzoo\nz\n");

  const ProcessOutcome unread = Import({"icalendar", "--into", "out", "missing.ics"});
  EXPECT_EQ(unread.status, 2);
  EXPECT_EQ(unread.errors, "yestral-import: cannot open missing.ics: No such file or directory\n");

  // This test writes no yestral.cfg and this run names no directory, so there is nowhere for the
  // records to go.
  const ProcessOutcome no_configuration = Import({"fortune", "moving"});
  EXPECT_EQ(no_configuration.status, 2);
  EXPECT_EQ(no_configuration.errors,
            "yestral-import: yestral.cfg is neither in the current directory nor along PATH;"
            " name the data directory with --into DIR\n");

  const ProcessOutcome wrong_source = Import({"outlook", "moving"});
  EXPECT_EQ(wrong_source.status, 2);
  EXPECT_NE(wrong_source.errors.find("(yestral-import --help lists the options)"), std::string::npos);
  // An option that does not fit the source is refused and not passed over, even where it would
  // change nothing; --seed with calendar below is refused too.
  const ProcessOutcome misplaced = Import({"vcard", "--birthdays", "--into", "out", "moving"});
  EXPECT_EQ(misplaced.status, 2);
  EXPECT_EQ(misplaced.errors,
            "yestral-import: --birthdays is for calendar and icalendar; vcard gives birthdays anyway\n");
  EXPECT_EQ(Import({"calendar", "--seed", "3", "--into", "out", "moving"}).status, 2);
  EXPECT_EQ(Import({"--help"}).status, 0);
  EXPECT_EQ(Import({"--version"}).output, "yestral-import " YESTRAL_VERSION "\n");
}

TEST_F(ImportProgramTest, NotesOfOneKindAreCountedOncePerFileAndVerboseListsThemAll) {
  dir_.Write("out/.keep", "");
  std::string fortunes;
  // The \a is a single bell byte, and the word bell follows it.
  for (int i = 0; i < 400; ++i) fortunes += "Fortune " + std::to_string(i) + " rings the \abell.\n%\n";
  dir_.Write("bells", fortunes);
  const ProcessOutcome brief = Import({"fortune", "--into", "out", "bells"});
  // Control bytes replaced by spaces are noted, but no fortune is lost by it, so the status stays
  // 0.
  EXPECT_EQ(brief.status, 0) << brief.errors;
  const auto lines = [](const std::string& text) { return std::ranges::count(text, '\n'); };
  EXPECT_LE(lines(brief.output), 20) << brief.output;
  EXPECT_NE(brief.output.find("out/wit.wit: note: control bytes written as spaces: 366 in all, the first two above"
                              " (--verbose lists every one)\n"),
            std::string::npos)
      << brief.output;

  // Emptied so that the second run adds its records anew and does not find those of the first
  // already there.
  dir_.Write("out/wit.wit", "");
  const ProcessOutcome verbose = Import({"fortune", "--verbose", "--into", "out", "bells"});
  EXPECT_EQ(verbose.status, 0) << verbose.errors;
  // One line for each note and one for the file, with no line that sums up the notes.
  EXPECT_EQ(lines(verbose.output), 366 + 1) << verbose.output;

  // Three of a kind are shown as three; the kinds are counted apart.
  dir_.Write("moving", "May Sun+2\ta\nMay Sun+3\tb\nJun Sun+1\tc\n06/07 x\n06/08 x\nJun 9 x\n06/10 x\n");
  const ProcessOutcome calendar = Import({"calendar", "--into", "out", "moving"});
  EXPECT_EQ(calendar.status, 1);
  // The three moving dates are listed in full, as two of them and a total would take three lines
  // as well. The four lines without a tab are cut to two and a total, which names the file but no
  // line. Nothing was imported, so no data file is reported.
  EXPECT_EQ(calendar.output,
            "moving:1: note: skipped: the date moves from year to year\n"
            "moving:2: note: skipped: the date moves from year to year\n"
            "moving:3: note: skipped: the date moves from year to year\n"
            "moving:4: note: skipped: no tab between the date and the text\n"
            "moving:5: note: skipped: no tab between the date and the text\n"
            "moving: note: skipped: no tab between the date and the text: 4 in all, the first two above"
            " (--verbose lists every one)\n");
}

// A line that holds no date is no entry that lacks its tab; long texts
// wrapped are counted in the file's line, which counts entries and records
// apart, and listed with --verbose.
TEST_F(ImportProgramTest, EntriesAndRecordsAreCountedAsWhatTheyAre) {
  dir_.Write("out/.keep", "");
  // 92 characters with spaces at two places, which is too long for one record but fits in two.
  const std::string long_text = std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c');
  dir_.Write("history", "%\nSome prose about the file.\n06/07 no tab\n06/07\t" + long_text + "\n06/08\t" +
                            long_text + "\n06/09\tshort\n");
  const ProcessOutcome brief = Import({"calendar", "--into", "out", "history"});
  EXPECT_EQ(brief.status, 1) << brief.errors;
  EXPECT_EQ(brief.output,
            "history:1: note: skipped: not an entry: the line starts with no date\n"
            "history:2: note: skipped: not an entry: the line starts with no date\n"
            "history:3: note: skipped: no tab between the date and the text\n"
            "out/yest.jun: 3 entries added as 5 records (2 long texts wrapped to fit the bulletin's lines), 0 already"
            " there\n");
  // Back to the closing line alone, so that the same entries are added again and not found already
  // there.
  dir_.Write("out/yest.jun", "z\n");
  const ProcessOutcome verbose = Import({"calendar", "--verbose", "--into", "out", "history"});
  EXPECT_NE(verbose.output.find("out/yest.jun:1: note: wrapped into 2 records (from history:4)\n"
                                "out/yest.jun:3: note: wrapped into 2 records (from history:5)\n"),
            std::string::npos)
      << verbose.output;
}

TEST_F(ImportProgramTest, TextsAreWrittenInTheDataFilesEncoding) {
  dir_.Write("out/.keep", "");
  // The source is UTF-8: the first entry holds an e with an acute accent and a euro sign, the
  // second a word in Cyrillic letters.
  dir_.Write("cal", "01/01\tCaf\xC3\xA9 for 5 \xE2\x82\xAC\n01/02\t\xD0\x94\xD0\xB5\xD0\xBD\xD1\x8C\n");
  const ProcessOutcome latin1 = Import({"calendar", "--into", "out", "--encoding", "latin1", "cal"});
  // The skipped Cyrillic entry alone accounts for the 1. The euro sign is not in ISO-8859-1
  // either, but it is written as EUR and its entry is kept.
  EXPECT_EQ(latin1.status, 1) << latin1.errors;
  EXPECT_EQ(latin1.output,
            "cal:2: note: skipped: a character that ISO-8859-1 cannot hold\n"
            "out/yest.jan: 1 record added, 0 already there\n");
  // The accented letter, two bytes in the source, is the single byte E9 in the data file.
  EXPECT_EQ(ReadWholeFile(dir_.path() / "out/yest.jan"), "S01 Caf\xE9 for 5 EUR\nz\n");
}

}  // namespace
}  // namespace yestral
