// yestral-check as its users run it: the preview against the bulletin yestral
// itself writes at the same date (through the clock preload), and the exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace yestral {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;

using Outcome = testing::ProcessOutcome;

// Runs `words` in `directory` with an empty PATH, in UTC.
Outcome Run(const std::filesystem::path& directory, const std::vector<std::string>& words) {
  // The programs look for yestral.cfg in the current directory and then along PATH, so an empty
  // PATH keeps a configuration installed on the test machine from being found. UTC makes the
  // programs' local day agree with the moments that NoonUtc gives.
  return testing::RunProcess(directory, words, {"PATH=", "TZ=UTC"});
}

// Puts the program's name before the arguments and goes through Run, so a check started here finds
// a configuration only in `directory`. A test that needs a PATH has to call testing::RunProcess
// itself.
Outcome Check(const std::filesystem::path& directory, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {YESTRAL_CHECK_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return Run(directory, words);
}

// yestral at noon UTC of the date.
Outcome RunYestral(const std::filesystem::path& directory, int year, int month, int day) {
  return Run(directory, testing::AtMoment(testing::NoonUtc(year, month, day), {YESTRAL_PROGRAM}));
}

// The bulletin as --plain writes it: colour sequences (ESC "[" digits and
// ";" then "m") left out, LF line ends.
std::string Plain(std::string_view bulletin) {
  std::string out;
  for (std::size_t i = 0; i < bulletin.size(); ++i) {
    // ESC "[" alone does not make a colour sequence: the first byte after the digits and
    // semicolons must be "m". For "\x1b[1;35;40m" that byte is at offset 9 and all ten bytes go.
    // In "\x1b[1 is high" it is a space, so the ESC falls through and is copied like any other
    // byte.
    if (bulletin.substr(i).starts_with("\x1b[")) {
      const std::size_t end = bulletin.find_first_not_of("0123456789;", i + 2);
      if (end != std::string_view::npos && bulletin[end] == 'm') {
        // The loop's own ++i then steps past the "m".
        i = end;
        continue;
      }
    }
    // Only a CR directly before an LF is dropped; a lone CR stays in the text.
    if (bulletin[i] == '\r' && i + 1 < bulletin.size() && bulletin[i + 1] == '\n') continue;
    out += bulletin[i];
  }
  return out;
}

// Each line tries one rule of the reader: a bare ESC, a colour sequence that never ends, a key
// inside a text (B06), a word in z inside a text (zoo), a key with a comma glued on, a text past
// 79 bytes with its own key repeated beyond the cut, and a record behind the end word. The cases
// below quote positions in this text, such as 4:13 for B06, so a changed line or column changes
// them too.
const char* const kDayFileWithTraps =
    "S01 New year\r\nB01 Someone\x1b at home\r\nS01 the tide\x1b[1 is high\r\nS05 meet at B06 noon\r\nS07 a picnic at the zoo\r\nS07, glued\r\n"
    "S10 a very long text that goes on and on and on past the seventy-nine bytes the bulletin takes S10 rest\r\n"
    "B29 leap\r\nS31 last\r\nz\r\nS12 after the end\r\n";

// Lays out 14 files: the configuration, twelve day files and the witticisms. The configuration's
// names are relative, so the programs must run in the directory itself. Its lines end in CR LF,
// those of wit.wit in LF alone, so both kinds of line end are read.
void WriteData(const TempDir& dir) {
  dir.Write("yestral.cfg", "data/\r\ntoday.txt\r\n");
  const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  // The months share one text, so a date in any month meets the same traps.
  for (const char* month : months) dir.Write(std::string("data/yest.") + month, kDayFileWithTraps);
  // W0607 has 90 letters so that its text is cut. The text begins at column 6 with the space after
  // the key, its 79 bytes end at column 84, and the warning expected further down therefore stands
  // at 3:85.
  dir.Write("data/wit.wit", "W0101 Fresh start.\nW0229 Rare.\nW0607 " + std::string(90, 'w') +
                                "\nW1030 zany W1031 phantom\nW1231 Last.\nz\n");
}

// Uses yestral itself as the measure: for each date the real run writes today.txt, and the preview
// must print the same bytes. No expected bulletin is spelt out, so a deliberate change of the
// bulletin's wording needs no change here as long as both programs make it.
TEST(CheckPreviewTest, DateWritesTheBulletinYestralWrites) {
  TempDir dir;
  WriteData(dir);
  struct Date {
    int year, month, day;
  };
  // The dates are picked for the traps: day 1 has the stray ESC bytes, day 5 the key inside a
  // text, 7 June the overlong witticism, day 10 the overlong record, 31 October the W1031 that
  // stands inside another text, and day 12 the record behind the end word. 29 February needs a
  // leap year, hence 2028.
  for (const Date date : {Date{2026, 1, 1}, Date{2028, 2, 29}, Date{2026, 1, 5}, Date{2026, 6, 7},
                          Date{2026, 6, 10}, Date{2026, 10, 31}, Date{2026, 12, 31}, Date{2026, 1, 12}}) {
    char month_day[8];
    std::snprintf(month_day, sizeof month_day, "%02d-%02d", date.month, date.day);
    const Outcome run = RunYestral(dir.path(), date.year, date.month, date.day);
    ASSERT_EQ(run.status, 0) << month_day << run.output;
    // The bulletin is read and then removed before any preview runs. Were it left there, the check
    // at the end of the loop could not tell whether a preview had written the file.
    const std::string bulletin = ReadWholeFile(dir.path() / "today.txt");
    std::filesystem::remove(dir.path() / "today.txt");

    const Outcome preview = Check(dir.path(), {"--date", month_day});
    EXPECT_EQ(preview.status, 0) << month_day << preview.errors;
    EXPECT_EQ(preview.output, bulletin) << month_day;
    EXPECT_EQ(preview.errors, "") << month_day;
    // The year only has to make a real date: the bulletin expected is the same with and without
    // it.
    const Outcome with_year = Check(dir.path(), {"--date", std::to_string(date.year) + "-" + month_day});
    EXPECT_EQ(with_year.output, bulletin) << month_day;
    const Outcome plain = Check(dir.path(), {"--date", month_day, "--plain"});
    EXPECT_EQ(plain.output, Plain(bulletin)) << month_day;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "today.txt")) << "a preview leaves the bulletin file alone";
  }
}

TEST(CheckPreviewTest, FailuresOfTheRunGoToStandardError) {
  TempDir dir;
  WriteData(dir);
  // Without the witticisms the run fails with status 1 but still leaves a bulletin, and the
  // preview has to print that same bulletin.
  std::filesystem::remove(dir.path() / "data/wit.wit");
  const Outcome run = RunYestral(dir.path(), 2026, 6, 7);
  ASSERT_EQ(run.status, 1);
  const Outcome preview = Check(dir.path(), {"--date", "06-07"});
  EXPECT_EQ(preview.status, 1);
  EXPECT_EQ(preview.output, ReadWholeFile(dir.path() / "today.txt"));
  // The preview's standard output is taken up by the bulletin, so the message that the run prints
  // in its output has to come out on standard error instead.
  EXPECT_EQ(preview.errors, run.output) << "the run's own message";
}

// A configuration that is found but cannot be read is named with the
// system's reason.
TEST(CheckExitStatusTest, AConfigurationThatCannotBeReadIsNamedWithItsReason) {
  // `make` puts something other than a regular file under the configuration's name, and `reason`
  // is the end of the message expected for it. The lambdas return nothing because ASSERT_EQ can
  // only be used in a function returning void.
  const struct {
    const char* kind;
    std::function<void(const std::filesystem::path&)> make;
    std::string reason;
  } cases[] = {
      {"FIFO", [](const std::filesystem::path& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
       "not a regular file"},
      {"directory", [](const std::filesystem::path& name) { std::filesystem::create_directory(name); },
       "Is a directory"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.make(dir.path() / "yestral.cfg");
    // Opening a FIFO for reading waits for a writer, and none comes here. The timeout turns such a
    // hang into a failed status after 20 seconds instead of a stuck test. The name is qualified
    // because inside a TEST body a plain Run would find the member of testing::Test.
    const Outcome outcome = yestral::Run(dir.path(), {"/usr/bin/timeout", "20", YESTRAL_CHECK_PROGRAM});
    EXPECT_EQ(outcome.status, 2) << c.kind;
    EXPECT_EQ(outcome.errors, "yestral-check: cannot read the configuration file yestral.cfg: " + c.reason + "\n")
        << c.kind;
  }
}

// A configuration of another user's in the current directory is passed over
// once, in the checker's own words, for the user's own along PATH.
TEST(CheckPreviewTest, APlantedConfigurationIsPassedOverOnce) {
  TempDir dir;
  WriteData(dir);
  // Names in a configuration are taken from the directory the program runs in, which is "planted"
  // here, so "../data/" leads to the data that WriteData made.
  dir.Write("own/yestral.cfg", "../data/\n../today.txt\n");
  dir.Write("planted/yestral.cfg", "elsewhere/\nvictim.txt\n");
  // Only a privileged process may give a file away. For an ordinary user the test is skipped,
  // since a file of the user's own would not be passed over.
  if (::chown((dir.path() / "planted/yestral.cfg").c_str(), 4242, 4242) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root)";
  }
  // Calls RunProcess directly because Run's empty PATH would leave the configuration in "own" out
  // of reach.
  const Outcome preview =
      testing::RunProcess(dir.path() / "planted", {YESTRAL_CHECK_PROGRAM, "--date", "06-07", "--plain"},
                          {"PATH=" + (dir.path() / "own").string(), "TZ=UTC"});
  EXPECT_EQ(preview.status, 0);
  // The whole of standard error is compared, not searched, so a second copy of the message fails
  // the test.
  EXPECT_EQ(preview.errors, "yestral-check: passing over yestral.cfg in the current directory: it belongs to user"
                            " 4242, neither to you nor to root\n");
  EXPECT_NE(preview.output.find("Events on this day"), std::string::npos);
}

// One row of the status table. `change` runs after WriteData, so it starts from data full of traps
// and has to mend or remove what its case does not want.
struct StatusCase {
  const char* what;
  std::vector<std::string> arguments;
  std::function<void(const TempDir&)> change;  // to the data of WriteData
  int status;
  std::string output;  // must stand in standard output; empty: nothing may
  std::string errors;  // must stand in standard error; empty: nothing may
};

// The statuses are 0 for nothing found, 1 for findings, and 2 for trouble such as wrong usage or a
// file that cannot be read. Trouble outweighs findings: a missing day file is reported as a
// warning on standard output and still gives 2.
TEST(CheckExitStatusTest, StatusTellsNothingFindingsOrTrouble) {
  // Overwrites the day files and the witticisms with data that draw no warning. The configuration
  // stays as WriteData left it.
  const auto clean = [](const TempDir& dir) {
    for (const char* month : {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}) {
      dir.Write(std::string("data/yest.") + month, "S01 New year\nz\n");
    }
    dir.Write("data/wit.wit", "W0101 Fresh start.\nz\n");
  };
  const auto nothing = [](const TempDir&) {};
  const std::vector<StatusCase> cases = {
      {"clean data", {}, clean, 0, "yestral-check: no warnings in 14 files\n", ""},
      {"traps", {}, nothing, 1, "data/yest.jan:4:13: warning: B06 inside the text", ""},
      {"a missing day file",
       {},
       [clean](const TempDir& dir) {
         // The order matters: clean writes all twelve day files, so removing March first would
         // only bring it back.
         clean(dir);
         std::filesystem::remove(dir.path() / "data/yest.mar");
       },
       2, "data/yest.mar:1:1: warning: the run cannot open this file: on every day of March", ""},
      {"a missing day file in the year",
       {"--year"},
       [clean](const TempDir& dir) {
         // The row expected for March has 31 marks in groups of ten, 10 + 10 + 10 + 1, one for
         // each day.
         clean(dir);
         std::filesystem::remove(dir.path() / "data/yest.mar");
       },
       2, "March     events     .......... .......... .......... .\n", ""},
      {"a day file found in upper case",
       {},
       [clean](const TempDir& dir) {
         clean(dir);
         // Renaming takes the lower-case name away, so the checker has to settle for YEST.JUN. The
         // lower-case key written next gives a warning that carries the name under which the file
         // was found.
         std::filesystem::rename(dir.path() / "data/yest.jun", dir.path() / "data/YEST.JUN");
         dir.Write("data/YEST.JUN", "s07 picnic\nz\n");
       },
       1, "data/YEST.JUN:1:1: warning: key \"s07\" is in lower case", ""},
      {"a prefix of 23 bytes",
       {},
       [clean](const TempDir& dir) {
         clean(dir);
         // Nine times "./" is 18 bytes and "data/" adds 5, which makes 23 while still leading to
         // the same directory. The warning stands at column 23, the last byte of the prefix.
         dir.Write("yestral.cfg", "./././././././././data/\r\ntoday.txt\r\n");
       },
       1, "yestral.cfg:1:23: warning: the data prefix fills all 23 bytes", ""},
      {"a bulletin in a missing directory",
       {},
       [clean](const TempDir& dir) {
         clean(dir);
         // The directory "out" is not made. That is a finding about the configuration, with status
         // 1, and not trouble, because the files themselves can be read.
         dir.Write("yestral.cfg", "data/\nout/today.txt\n");
       },
       1, "yestral.cfg:2:1: warning: the bulletin \"out/today.txt\" is refused: its directory", ""},
      {"no configuration",
       {},
       [](const TempDir& dir) { std::filesystem::remove(dir.path() / "yestral.cfg"); },
       2, "", "yestral.cfg is neither in the current directory nor along PATH; name the data directory with --into DIR"},
      {"the data files of --into, and no configuration",
       {"--into", "data"},
       [clean](const TempDir& dir) {
         clean(dir);
         // With --into no configuration is read, so the count is 13 files: twelve day files and
         // the witticisms.
         std::filesystem::remove(dir.path() / "yestral.cfg");
       },
       0, "yestral-check: no warnings in 13 files\n", ""},
      {"--into's traps", {"--into", "data/"}, nothing, 1, "data/yest.jan:4:13: warning: B06 inside the text", ""},
      {"--into's year", {"--year", "--into", "data"}, clean, 0, "Totals over 366 dates", ""},
      {"--into and files", {"--into", "data", "data/yest.jun"}, nothing, 2, "", "--into"},
      {"--into and a date", {"--into", "data", "--date", "06-07"}, nothing, 2, "", "--into"},
      {"named files", {"data/yest.jun", "data/wit.wit"}, nothing, 1, "data/wit.wit:3:85: warning: the text of W0607", ""},
      {"named clean file", {"data/wit.wit"}, clean, 0, "no warnings in 1 file", ""},
      {"a named file that cannot be read", {"data/yest.jun", "data/yest.xyz"}, nothing, 2,
       "could not be checked", "yest.xyz"},
      {"a name that tells no kind", {"yestral.cfg"}, nothing, 2, "1 file could not be checked", "--kind"},
      // A file that is not there is missing, whatever its name tells.
      {"a missing file whose name tells no kind", {"nosuch.jan"}, nothing, 2, "1 file could not be checked",
       "yestral-check: cannot open nosuch.jan: No such file or directory\n"},
      {"the kind given", {"--kind", "wit", "yestral.cfg"}, nothing, 1, "yestral.cfg:3:1: warning: no end word", ""},
      {"year at a glance", {"--year"}, nothing, 1, "Totals over 366 dates", ""},
      {"year at a glance of clean data", {"--year"}, clean, 0, "Totals over 366 dates", ""},
      {"fix without traps", {"--fix"}, clean, 0, "yestral-check: no warnings in 14 files\n", ""},
      {"dry run without fix", {"--dry-run"}, nothing, 2, "", "--fix"},
      {"an encoding no one knows", {"--fix", "--encoding", "ebcdic"}, nothing, 2, "", "ebcdic"},
      {"help", {"--help"}, nothing, 0, "--date", ""},
      {"version", {"--version"}, nothing, 0, "yestral-check " YESTRAL_VERSION "\n", ""},
      {"an unknown option", {"--frobnicate"}, nothing, 2, "", "--frobnicate"},
      {"a date no calendar has", {"--date", "2027-02-29"}, nothing, 2, "", "2027-02-29"},
      {"plain without a date", {"--plain"}, nothing, 2, "", "--date"},
      {"a date and files", {"--date", "06-07", "data/yest.jun"}, nothing, 2, "", "--date and a FILE cannot be given together"},
      {"a date without configuration, which --into cannot stand for",
       {"--date", "06-07"},
       [](const TempDir& dir) { std::filesystem::remove(dir.path() / "yestral.cfg"); },
       2, "", "yestral.cfg is neither in the current directory nor along PATH\n"},
  };
  for (const StatusCase& c : cases) {
    // Each case gets a directory of its own, so what one case removes or rewrites cannot reach the
    // next.
    TempDir dir;
    WriteData(dir);
    c.change(dir);
    const Outcome outcome = Check(dir.path(), c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.what << "\n" << outcome.output << outcome.errors;
    // An empty expectation needs its own branch: searching for an empty string succeeds in any
    // output, so the other branch would let unexpected text pass.
    if (c.output.empty()) {
      EXPECT_EQ(outcome.output, "") << c.what;
    } else {
      EXPECT_NE(outcome.output.find(c.output), std::string::npos) << c.what << ":\n" << outcome.output;
    }
    if (c.errors.empty()) {
      EXPECT_EQ(outcome.errors, "") << c.what;
    } else {
      EXPECT_NE(outcome.errors.find(c.errors), std::string::npos) << c.what << ":\n" << outcome.errors;
    }
  }
}

// The files are reported in the order they were named, yest.jun before wit.wit, although the
// alphabet would turn them round. There is no configuration in the directory, since named files
// need none.
TEST(CheckExitStatusTest, FindingsComeOrderedByFileThenLine) {
  TempDir dir;
  dir.Write("yest.jun", "S01 zoo\nS02 b\ns03 c\n");
  dir.Write("wit.wit", "W0101 a\nz\nW0102 b\n");
  const Outcome outcome = Check(dir.path(), {"yest.jun", "wit.wit"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output,
            "yest.jun:1:5: warning: the word \"zoo\" inside this text ends the scan for every day; it hides S02 on"
            " line 2, lost on day 2\n"
            "yest.jun:3:1: warning: key \"s03\" is in lower case; keys match only in upper case, so it never matches"
            " S03 and this record is never shown\n"
            "yest.jun:4:1: warning: no end word: the file should end with a line holding \"z\"\n"
            "wit.wit:2:1: warning: end word \"z\": the record after it is never shown (W0102 on line 3)\n"
            "yestral-check: 4 warnings in 2 of 2 files\n");
}

// One renderer for every finding: a byte is spelt the same wherever it is
// quoted, and the colours follow the finding, not the words of its line.
TEST(CheckFindingsTest, AreSpeltAndColouredAlikeWhereverTheyComeFrom) {
  TempDir dir;
  WriteData(dir);
  // The same two bytes are put on the configuration's third line and glued to a key in a day file.
  // Both findings must spell them as the escapes \xC3\xA9, not pass them on raw.
  dir.Write("yestral.cfg", "data/\r\ntoday.txt\r\n\xC3\xA9\r\n");
  dir.Write("data/yest.jan", "S01 a\r\nS02\xC3\xA9 b\r\nz\r\n");
  const Outcome configured = Check(dir.path(), {});
  EXPECT_NE(configured.output.find("yestral.cfg:3:1: warning: line 3 is \"\\xC3\\xA9\""), std::string::npos)
      << configured.output;
  EXPECT_NE(configured.output.find("data/yest.jan:2:1: warning: key \"S02\\xC3\\xA9\" is glued"), std::string::npos)
      << configured.output;

  // The file name itself contains ": note: ", which looks like a part of a finding. Colouring that
  // searched the finished line for such words would split the name, so the bold must run over the
  // whole name and position. The name tells no kind, hence --kind.
  dir.Write("a: note: b", "s01 x\nz\n");
  const Outcome coloured = Check(dir.path(), {"--color=always", "--kind", "day", "a: note: b"});
  // Takes the first line with its line end. If there is none, npos + 1 wraps to 0 and the
  // comparison fails on an empty string instead of throwing.
  EXPECT_EQ(coloured.output.substr(0, coloured.output.find('\n') + 1),
            "\x1b[1ma: note: b:1:1:\x1b[0m \x1b[1;35mwarning:\x1b[0m key \"s01\" is in lower case; keys match only in"
            " upper case, so it never matches S01 and this record is never shown\n");
}

TEST(CheckExitStatusTest, AFileOfTrapsShowsItsFirstThousandFindingsAndCountsTheRest) {
  TempDir dir;
  std::string day_file;
  // Each of the 1200 lines gives one finding: 1000 are shown, 200 are only counted, and the
  // closing line still gives the full 1200.
  for (int i = 0; i < 1200; ++i) day_file += "s01 a\n";
  dir.Write("yest.jun", day_file + "z\n");
  const Outcome outcome = Check(dir.path(), {"yest.jun"});
  EXPECT_EQ(outcome.status, 1);
  const std::string last_shown = "yest.jun:1000:1: warning: key \"s01\" is in lower case; keys match only in upper"
                                 " case, so it never matches S01 and this record is never shown\n";
  // On failure only the last 400 bytes are printed. The std::min keeps the subtraction from
  // wrapping below zero when the output is shorter than that.
  EXPECT_TRUE(outcome.output.ends_with(last_shown + "yest.jun: 200 more warnings after these, not shown\n"
                                                    "yestral-check: 1200 warnings in 1 of 1 file\n"))
      << outcome.output.substr(outcome.output.size() - std::min<std::size_t>(outcome.output.size(), 400));
  // The limit applies to what is shown, not to what is mended: all 1200 keys must be rewritten,
  // and the status is 0 because nothing is left.
  const Outcome fix = Check(dir.path(), {"--fix", "yest.jun"});
  EXPECT_EQ(fix.status, 0);
  std::string fixed;
  for (int i = 0; i < 1200; ++i) fixed += "S01 a\n";
  EXPECT_EQ(ReadWholeFile(dir.path() / "yest.jun"), fixed + "z\n");
}

TEST(CheckPreviewTest, ABulletinTheRunCannotCreateEndsThePreviewAsItEndsTheRun) {
  TempDir dir;
  WriteData(dir);
  // The directory "missing" does not exist, so the run cannot create its bulletin. Unlike the case
  // of the missing witticisms there is no bulletin to compare with, and the preview's standard
  // output must stay empty.
  dir.Write("yestral.cfg", "data/\r\nmissing/today.txt\r\n");
  const Outcome run = RunYestral(dir.path(), 2026, 6, 7);
  ASSERT_EQ(run.status, 1);
  const Outcome preview = Check(dir.path(), {"--date", "06-07"});
  EXPECT_EQ(preview.status, 1);
  EXPECT_EQ(preview.output, "");
  EXPECT_EQ(preview.errors, run.output) << "the run's own message";
}

// --- --fix ------------------------------------------------------------------------

TEST(CheckFixTest, MendsFilesInPlaceAndReportsWhatIsLeft) {
  TempDir dir;
  // Three lines can be mended: a lower-case key, a key with no space after it and a key followed
  // by a colon. S40 and the record behind the end word are only reported, since no rewriting of
  // the key would settle them. The last byte has no line end and must come through unchanged.
  const std::string day_file = "s01 New year\r\nS02Gandhi at Pietermaritzburg\r\nS40 never\r\nS03: ok\r\nz\r\n"
                               "S04 after\r\n\x1a";
  dir.Write("yest.jan", day_file);
  dir.Write("notes.txt", "unchanged");
  const std::string fixed = "S01 New year\r\nS02 Gandhi at Pietermaritzburg\r\nS40 never\r\nS03 ok\r\nz\r\n"
                            "S04 after\r\n\x1a";
  // The mending changes bytes within lines but adds or removes no line, so these positions hold
  // before and after it. That is why the same text serves for the dry run, the fix and the second
  // fix.
  const std::string left =
      "yest.jan:3:1: warning: S40 matches no date: no month has a day 40; this record is never shown\n"
      "yest.jan:5:1: warning: end word \"z\": the record after it is never shown (S04 on line 6)\n"
      "yestral-check: 2 warnings in 1 of 1 file\n";
  const std::string changes =
      "yest.jan:1:1: fixed: key \"s01\" written S01\n"
      "yest.jan:2:1: fixed: space put after the key S02\n"
      "yest.jan:4:1: fixed: \":\" after the key S03 dropped\n";

  const Outcome dry_run = Check(dir.path(), {"--fix", "--dry-run", "--diff", "yest.jan"});
  EXPECT_EQ(dry_run.status, 1);
  // The order is fixed: the changes, then the diff, then what is left, then the note on the dry
  // run. The diff adds a line end after the last line, which has none in the file, so that the
  // findings start on a line of their own.
  EXPECT_EQ(dry_run.output, changes +
                                "--- yest.jan\n+++ yest.jan\n@@ -1,7 +1,7 @@\n-s01 New year\r\n"
                                "-S02Gandhi at Pietermaritzburg\r\n+S01 New year\r\n"
                                "+S02 Gandhi at Pietermaritzburg\r\n S40 never\r\n-S03: ok\r\n+S03 ok\r\n"
                                " z\r\n S04 after\r\n \x1a\n" + left +
                                "yestral-check: --dry-run: nothing was written; the counts are what --fix would leave\n");
  // Has to be read before the real --fix below, which changes the file.
  EXPECT_EQ(ReadWholeFile(dir.path() / "yest.jan"), day_file) << "a dry run writes nothing";

  const Outcome fix = Check(dir.path(), {"--fix", "yest.jan"});
  EXPECT_EQ(fix.status, 1) << "only what is left counts";
  EXPECT_EQ(fix.output, changes + left);
  EXPECT_EQ(fix.errors, "");
  EXPECT_EQ(ReadWholeFile(dir.path() / "yest.jan"), fixed);
  // The three entries are yest.jan, notes.txt and the lock; a temporary file left behind would
  // make a fourth.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3)
      << "nothing left beside it but the writers' lock";

  const Outcome again = Check(dir.path(), {"--fix", "yest.jan"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.output, left) << "a second --fix changes nothing";
  EXPECT_EQ(ReadWholeFile(dir.path() / "yest.jan"), fixed);
}

// A --fix that writes the file holds the lines that tell its changes until
// the file holds them, more than fit in memory in a scratch file: they come
// out as a dry run shows them.
TEST(CheckFixTest, ManyChangesAreShownWhenTheFileHoldsThem) {
  TempDir dir;
  std::string day_file;
  // Each round gives two changes, so 8000 lines are told. Both traps can be mended, which is why
  // the fix below ends with status 0.
  for (int i = 0; i < 4000; ++i) day_file += "s01 a\r\nS02, b\r\n";
  dir.Write("yest.jun", day_file + "z\r\n");
  const Outcome dry_run = Check(dir.path(), {"--fix", "--dry-run", "yest.jun"});
  const std::string dry_run_end = "yestral-check: --dry-run: nothing was written; the counts are what --fix would leave\n";
  // Must hold before the length of this ending is subtracted further down; with a shorter output
  // that subtraction would wrap.
  ASSERT_TRUE(dry_run.output.ends_with(dry_run_end));
  // Guards the test's own purpose: if the lines told became fewer or shorter, the output might no
  // longer be large enough to leave memory, and the test would pass without trying the scratch
  // file.
  ASSERT_GT(dry_run.output.size(), std::size_t{256} * 1024);
  const Outcome fix = Check(dir.path(), {"--fix", "yest.jun"});
  EXPECT_EQ(fix.status, 0);
  EXPECT_EQ(fix.output, dry_run.output.substr(0, dry_run.output.size() - dry_run_end.size()));
  std::string fixed;
  for (int i = 0; i < 4000; ++i) fixed += "S01 a\r\nS02 b\r\n";
  EXPECT_EQ(ReadWholeFile(dir.path() / "yest.jun"), fixed + "z\r\n");
}

TEST(CheckFixTest, MendsTheConfiguredFilesAndKeepsTheirMode) {
  TempDir dir;
  WriteData(dir);
  dir.Write("data/yest.feb", "\xEF\xBB\xBFS01 first\nz\n");
  // 0640 is set after the file is written, so that a mended file which merely took default
  // permissions would be likely to differ from it.
  std::filesystem::permissions(dir.path() / "data/yest.feb", std::filesystem::perms(0640));
  const Outcome fix = Check(dir.path(), {"--fix"});
  // The output is searched, not compared, and the status is not checked, because the other files
  // still hold WriteData's traps and add lines of their own.
  EXPECT_NE(fix.output.find("data/yest.feb:1:1: fixed: byte order mark removed\n"), std::string::npos) << fix.output;
  EXPECT_EQ(ReadWholeFile(dir.path() / "data/yest.feb"), "S01 first\nz\n");
  EXPECT_EQ(std::filesystem::status(dir.path() / "data/yest.feb").permissions(), std::filesystem::perms(0640));
}

}  // namespace
}  // namespace yestral
