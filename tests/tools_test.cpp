// What the tools share as command-line programs, tried as users try them:
// wrong usages told in the tools' own words, colour only where a person
// looks, the names of the encodings, and names from files shown escaped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "check/check.h"
#include "cli/command_line.h"
#include "config/config.h"
#include "daydata/daydata.h"
#include "import/import.h"
#include "test_support.h"

namespace yestral {
namespace {

using testing::ProcessOutcome;
using testing::ReadWholeFile;
using testing::RunProcess;
using testing::TempDir;

// The program run in `dir` with a PATH of its own, HOME in `dir`, and
// `extra` in the environment ("NAME=value" each).
ProcessOutcome RunTool(const TempDir& dir, const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extra = {}) {
  // The program's path goes first as argv[0], then the arguments in their order. The vector goes
  // to RunProcess as separate words, so an empty argument, as in {"--into", ""}, stays an argument
  // of its own.
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // PATH is the relative name conf, the directory into which WriteData puts yestral.cfg, so a tool
  // started in `dir` finds that configuration through PATH. TZ is fixed so that no result hangs on
  // the zone of the machine that runs the tests.
  std::vector<std::string> environment = {"PATH=conf", "HOME=" + dir.path().string(), "TZ=UTC"};
  for (const std::string& setting : extra) {
    // The name keeps its "=", so "HOME=/x" gives "HOME=" and cannot match a longer name such as
    // HOMEPAGE. A setting must contain "=": without one, npos + 1 wraps to 0, the name is empty,
    // and the erase below would take out the whole environment.
    const std::string name = setting.substr(0, setting.find('=') + 1);
    // The old entry is removed before the new one is added, because a name that stands twice in an
    // environment leaves it to the reader which of the two counts.
    std::erase_if(environment, [&name](const std::string& old) { return old.starts_with(name); });
    environment.push_back(setting);
  }
  return RunProcess(dir.path(), words, environment);
}

// A data set of the configuration in conf/: one clean record on 7 June.
void WriteData(const TempDir& dir) {
  // The first line is the prefix of the data files, the second the name of the bulletin. The
  // prefix needs its final slash, since file names are put straight behind it: "data/" and
  // "yest.jan" make data/yest.jan.
  dir.Write("conf/yestral.cfg", "data/\ntoday.txt\n");
  for (const char* month : {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}) {
    // A month without records is still a file with its end word, "z". Without that line the
    // checker warns, as the tests that write "S07 no end word" rely on.
    dir.Write(std::string("data/yest.") + month, "z\n");
  }
  // This must come after the loop, which has just written an empty June. The record and the witty
  // line are both for 7 June, the day that the previews ask for as 06-07.
  dir.Write("data/yest.jun", "S07 A clean record\nz\n");
  dir.Write("data/wit.wit", "W0607 Witty.\nz\n");
  dir.Write("fortunes", "A fortune.\n%\nAnother one.\n%\n");
}

// --- Wrong usages ------------------------------------------------------------------------

struct UsageCase {
  // One wrong command line and what is said about it. The message leaves out the program's name in
  // front and the hint about --help behind, which the loop adds, so the table holds just the words
  // that differ.
  std::string program;
  std::vector<std::string> arguments;
  std::string message;  // the first line on standard error, after "PROGRAM: "
};

TEST(WrongUsageTest, IsToldInTheToolsOwnWordsNamingTheOptionAndWhatItTakes) {
  const std::string check = YESTRAL_CHECK_PROGRAM;
  const std::string import = YESTRAL_IMPORT_PROGRAM;
  const std::string setup = YESTRAL_SETUP_PROGRAM;
  // This is 2^64 - 1, the largest value of an unsigned 64-bit number. The table tries the number
  // one above it and a much longer one, which have to be refused as written and not wrapped round
  // or cut to the limit.
  const std::string largest_seed = "18446744073709551615";
  const std::vector<UsageCase> cases = {
      {check, {"--date"}, "--date takes a date, as MM-DD or YYYY-MM-DD; none was given"},
      {check,
       {"--date", "06-07", "--date", "06-08"},
       "--date is given more than once; it takes one value: a date, as MM-DD or YYYY-MM-DD"},
      {check, {"--date", "06-07", "--year"}, "--date and --year cannot be given together"},
      {check, {"--date", "06-07", "data/yest.jun"}, "--date and a FILE cannot be given together"},
      {check, {"--plain"}, "--plain is used only with --date"},
      {check, {"--kind", "day"}, "--kind is used only with a FILE"},
      {check, {"--plain=yes", "--date", "06-07"}, "--plain takes no value"},
      {check, {"--kind", "week", "data/yest.jun"}, "--kind takes day or wit, not \"week\""},
      {check,
       {"--fix", "--encoding", "ebcdic"},
       "--encoding takes utf8 (or utf-8), latin1 (or iso-8859-1) or cp437 (or ibm437), not \"ebcdic\""},
      {check,
       {"--color=sometimes"},
       "--color takes auto (or tty, if-tty), always (or yes, force) or never (or no, none), not \"sometimes\""},
      {check, {"--frobnicate"}, "\"--frobnicate\" is not an option of yestral-check"},
      {check,
       {"--date", "\x1b[2J"},
       "--date takes a date of the calendar as MM-DD or YYYY-MM-DD, not \"\\x1B[2J\""},
      {import, {}, "SOURCE is missing: give calendar, fortune, vcard or icalendar"},
      {import, {"fortune"}, "FILE is missing: give the files to import"},
      {import, {"outlook", "fortunes"}, "SOURCE takes calendar, fortune, vcard or icalendar, not \"outlook\""},
      {import,
       {"fortune", "fortunes", "--seed", "-1"},
       "--seed takes a whole number from 0 to " + largest_seed + ", not \"-1\""},
      {import,
       {"fortune", "fortunes", "--seed", "18446744073709551616"},
       "--seed takes a whole number from 0 to " + largest_seed + ", not \"18446744073709551616\""},
      {import,
       {"fortune", "fortunes", "--seed", "99999999999999999999999"},
       "--seed takes a whole number from 0 to " + largest_seed + ", not \"99999999999999999999999\""},
      {import,
       {"fortune", "fortunes", "--seed", "abc"},
       "--seed takes a whole number from 0 to " + largest_seed + ", not \"abc\""},
      {import,
       {"fortune", "fortunes", "--seed"},
       "--seed takes a whole number from 0 to " + largest_seed + "; none was given"},
      {import, {"fortune", "fortunes", "--max-lines", "0"}, "--max-lines takes a whole number from 1 to 366, not \"0\""},
      {import,
       {"fortune", "fortunes", "--max-lines", "367"},
       "--max-lines takes a whole number from 1 to 366, not \"367\""},
      {import, {"fortune", "fortunes", "--into", ""}, "--into takes the directory of the data files, not an empty value"},
      {import, {"fortune", ""}, "FILE takes the files to import, not an empty name"},
      {setup, {"one", "two"}, "\"two\" is one argument too many"},
      {setup, {"--bulletin"}, "--bulletin takes the name of the bulletin file; none was given"},
      {setup, {"--examples=no"}, "--examples takes no value"},
  };
  // The parser library's own phrases, none of which may reach a user.
  const std::vector<std::string> foreign = {"required", "Could not convert", "At Most", "excludes", "requires",
                                            "not in {", "not expected", "ArgumentMismatch", "Expected"};
  // Each case gets a directory of its own with good data, so that a refusal can come from the
  // arguments alone and no case sees what an earlier one left.
  for (const UsageCase& c : cases) {
    TempDir dir;
    WriteData(dir);
    // The state before the run is kept to show that a wrong usage changes nothing on disk. It
    // matters most where the line also asks for work, as --fix with an unknown encoding or an
    // import with a bad seed.
    const auto before = testing::Snapshot(dir.path());
    const ProcessOutcome outcome = RunTool(dir, c.program, c.arguments);
    const std::string name = std::filesystem::path(c.program).filename().string();
    const std::string what = name + " " + ::testing::PrintToString(c.arguments);
    EXPECT_EQ(outcome.status, 2) << what;
    EXPECT_EQ(outcome.output, "") << what;
    // Standard error is compared whole, so a second message or a missing hint fails too. The first
    // case must give "yestral-check: --date takes a date, as MM-DD or YYYY-MM-DD; none was given",
    // then "(yestral-check --help lists the options)" on a line of its own.
    EXPECT_EQ(outcome.errors, name + ": " + c.message + "\n(" + name + " --help lists the options)\n") << what;
    // The comparison above would pass if a library phrase were copied into the table along with
    // the program's change. This one still refuses it.
    for (const std::string& phrase : foreign) EXPECT_EQ(outcome.errors.find(phrase), std::string::npos) << what;
    EXPECT_EQ(testing::Snapshot(dir.path()), before) << what;
  }
}

TEST(WrongUsageTest, TheLargestSeedAndTheWidestLinesAreTaken) {
  // The accepted side of the limits that the table above tries from outside: 18446744073709551615
  // and 366 are taken, where one more of either is refused. A range check that leaves out its
  // upper end fails here and not there.
  TempDir dir;
  WriteData(dir);
  const ProcessOutcome outcome = RunTool(dir, YESTRAL_IMPORT_PROGRAM,
                                     {"fortune", "--dry-run", "--seed", "18446744073709551615", "--max-lines", "366",
                                      "fortunes"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_NE(outcome.output.find("records to add"), std::string::npos) << outcome.output << outcome.errors;
}

TEST(WrongUsageTest, HelpIsShownForDashHAsForHelp) {
  for (const std::string program :
       {YESTRAL_CHECK_PROGRAM, YESTRAL_IMPORT_PROGRAM, YESTRAL_SETUP_PROGRAM, YESTRAL_MAIL_PROGRAM}) {
    // No data or configuration is written, so this also holds the tools to answering --help in an
    // empty directory.
    TempDir dir;
    const ProcessOutcome help = RunTool(dir, program, {"--help"});
    EXPECT_EQ(help.status, 0) << program;
    // The newline and the two spaces tie the text to the start of an option line. A mention of -h,
    // --help inside a description would not do.
    EXPECT_NE(help.output.find("\n  -h, --help "), std::string::npos) << program;
    EXPECT_EQ(RunTool(dir, program, {"-h"}).output, help.output) << program;
    // The completion script's switch is for the build, not for users.
    EXPECT_EQ(help.output.find("--bash-completion"), std::string::npos) << program;
  }
}

// A --help text with its wrapped descriptions joined again, so that a phrase
// can be looked for wherever the lines were broken.
std::string Unwrapped(std::string help) {
  // A continued description line is recognised by its 24 spaces. Option lines begin with fewer, so
  // they stay lines of their own, and a search for "\n  FILE " still works on the joined text.
  const std::string indent = "\n" + std::string(24, ' ');
  // The search goes on from the place of the replacement. Each round takes one newline out, so it
  // ends, and "day or", a break and "wit" become "day or wit" with a single space.
  for (std::size_t at = help.find(indent); at != std::string::npos; at = help.find(indent, at)) {
    help.replace(at, indent.size(), " ");
  }
  return help;
}

// --help as a Debian tool writes it: the usage line with the required
// arguments bare and the optional ones in brackets, then the description,
// then the arguments and options with their values.
TEST(WrongUsageTest, HelpGivesTheUsageLineThenTheOptionsWithTheirValues) {
  // The usage must open the help text and end its line. The other strings may stand anywhere in
  // the unwrapped text, which is why some of them carry leading spaces or a newline to tie them to
  // an option or argument line.
  struct HelpCase {
    std::string program;
    std::string usage;
    std::vector<std::string> lines;  // option lines and words that must be there
  };
  // The table is not const because the exporter's case is added below when its program's path is
  // defined.
  std::vector<HelpCase> cases = {
      {YESTRAL_CHECK_PROGRAM,
       "Usage: yestral-check [OPTION]... [FILE]...",
       {"      --kind=KIND ", "day or wit", "      --date=DATE ", "      --color[=WHEN] ", "auto", "always",
        "never", "\n  FILE "}},
      {YESTRAL_IMPORT_PROGRAM,
       "Usage: yestral-import [OPTION]... SOURCE FILE...",
       {"calendar, fortune, vcard or icalendar", "      --into=DIR ", "      --seed=N "}},
      {YESTRAL_SETUP_PROGRAM, "Usage: yestral-setup [OPTION]... [DIR]", {"      --bulletin=FILE ", "\n  DIR "}},
      {YESTRAL_MAIL_PROGRAM, "Usage: yestral-mail [OPTION]...", {"      --to=ADDRESS ", "      --html=FILE "}},
  };
#ifdef YESTRAL_EXPORT_PROGRAM
  cases.push_back({YESTRAL_EXPORT_PROGRAM,
                   "Usage: yestral-export [OPTION]... FORMAT",
                   {"  -o, --output=FILE ", "      --into=DIR ", "      --color[=WHEN] ", "icalendar"}});
#endif
  for (const HelpCase& c : cases) {
    TempDir dir;
    const std::string help = RunTool(dir, c.program, {"--help"}).output;
    // The newline is part of what is compared, so nothing may follow the usage on its line.
    // Without it, a usage line with another placeholder at its end would pass.
    EXPECT_TRUE(help.starts_with(c.usage + "\n")) << help;
    // The unwrapped text is searched and the original printed on failure, since the line breaks
    // are what one wants to see then. The width check below needs the original for the same
    // reason.
    for (const std::string& line : c.lines) EXPECT_NE(Unwrapped(help).find(line), std::string::npos) << line << "\n" << help;
    std::istringstream lines(help);
    std::string previous_word;
    for (std::string line; std::getline(lines, line);) {
      // The limit counts bytes, which are columns as long as the help is ASCII. It is 79 and not
      // 80, so a full line still leaves the last column of an 80-column terminal free.
      EXPECT_LE(line.size(), 79U) << line;
      // No placeholder twice in a row, as in "FILE FILE ...".
      std::istringstream words(line);
      // The word is forgotten at each new line, so a placeholder that ends one line and begins the
      // next is no repetition.
      previous_word.clear();
      for (std::string word; words >> word; previous_word = word) {
        // A placeholder here is a word of capitals alone. "FILE..." and "[FILE]..." have other
        // characters and do not count, so "SOURCE FILE..." passes while "FILE FILE ..." fails at
        // its second word. The stream never yields an empty word, for which all_of would be true.
        const bool placeholder = std::ranges::all_of(word, [](char ch) { return ch >= 'A' && ch <= 'Z'; });
        EXPECT_FALSE(placeholder && word == previous_word) << line;
      }
    }
  }
}

// --- The checker's smaller faults -----------------------------------------------------------

TEST(CheckMessagesTest, AFileNamedTwiceIsCheckedOnce) {
  TempDir dir;
  WriteData(dir);
  // Two equal names and a third that reaches the same file by a detour. Comparing the names as
  // text would leave two files, so the "1 file" in the report shows that the names are resolved
  // before they are counted.
  const ProcessOutcome outcome =
      RunTool(dir, YESTRAL_CHECK_PROGRAM, {"data/yest.jun", "data/yest.jun", "./data/../data/yest.jun"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.output, "yestral-check: no warnings in 1 file\n");
}

TEST(CheckMessagesTest, ControlBytesFromTheConfigurationAreShownEscaped) {
  TempDir dir;
  WriteData(dir);
  // The names hold a sequence that sets a window title and one that clears the screen. No file
  // lies under this prefix, so the checker has to report the missing files by name, and that is
  // how the bytes come near the output.
  dir.Write("conf/yestral.cfg", "da\x1b]0;owned\x07ta/\nto\x1b[2Jday.txt\n");
  const ProcessOutcome outcome = RunTool(dir, YESTRAL_CHECK_PROGRAM, {});
  EXPECT_EQ(outcome.output.find('\x1b'), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.errors.find('\x1b'), std::string::npos) << outcome.errors;
  EXPECT_EQ(outcome.output.find('\x07'), std::string::npos) << outcome.output;
  // The absence of raw bytes would also be met by a report that drops the names. This asks for the
  // escaped name itself, with the visible characters around the escapes unchanged.
  EXPECT_NE(outcome.output.find("da\\x1B]0;owned\\x07ta/yest.jan"), std::string::npos) << outcome.output;
}

TEST(CheckMessagesTest, AMissingBulletinNameIsWhereTheSecondLineWouldBe) {
  for (const std::string configuration : {"", "data/", "data/\n"}) {
    TempDir dir;
    WriteData(dir);
    dir.Write("conf/yestral.cfg", configuration);
    const ProcessOutcome outcome = RunTool(dir, YESTRAL_CHECK_PROGRAM, {});
    EXPECT_NE(outcome.output.find("conf/yestral.cfg:2:1: warning: no bulletin name"), std::string::npos)
        << ::testing::PrintToString(configuration) << "\n"
        << outcome.output;
  }
}

// --- Where the tools find the configuration ---------------------------------------------

// The tools started below a home whose absolute names do not fit the
// configuration's limits: they take ~/yestral.cfg, read its relative names
// from the home directory and say so; yestral itself keeps its own search.
TEST(ConfigurationAtHomeTest, ToolsStartedBelowTheHomeUseItsConfiguration) {
  const TempDir dir;
  const std::filesystem::path home = dir.path() / "a-home-directory-of-some-length";
  // The test means something only while the home's name is long. ASSERT ends it here if the
  // directory is ever renamed to something short, instead of letting it pass for the wrong reason.
  ASSERT_GT(home.string().size(), 13U);
  const std::string home_name = home.string();
  dir.Write("a-home-directory-of-some-length/yestral.cfg", "yestral/\ntoday.txt\nahead 3\n");
  for (const char* month : {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}) {
    dir.Write(std::string("a-home-directory-of-some-length/yestral/yest.") + month, "z\n");
  }
  dir.Write("a-home-directory-of-some-length/yestral/yest.jun", "S07 A clean record\nB09 Ann Example (1990)\nz\n");
  dir.Write("a-home-directory-of-some-length/yestral/wit.wit", "W0607 Witty.\nz\n");
  dir.Write("a-home-directory-of-some-length/Downloads/fortunes", "A fortune.\n%\n");
  const std::filesystem::path downloads = home / "Downloads";
  // RunTool is no use here, since it starts programs in `dir` with HOME at the same place. The
  // programs now start in Downloads, where PATH=conf leads nowhere, so the configuration can come
  // from the home alone.
  const std::vector<std::string> environment = {"PATH=conf", "HOME=" + home_name, "TZ=UTC"};
  const auto run = [&](const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return testing::RunProcess(downloads, words, environment);
  };
  // The same notice is expected from each tool behind its own name, so it is built once without
  // it.
  const std::string used = "using the configuration " + home_name + "/yestral.cfg (names relative to " + home_name +
                           ")\n";

  const ProcessOutcome checked = run(YESTRAL_CHECK_PROGRAM, {});
  EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
  // An exact match: with clean data the notice is all that the checker says on standard error. Its
  // report goes to standard output and is looked at separately.
  EXPECT_EQ(checked.errors, "yestral-check: " + used);
  EXPECT_NE(checked.output.find("no warnings"), std::string::npos) << checked.output;

  const ProcessOutcome preview = run(YESTRAL_CHECK_PROGRAM, {"--date", "2026-06-07", "--plain"});
  EXPECT_EQ(preview.status, 0) << preview.errors;
  EXPECT_NE(preview.output.find("A clean record"), std::string::npos) << preview.output;
  // The configuration looks 3 days ahead, and 9 June is 2 days after the date asked for, so the
  // birthday is shown. The age is 2026 - 1990 = 36. The year is given in --date because both the
  // weekday and the age depend on it.
  EXPECT_NE(preview.output.find("Tue  9 Jun Ann Example (1990) turns 36"), std::string::npos) << preview.output;

  const ProcessOutcome imported = run(YESTRAL_IMPORT_PROGRAM, {"fortune", "fortunes"});
  EXPECT_EQ(imported.status, 0) << imported.errors;
  EXPECT_TRUE(imported.errors.starts_with("yestral-import: " + used)) << imported.errors;
  // Two starting points in one run: the argument "fortunes" is a file in Downloads, where the tool
  // was started, while the data file it adds to is named from the home. Changing the directory too
  // early would lose the first, not at all the second.
  EXPECT_NE(ReadWholeFile(home / "yestral/wit.wit").find("A fortune."), std::string::npos);

#ifdef YESTRAL_EXPORT_PROGRAM
  const ProcessOutcome exported = run(YESTRAL_EXPORT_PROGRAM, {"icalendar"});
  EXPECT_EQ(exported.status, 0) << exported.errors;
  EXPECT_EQ(exported.errors, "yestral-export: " + used);
  EXPECT_NE(exported.output.find("A clean record"), std::string::npos);
#endif

  // The main program runs with the same directory and environment but without the search at home.
  // It has to fail and write no bulletin, neither beside the configuration nor where it was
  // started.
  const ProcessOutcome yestral = run(YESTRAL_PROGRAM, {});
  EXPECT_EQ(yestral.status, 1);
  EXPECT_NE(yestral.output.find("Yestral.cfg Does Not Exist"), std::string::npos) << yestral.output;
  EXPECT_FALSE(std::filesystem::exists(home / "today.txt"));
  EXPECT_FALSE(std::filesystem::exists(downloads / "today.txt"));
}

// Another user's yestral.cfg, planted in the directory the tools start in
// and in the home, is passed over with its reason and then used under no
// other name: not through a relative HOME, not as ~/yestral.cfg.
TEST(ConfigurationAtHomeTest, AnotherUsersConfigurationIsPassedOverWhereverItIs) {
  constexpr unsigned kOtherUser = 4242;
  const TempDir dir;
  const std::string planted_text = "theirs/\ntoday.txt\n";
  const std::filesystem::path planted = dir.Write("shared/yestral.cfg", planted_text);
  // Giving a file away needs root, so the first chown decides whether the test can be done at all.
  // Once it has worked, the later ones are expected to work too, and a failure there is an error
  // and not a reason to skip.
  if (::chown(planted.c_str(), kOtherUser, kOtherUser) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  // The data file that the planted configuration names really exists. If that configuration were
  // used, the import would have a place to write to, and the comparison with "z" below would show
  // it.
  dir.Write("shared/theirs/wit.wit", "z\n");
  dir.Write("shared/fortunes", "A fortune.\n%\n");
  const std::filesystem::path home = dir.path() / "home";
  // The name is in capitals here, so the home is also searched for this spelling, and the message
  // must give the name as it stands on disk.
  dir.Write("home/YESTRAL.CFG", planted_text);
  ASSERT_EQ(::chown((home / "YESTRAL.CFG").c_str(), kOtherUser, kOtherUser), 0);
  const std::string foreign = ": it belongs to user 4242, neither to you nor to root\n";
  // Each case is another way to reach a refused file through HOME. In the second the home is the
  // current directory, so the file has been told of already and no further line is asked for; the
  // non-zero status shows that it was not taken up as the home's.
  const struct {
    const char* name;
    std::string home;
    std::string passed;  // the lines after the current directory's
  } cases[] = {
      {"relative home", ".", "passing over the home directory: HOME is \".\", which is not an absolute name\n"},
      {"the current directory as home", (dir.path() / "shared").string(), ""},
      {"a home of its own", home.string(), "passing over " + (home / "YESTRAL.CFG").string() + foreign},
  };
  // Each line of `lines` as the tool `program` tells it.
  const auto told = [](const std::string& program, const std::string& lines) {
    // Puts the tool's name before each line: "a\nb\n" told by "p" gives "p: a\np: b\n". Each line
    // must end in a newline, because the next one starts just behind it. With none left, npos + 1
    // would be 0 and the loop would begin again from the front.
    std::string out;
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at) + 1;
      out += program + ": " + lines.substr(at, end - at);
      at = end;
    }
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // PATH is empty, so it offers no configuration, and what remains is the current directory and
    // HOME.
    const std::vector<std::string> environment = {"PATH=", "HOME=" + c.home, "TZ=UTC"};
    const std::string passed = "passing over yestral.cfg in the current directory" + foreign + c.passed;
    const ProcessOutcome imported =
        testing::RunProcess(dir.path() / "shared", {YESTRAL_IMPORT_PROGRAM, "fortune", "fortunes"}, environment);
    EXPECT_NE(imported.status, 0);
    // Just the beginning is compared. The tool goes on to say why it cannot work without a
    // configuration, and those words are not the matter of this test.
    EXPECT_TRUE(imported.errors.starts_with(told("yestral-import", passed))) << imported.errors;
    EXPECT_EQ(ReadWholeFile(dir.path() / "shared/theirs/wit.wit"), "z\n");
    const ProcessOutcome checked = testing::RunProcess(dir.path() / "shared", {YESTRAL_CHECK_PROGRAM}, environment);
    EXPECT_NE(checked.status, 0);
    EXPECT_TRUE(checked.errors.starts_with(told("yestral-check", passed))) << checked.errors;
  }
  // The same file of the user's own, in a home that others may write to.
  ASSERT_EQ(::chown((home / "YESTRAL.CFG").c_str(), ::geteuid(), ::getegid()), 0);
  // The file now belongs to the user who runs the test, so its owner is no longer a reason to
  // refuse it. What is left is the mode of its directory: whoever may write there could put
  // another file in its place.
  ASSERT_EQ(::chmod(home.c_str(), 0777), 0);
  const ProcessOutcome checked =
      testing::RunProcess(dir.path() / "shared", {YESTRAL_CHECK_PROGRAM}, {"PATH=", "HOME=" + home.string()});
  EXPECT_NE(checked.status, 0);
  EXPECT_NE(checked.errors.find("yestral-check: passing over " + (home / "YESTRAL.CFG").string() +
                                ": its directory can be written by users other than you and root\n"),
            std::string::npos)
      << checked.errors;
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
}

// --- Colour ---------------------------------------------------------------------------------

TEST(ColourTest, NoColorShowsThePreviewPlainAndLeavesTheBulletinItsBytes) {
  TempDir dir;
  WriteData(dir);
  const ProcessOutcome plain = RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--date", "06-07", "--plain"});
  ASSERT_EQ(plain.status, 0) << plain.errors;
  // An ASSERT, as this output is the measure for the runs below. If it held escapes itself, their
  // being equal to it would prove nothing about colour.
  ASSERT_EQ(plain.output.find('\x1b'), std::string::npos);
  const ProcessOutcome coloured = RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--date", "06-07"});
  // The preview is coloured even though its output is captured here and no terminal is asked for.
  // In this it differs from the checker's findings, which the next test expects plain in a pipe.
  EXPECT_NE(coloured.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--date", "06-07"}, {"NO_COLOR=1"}).output, plain.output);
  EXPECT_EQ(RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--date", "06-07", "--color=never"}).output, plain.output);
  // Set but empty asks for nothing; --color=always is stronger than NO_COLOR.
  EXPECT_EQ(RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--date", "06-07"}, {"NO_COLOR="}).output, coloured.output);
  EXPECT_EQ(RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--date", "06-07", "--color=always"}, {"NO_COLOR=1"}).output,
            coloured.output);

  // The bulletin file is the program's output, not a display.
  const ProcessOutcome run = RunProcess(dir.path(), {YESTRAL_PROGRAM}, {"PATH=conf", "NO_COLOR=1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(ReadWholeFile(dir.path() / "today.txt").find("\x1b[1;35;40m Events on this day"), std::string::npos);
}

TEST(ColourTest, DiagnosticsAreColouredOnATerminalOnly) {
  TempDir dir;
  WriteData(dir);
  dir.Write("data/yest.jun", "S07 no end word\n");
  const std::string plain_line = "data/yest.jun:2:1: warning: ";
  // The place is bold and the severity bold magenta, each with its own reset, so the message after
  // them is in the terminal's usual colour.
  const std::string coloured_line = "\x1b[1mdata/yest.jun:2:1:\x1b[0m \x1b[1;35mwarning:\x1b[0m ";
  const auto check_on_terminal = [&](const std::vector<std::string>& environment,
                                     const std::vector<std::string>& arguments) {
    // Runs the checker with a terminal as its output. The settings are added without replacing
    // older ones, unlike in RunTool, which works as long as a case does not set PATH or TZ again.
    std::vector<std::string> words = {YESTRAL_CHECK_PROGRAM, "data/yest.jun"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> all = {"PATH=conf", "TZ=UTC"};
    all.insert(all.end(), environment.begin(), environment.end());
    return testing::RunProcessOnTerminal(dir.path(), words, all).output;
  };
  const ProcessOutcome piped = RunTool(dir, YESTRAL_CHECK_PROGRAM, {"data/yest.jun"});
  EXPECT_NE(piped.output.find(plain_line), std::string::npos) << piped.output;
  EXPECT_EQ(piped.output.find('\x1b'), std::string::npos);
  EXPECT_NE(RunTool(dir, YESTRAL_CHECK_PROGRAM, {"data/yest.jun", "--color=always"}).output.find(coloured_line),
            std::string::npos);

  // Nothing about colour is asked for, neither by option nor by environment, so the terminal alone
  // makes the difference from the piped run above.
  EXPECT_NE(check_on_terminal({}, {}).find(coloured_line), std::string::npos);
  // The first element spells out its type, since the braces after it have none of their own. The
  // last case sets --color=auto beside NO_COLOR: naming auto is no stronger than leaving the
  // option out, and the value "yes" works like "1".
  for (const auto& [environment, arguments] :
       {std::pair<std::vector<std::string>, std::vector<std::string>>{{"NO_COLOR=1"}, {}},
        {{}, {"--color=never"}},
        {{"NO_COLOR=yes"}, {"--color=auto"}}}) {
    const std::string output = check_on_terminal(environment, arguments);
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << ::testing::PrintToString(environment) << output;
    EXPECT_NE(output.find(plain_line), std::string::npos) << output;
  }
}

TEST(ColourTest, ImportNotesAreColouredWhenAsked) {
  TempDir dir;
  WriteData(dir);
  dir.Write("moving", "May Sun+2\tMother's Day\n06/07\tfixed\n");
  const std::string note = "moving:1: note: skipped: the date moves from year to year\n";
  EXPECT_NE(RunTool(dir, YESTRAL_IMPORT_PROGRAM, {"calendar", "--dry-run", "moving"}).output.find(note),
            std::string::npos);
  EXPECT_NE(RunTool(dir, YESTRAL_IMPORT_PROGRAM, {"calendar", "--dry-run", "--color=always", "moving"})
                .output.find("\x1b[1mmoving:1:\x1b[0m \x1b[1;36mnote:\x1b[0m skipped: the date moves from year to year\n"),
            std::string::npos);
  // --color=always is asked for in so many words: NO_COLOR does not undo it.
  EXPECT_EQ(RunTool(dir, YESTRAL_IMPORT_PROGRAM, {"calendar", "--dry-run", "--color=always", "moving"}, {"NO_COLOR=1"})
                .output.find(note),
            std::string::npos);
}

// --color takes its value only after "=": alone it means auto, and the
// next word stays an argument.
TEST(ColourTest, ColourAloneIsAutoAndLeavesTheNextWordAnArgument) {
  TempDir dir;
  WriteData(dir);
  dir.Write("data/yest.jun", "S07 no end word\n");
  dir.Write("moving", "May Sun+2\tMother's Day\n06/07\tfixed\n");
  // If --color took the next word, "data/yest.jun" would be refused as a colour and standard error
  // would not be empty. The finding in the output shows that the word reached the checker as a
  // file.
  const ProcessOutcome checked = RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--color", "data/yest.jun"});
  EXPECT_EQ(checked.errors, "");
  EXPECT_NE(checked.output.find("data/yest.jun:2:1: warning: "), std::string::npos) << checked.output;
  EXPECT_EQ(checked.output.find('\x1b'), std::string::npos) << "auto, and no terminal";
  EXPECT_NE(RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--color=always", "data/yest.jun"}).output.find('\x1b'),
            std::string::npos);
  // The same with the source word behind the option: "calendar" has to arrive as SOURCE, or
  // "moving" would be taken in its place and refused.
  const ProcessOutcome imported = RunTool(dir, YESTRAL_IMPORT_PROGRAM, {"--dry-run", "--color", "calendar", "moving"});
  EXPECT_NE(imported.output.find("moving:1: note: "), std::string::npos) << imported.output;
  // An option without its value still counts as given, so these are two uses of --color, and the
  // usage is refused with status 2.
  const ProcessOutcome twice = RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--color", "--color=never", "data/yest.jun"});
  EXPECT_EQ(twice.status, 2);
#ifdef YESTRAL_EXPORT_PROGRAM
  const ProcessOutcome exported = RunTool(dir, YESTRAL_EXPORT_PROGRAM, {"--color", "icalendar", "--dry-run"});
  EXPECT_EQ(exported.status, 0) << exported.errors;
#endif
}

#ifdef YESTRAL_EXPORT_PROGRAM
// yestral-export takes the options the other tools take, and says why a
// calendar file could not be written.
TEST(ExportOptionsTest, IntoColourAndTheSystemsReason) {
  TempDir dir;
  WriteData(dir);
  for (const char* month : {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}) {
    dir.Write(std::string("other/yest.") + month, "z\n");
  }
  dir.Write("other/wit.wit", "z\n");
  dir.Write("other/yest.jun", "S07 Another record\nz\nS08 behind the end\n");
  const ProcessOutcome into = RunTool(dir, YESTRAL_EXPORT_PROGRAM, {"icalendar", "--into", "other", "-o", "x.ics"});
  EXPECT_EQ(into.status, 0) << into.errors;
  // "Another record" is in other/ and not in data/, which the configuration names. Finding it
  // shows that --into went before the configuration.
  EXPECT_NE(ReadWholeFile(dir.path() / "x.ics").find("Another record"), std::string::npos);
  const std::string note = "other/yest.jun:3: note: ";
  EXPECT_NE(into.output.find(note), std::string::npos) << into.output;
  // The directory is now given with a slash and behind "=". The notes must still say
  // other/yest.jun, with one slash.
  const ProcessOutcome coloured =
      RunTool(dir, YESTRAL_EXPORT_PROGRAM, {"icalendar", "--into=other/", "--color=always", "-o", "x.ics"});
  EXPECT_NE(coloured.output.find("\x1b[1mother/yest.jun:3:\x1b[0m \x1b[1;36mnote:\x1b[0m "), std::string::npos)
      << coloured.output;
  // To standard output the calendar goes alone; the notes go to standard error.
  const ProcessOutcome piped = RunTool(dir, YESTRAL_EXPORT_PROGRAM, {"icalendar", "--into", "other", "--color=always"});
  // Even --color=always must not put escapes into the calendar when it goes to standard output,
  // where another program may read it. The colour asked for shows on standard error instead.
  EXPECT_EQ(piped.output.find('\x1b'), std::string::npos);
  EXPECT_NE(piped.errors.find("\x1b[1;36mnote:"), std::string::npos) << piped.errors;

  const ProcessOutcome nowhere = RunTool(dir, YESTRAL_EXPORT_PROGRAM, {"icalendar", "-o", "missing/x.ics"});
  EXPECT_EQ(nowhere.status, 2);
  // The reason is the system's text for a missing directory. The comparison is exact, so no note
  // about the data may stand beside it, which holds because the data of WriteData are clean.
  EXPECT_EQ(nowhere.errors, "yestral-export: cannot write missing/x.ics: No such file or directory; nothing was written\n");
}
#endif

// --- Reports that cannot be written ------------------------------------------------------

// A report lost on the way to standard output (here a pipe that no one reads,
// with SIGPIPE ignored as a shell may leave it) ends the tool in failure, said
// on standard error, never as a success.
TEST(LostReportTest, EndsTheToolInFailureWithItsReason) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    int status;
  };
  // The cases cover both help texts and reports about real work. The status is a column of its own
  // because yestral-mail ends with 1 where the other tools end with 2.
  const std::vector<Case> cases = {
      {YESTRAL_CHECK_PROGRAM, {}, 2},
      {YESTRAL_CHECK_PROGRAM, {"--help"}, 2},
      {YESTRAL_IMPORT_PROGRAM, {"fortune", "fortunes"}, 2},
      {YESTRAL_SETUP_PROGRAM, {"--help"}, 2},
      {YESTRAL_MAIL_PROGRAM, {"--help"}, 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteData(dir);
    dir.Write("conf/yestral.cfg", "data/\ntoday.txt\n");
    dir.Write("data/yest.jun", "S07,glued\nz\n");  // a finding for the check to report
    // Python prepares what RunProcess does not offer: a pipe whose reading end is closed becomes
    // descriptor 1. An ignored signal stays ignored across exec, so the tool's write fails with
    // EPIPE instead of ending it by SIGPIPE. The interpreter has its full path because PATH is
    // conf.
    std::vector<std::string> words = {"/usr/bin/python3", "-c",
                                      "import os, signal, sys\n"
                                      "reader, writer = os.pipe()\n"
                                      "os.close(reader)\n"
                                      "os.dup2(writer, 1)\n"
                                      "signal.signal(signal.SIGPIPE, signal.SIG_IGN)\n"
                                      "os.execv(sys.argv[1], sys.argv[1:])\n",
                                      c.program};
    // Under -c, sys.argv[1] is the first word after the script, so the program's path serves both
    // as what execv starts and, through sys.argv[1:], as the program's argv[0].
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    const ProcessOutcome outcome =
        RunProcess(dir.path(), words, {"PATH=conf", "HOME=" + dir.path().string(), "TZ=UTC"});
    const std::string program = std::filesystem::path(c.program).filename().string();
    EXPECT_EQ(outcome.status, c.status) << program << " " << outcome.errors;
    EXPECT_NE(outcome.errors.find(program + ": the report could not be written whole to standard output\n"),
              std::string::npos)
        << program << ": " << outcome.errors;
  }
}

TEST(FindingTest, TheRendererBuildsThePlaceAndColoursByTheParts) {
  using cli::Severity;
  // What is expected is a view of a string literal, which lives as long as the program, so the
  // table may keep it without a copy.
  struct Case {
    cli::Finding finding;
    bool colour;
    std::string_view rendered;
  };
  const std::vector<Case> cases = {
      // A name that looks like a finding is coloured as a name: only the
      // finding's own severity gets its colour.
      {{.file = "a: note: b", .line = 1, .column = 1, .severity = Severity::kWarning, .message = "c: note: d"},
       true,
       "\x1b[1ma: note: b:1:1:\x1b[0m \x1b[1;35mwarning:\x1b[0m c: note: d\n"},
      {{.file = "f", .line = 3, .column = 1, .severity = Severity::kFixed, .message = "joined"},
       true,
       "\x1b[1mf:3:1:\x1b[0m \x1b[1;32mfixed:\x1b[0m joined\n"},
      {{.file = "f", .line = 3, .severity = Severity::kNote, .message = "line only"}, false, "f:3: note: line only\n"},
      {{.file = "f", .severity = Severity::kNote, .message = "the file"}, false, "f: note: the file\n"},
      // Control bytes of names and words never reach the terminal; bytes are
      // quoted, each one outside printable ASCII as \xNN.
      {{.file = "e\x1b[31m", .line = 2, .column = 5, .message = "key " + cli::Word("S0\xC3\xA9\t\"") + " in " +
                                                                        cli::FileName("x\ny")},
       false,
       "e\\x1B[31m:2:5: warning: key \"S0\\xC3\\xA9\\x09\\x22\" in x\\x0Ay\n"},
      // A name keeps its visible characters; invisible ones (a byte order
      // mark, a no-break space) and bytes that are no UTF-8 are escaped.
      {{.file = "\xEF\xBB\xBF" "caf\xC3\xA9/\xC2\xA0yest.\xE9", .line = 1, .column = 1, .message = "m"},
       false,
       "\\xEF\\xBB\\xBFcaf\xC3\xA9/\\xC2\\xA0yest.\\xE9:1:1: warning: m\n"},
      {{.file = "f", .line = 1, .column = 1, .message = cli::Word(std::string(30, 'z'))},
       false,
       "f:1:1: warning: \"zzzzzzzzzzzzzzzzzzzzzzzz...\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::Render(c.finding, c.colour), c.rendered) << c.finding.message.Text();
  EXPECT_EQ(cli::Counted(1, "file", "files"), "1 file");
  EXPECT_EQ(cli::Count(2, "file", "files").Text(), "2 files");
  // Quoted escapes whatever is not printable ASCII, even well-formed UTF-8, so the two bytes of
  // the accented letter become \xC3\xA9. A file name in the table above keeps the same letter as
  // it is.
  EXPECT_EQ(cli::Quoted("ah\xC3\xA9 3"), "\"ah\\xC3\\xA9 3\"");
}

// --- Encodings --------------------------------------------------------------------------------

TEST(EncodingNamesTest, BothToolsTakeEveryCommonSpellingInAnyLetterCase) {
  // The spellings of one encoding together with its no-break space, which is a different byte, or
  // pair of bytes, in each: C2 A0, A0 and FF. The bytes in the file thus tell which encoding a
  // name was understood as.
  struct Spellings {
    std::vector<std::string> names;
    std::string no_break_space;
  };
  const std::vector<Spellings> encodings = {{{"utf8", "utf-8", "UTF-8", "Utf8"}, "\xc2\xa0"},
                                            {{"latin1", "iso-8859-1", "ISO-8859-1", "Latin1"}, "\xa0"},
                                            {{"cp437", "ibm437", "IBM437", "CP437"}, "\xff"}};
  for (const Spellings& encoding : encodings) {
    for (const std::string& name : encoding.names) {
      TempDir dir;
      WriteData(dir);
      dir.Write("zoo", "07/01\tA visit to the zoo\n");
      const ProcessOutcome imported =
          RunTool(dir, YESTRAL_IMPORT_PROGRAM, {"calendar", "--into", "data", "--encoding", name, "zoo"});
      EXPECT_EQ(imported.errors, "") << name;
      // 07/01 becomes the record S01 in the July file, and the space before "zoo" is written as a
      // no-break space of the chosen encoding. An unknown or mixed-up name would leave other bytes
      // here.
      EXPECT_EQ(ReadWholeFile(dir.path() / "data/yest.jul"), "S01 A visit to the" + encoding.no_break_space + "zoo\nz\n")
          << name;

      // The same text put into a data file by hand, with an ordinary space. The checker with --fix
      // has to turn it into the very bytes that the import wrote, so the two tools cannot drift
      // apart in what they call an encoding.
      dir.Write("data/yest.aug", "S01 A visit to the zoo\nz\n");
      const ProcessOutcome fixed = RunTool(dir, YESTRAL_CHECK_PROGRAM, {"--fix", "--encoding", name, "data/yest.aug"});
      EXPECT_EQ(fixed.errors, "") << name;
      EXPECT_EQ(ReadWholeFile(dir.path() / "data/yest.aug"), "S01 A visit to the" + encoding.no_break_space + "zoo\nz\n")
          << name << fixed.output;
    }
  }
}

// --- Bash completion -----------------------------------------------------------------------

struct Tool {
  // The name serves for the completion script and the man page, the program for the path to start.
  // They are kept apart because the path depends on the build.
  std::string name;
  std::string program;
};

std::vector<Tool> Tools() {
  std::vector<Tool> tools = {{"yestral-check", YESTRAL_CHECK_PROGRAM},
                             {"yestral-import", YESTRAL_IMPORT_PROGRAM},
                             {"yestral-setup", YESTRAL_SETUP_PROGRAM},
                             {"yestral-mail", YESTRAL_MAIL_PROGRAM}};
#ifdef YESTRAL_EXPORT_PROGRAM
  tools.push_back({"yestral-export", YESTRAL_EXPORT_PROGRAM});
#endif
  return tools;
}

// The long options a tool's --help lists, in its order: those in the first
// column of its option lines ("  -o, --output=FILE", "      --color[=WHEN]").
std::vector<std::string> OptionsInHelp(const std::string& program) {
  TempDir dir;
  const std::string help = RunTool(dir, program, {"--help"}).output;
  std::vector<std::string> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    // An option line is indented by at least two spaces and then begins with a dash. Blank lines,
    // headings and argument lines such as "  FILE" are passed over.
    if (first == std::string::npos || first < 2 || line[first] != '-') continue;
    // The first column ends at the next two spaces in a row, so an option that a description
    // mentions is not taken for one that is listed. Where the description starts on the next line
    // there is no such gap, and the whole line is the column.
    const std::string column = line.substr(0, line.find("  ", first));
    for (std::size_t at = column.find("--"); at != std::string::npos; at = column.find("--", at + 2)) {
      // The name ends before a space, a comma, "=" or "[": "--output=FILE" gives --output and
      // "--color[=WHEN]" gives --color. If none of these follows, the length is larger than what
      // is left, and substr stops at the end of the column.
      options.push_back(column.substr(at, column.find_first_of(" ,=[", at) - at));
    }
  }
  return options;
}

// What bash's completion of `words` (the last one being completed) offers,
// sorted, in `dir`.
std::vector<std::string> Completed(const TempDir& dir, const std::string& tool, const std::vector<std::string>& words) {
  // Calls the completion function as bash would on the Tab key, but without a terminal: the script
  // is sourced, the words are set by hand and the replies are printed one on each line.
  std::string script = "source '" YESTRAL_COMPLETIONS "/" + tool + "'; COMP_WORDS=(" + tool;
  // Each word is in single quotes, which keeps an empty one as a word. A word must not contain a
  // single quote itself, as that would end the quoting.
  for (const std::string& word : words) script += " '" + word + "'";
  std::string function = "_" + tool;
  // The function is named after the tool with underscores for dashes: yestral-check is completed
  // by _yestral_check.
  std::ranges::replace(function, '-', '_');
  // Word 0 is the tool's name, so the number of the words is also the index of the last one. For
  // {"--kind", ""} COMP_CWORD is 2, the empty word behind --kind.
  script += "); COMP_CWORD=" + std::to_string(words.size()) + "; " + function +
            "; for reply in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$reply\"; done";
  const ProcessOutcome outcome = RunProcess(dir.path(), {"/bin/bash", "-c", script}, {"PATH=/usr/bin:/bin"});
  // A script that bash cannot read or run also offers nothing, which some cases expect. The check
  // on standard error tells such a failure from an answer that is rightly empty.
  EXPECT_EQ(outcome.errors, "") << tool << " " << ::testing::PrintToString(words);
  std::vector<std::string> replies;
  std::istringstream lines(outcome.output);
  for (std::string line; std::getline(lines, line);) replies.push_back(line);
  // The order of the replies is not part of what is tested. Callers must sort what they compare
  // with.
  std::ranges::sort(replies);
  return replies;
}

TEST(CompletionTest, OffersEveryOptionTheToolsHelpListsAndNoOther) {
  for (const Tool& tool : Tools()) {
    TempDir dir;
    std::vector<std::string> in_help = OptionsInHelp(tool.program);
    // Guards the comparison below: if the help changed its layout and no option were recognised,
    // an empty list could match an empty completion.
    ASSERT_GE(in_help.size(), 3U) << tool.name;
    std::ranges::sort(in_help);
    EXPECT_EQ(Completed(dir, tool.name, {"--"}), in_help) << tool.name;
    // The options that begin with --h, picked from the help and not written down, because they
    // differ: each tool has --help, and yestral-mail has --html as well. Filtering keeps the
    // sorted order.
    std::vector<std::string> beginning_h;
    std::ranges::copy_if(in_help, std::back_inserter(beginning_h), [](const std::string& option) {
      return option.starts_with("--h");
    });
    EXPECT_EQ(Completed(dir, tool.name, {"--h"}), beginning_h) << tool.name;
  }
}

TEST(CompletionTest, CompletesValuesSourcesAndFileNamesAsEachTakesThem) {
  TempDir dir;
  dir.Write("hist.cal", "06/07\tan event\n");
  // The file inside makes sub a directory. It is not expected in any answer, since completion
  // offers the names of one level.
  dir.Write("sub/inner", "");
  const std::vector<std::string> files = {"hist.cal", "sub"};
  const std::vector<std::string> directories = {"sub"};
  const std::vector<std::string> nothing;
  struct Case {
    std::string tool;
    std::vector<std::string> words;
    std::vector<std::string> expected;
  };
  // Bash breaks words at "=", so --color=n reaches the script as three words: "--color", "=" and
  // "n". That is why "--color" followed straight by "h" completes a file. A source already given
  // narrows the options: --seed is offered with fortune but not with calendar.
  const std::vector<Case> cases = {
      {"yestral-check", {"--kind", ""}, {"day", "wit"}},
      {"yestral-check", {"--fix", "--encoding", ""}, {"cp437", "latin1", "utf8"}},
      {"yestral-check", {"--color", "=", ""}, {"always", "auto", "never"}},
      {"yestral-check", {"--color", "=", "n"}, {"never"}},
      {"yestral-check", {"--color", "h"}, {"hist.cal"}},
      {"yestral-check", {"--color", "=", "never", "--kind", ""}, {"day", "wit"}},
      {"yestral-check", {"--date", ""}, nothing},
      {"yestral-check", {""}, files},
      {"yestral-check", {"--kind", "day", "h"}, {"hist.cal"}},
      {"yestral-import", {""}, {"calendar", "fortune", "icalendar", "vcard"}},
      {"yestral-import", {"--dry-run", "--into", "sub", "v"}, {"vcard"}},
      {"yestral-import", {"calendar", ""}, files},
      {"yestral-import", {"--seed", "3", "fortune", "hist.cal", ""}, files},
      {"yestral-import", {"--into", "=", "sub", "calendar", "h"}, {"hist.cal"}},
      {"yestral-import", {"--into", ""}, directories},
      {"yestral-import", {"--max-lines", ""}, nothing},
      {"yestral-import", {"--color", ""}, {"calendar", "fortune", "icalendar", "vcard"}},
      {"yestral-import", {"calendar", "--s"}, nothing},
      {"yestral-import", {"calendar", "--m"}, nothing},
      {"yestral-import", {"--into", "sub", "fortune", "--s"}, {"--seed"}},
      {"yestral-import", {"fortune", "--b"}, nothing},
      {"yestral-import", {"vcard", "--b"}, nothing},
      {"yestral-import", {"icalendar", "--b"}, {"--birthdays"}},
      {"yestral-import", {"--b"}, {"--birthdays"}},
      // Source words and other choices complete in any letter case, and an
      // argument so given narrows the options as it does in lower case.
      {"yestral-import", {"CAL"}, {"calendar"}},
      {"yestral-import", {"Ic"}, {"icalendar"}},
      {"yestral-import", {"ICalendar", "--b"}, {"--birthdays"}},
      {"yestral-import", {"Fortune", "--b"}, nothing},
      {"yestral-check", {"--kind", "W"}, {"wit"}},
      {"yestral-check", {"--color", "=", "NE"}, {"never"}},
      {"yestral-setup", {""}, directories},
      {"yestral-setup", {"sub", ""}, nothing},
      {"yestral-setup", {"--bulletin", "h"}, {"hist.cal"}},
  };
  // The expected words are sorted in a copy, so the table can list them in any order and stay
  // const.
  for (const Case& c : cases) {
    std::vector<std::string> expected = c.expected;
    std::ranges::sort(expected);
    EXPECT_EQ(Completed(dir, c.tool, c.words), expected) << c.tool << " " << ::testing::PrintToString(c.words);
  }
}

// --- Man pages --------------------------------------------------------------------------------

// A man page as its reader sees the words: requests and font changes left
// out, "\-" as "-", lines joined by single spaces.
std::string PageText(const std::string& name) {
  std::istringstream lines(ReadWholeFile(std::filesystem::path(YESTRAL_MAN_PAGES) / (name + ".1")));
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('.')) {
      const std::size_t space = line.find(' ');
      // A request goes and its arguments stay: ".B text" gives "text", and a request without
      // arguments gives nothing. A macro such as .BR prints its arguments joined, but here the
      // space between them remains, which is why the tests look for "-h , --help" and
      // "yestral-check (1)".
      line = space == std::string::npos ? "" : line.substr(space + 1);
    }
    text += line + " ";
  }
  // Besides the font changes this drops the zero-width \& and the double quotes around arguments.
  // The search resumes where the text was cut, because the next escape may have moved to just that
  // place.
  for (const std::string_view escape : {"\\fR", "\\fP", "\\fB", "\\fI", "\\&", "\""}) {
    for (std::size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at)) {
      text.erase(at, escape.size());
    }
  }
  // Only the backslash is erased, so the dash remains, and the man page's \-\-help can be compared
  // with the --help of the program.
  for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) text.erase(at, 1);
  std::string collapsed;
  for (const char c : text) {
    // A space is kept if something stands before it and that is not a space. Leading spaces,
    // indents and the gaps left by removed requests thus shrink to one space or none.
    if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) collapsed += c;
  }
  return collapsed;
}

// The options a page's OPTIONS section describes: the headings after .TP.
std::vector<std::string> OptionsInPage(const std::string& name) {
  std::istringstream lines(ReadWholeFile(std::filesystem::path(YESTRAL_MAN_PAGES) / (name + ".1")));
  std::vector<std::string> options;
  bool in_options = false;
  bool heading = false;
  for (std::string line; std::getline(lines, line);) {
    // Just a section heading changes the state, so subheadings and paragraphs inside OPTIONS do
    // not end it. Options that are mentioned in other sections are not collected.
    if (line.starts_with(".SH")) in_options = line == ".SH OPTIONS";
    if (!in_options) continue;
    if (heading) {
      // In the page's source "--" is written \-\-, four characters, hence the step of 4. One
      // heading may name more than one long option.
      for (std::size_t at = line.find("\\-\\-"); at != std::string::npos; at = line.find("\\-\\-", at + 4)) {
        std::string option = "--";
        // Reads letters, digits and escaped dashes, moving two characters for a dash and one for
        // the rest: \-\-max\-lines=N gives --max-lines and stops at "=". The cast is needed
        // because isalnum is undefined for a negative char.
        for (std::size_t i = at + 4; i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) != 0 ||
                                                         line.compare(i, 2, "\\-") == 0);
             i += line[i] == '\\' ? std::size_t{2} : std::size_t{1}) {
          option += line[i] == '\\' ? '-' : line[i];
        }
        options.push_back(option);
      }
    }
    // Set at the end of the round, so it speaks of the line before when the next one is read: the
    // line after .TP is the heading, and the description below it is not searched.
    heading = line == ".TP";
  }
  std::ranges::sort(options);
  return options;
}

TEST(ManPageTest, EachToolsPageDescribesTheOptionsItsHelpLists) {
  for (const Tool& tool : Tools()) {
    std::vector<std::string> in_help = OptionsInHelp(tool.program);
    std::ranges::sort(in_help);
    // The lists must be equal, so this fails for an option that the page lacks, for one that the
    // program no longer has, and for one described twice.
    EXPECT_EQ(OptionsInPage(tool.name), in_help) << tool.name;
    const std::string page = PageText(tool.name);
    EXPECT_NE(page.find("-h | --help | --version"), std::string::npos) << tool.name << ": no -h in the synopsis";
    EXPECT_NE(page.find("-h , --help"), std::string::npos) << tool.name << ": no -h among the options";
  }
}

TEST(ManPageTest, EveryPageNamesTheOthers) {
  // The pages are read from their directory and no program is started, so the exporter's page is
  // held to this whether or not its program was built.
  const std::vector<std::string> pages = {"yestral", "yestral-check", "yestral-import", "yestral-export",
                                          "yestral-setup", "yestral-mail"};
  for (const std::string& page : pages) {
    const std::string text = PageText(page);
    // Without the heading, find gives npos and substr would throw. The smaller of npos and the
    // size leaves an empty text instead, so the test goes on and names each page that is not
    // mentioned.
    const std::string see_also = text.substr(std::min(text.find("SEE ALSO"), text.size()));
    for (const std::string& other : pages) {
      if (other != page) {
        EXPECT_NE(see_also.find(other + " (1)"), std::string::npos) << page << " names no " << other;
      }
    }
  }
}

TEST(ManPageTest, LimitsAreStatedAsTheProgramsHaveThem) {
  // The limit counts one byte more than a prefix may hold, so the page has to state the limit less
  // one. The numbers come from the constants, and changing one of them makes the outdated page
  // fail.
  const std::string prefix = "at most " + std::to_string(config::kPrefixLimit - 1) + " bytes with its final slash";
  const std::string bulletin = "at most " + std::to_string(config::kBulletinNameLimit);
  for (const std::string page : {"yestral", "yestral-setup"}) {
    const std::string text = PageText(page);
    EXPECT_NE(text.find(prefix), std::string::npos) << page;
    EXPECT_NE(text.find(bulletin), std::string::npos) << page;
  }
  for (const std::string page : {"yestral", "yestral-check", "yestral-import", "yestral-export", "yestral-setup"}) {
    // The opposite check: the bare constant must not be given as the prefix's length, an easy slip
    // that would promise one byte too many.
    EXPECT_EQ(PageText(page).find("at most " + std::to_string(config::kPrefixLimit) + " bytes"), std::string::npos)
        << page << " gives the prefix the bytes the run reads, not those it may hold";
  }
  TempDir dir;
  // The help is wrapped, and the place of a break depends on the text around it, so the phrases
  // are looked for after the lines are joined.
  const std::string setup_help = Unwrapped(RunTool(dir, YESTRAL_SETUP_PROGRAM, {"--help"}).output);
  EXPECT_NE(setup_help.find("at most " + std::to_string(config::kPrefixLimit - 1) + " bytes with its final /"),
            std::string::npos);
  EXPECT_NE(setup_help.find(bulletin + " bytes"), std::string::npos);

  const std::string import = PageText("yestral-import");
  const std::string import_help = Unwrapped(RunTool(dir, YESTRAL_IMPORT_PROGRAM, {"--help"}).output);
  // Shifting right by 20 divides by 1,048,576 and turns bytes into MiB. The fraction is dropped,
  // so the page is right just as long as the limit is a whole number of MiB.
  EXPECT_NE(import.find("over " + std::to_string(import::kSourceSizeLimit >> 20) + " MiB is not read: it is too large to read"),
            std::string::npos);
  for (const std::string range : {"1 to 366", "0 to 18446744073709551615"}) {
    EXPECT_NE(import.find(range), std::string::npos) << range;
    EXPECT_NE(import_help.find(range), std::string::npos) << range;
  }
  TempDir sources;
  // One byte above the limit, the smallest size that has to be refused. The content does not
  // matter: the whole of standard error is the message about the size, with no word about the
  // format.
  sources.Write("big", std::string(import::kSourceSizeLimit + 1, 'x'));
  EXPECT_EQ(RunTool(sources, YESTRAL_IMPORT_PROGRAM, {"fortune", "--into", ".", "big"}).errors,
            "yestral-import: big: too large to read\n");
  // As for the import, but with a shift by 30 for GiB. No file of that size is tried here; just
  // the page is compared with the constant.
  EXPECT_NE(PageText("yestral-check").find("up to " + std::to_string(daydata::kDataFileSizeLimit >> 30) + " GiB"),
            std::string::npos);
}

TEST(ManPageTest, EveryEncodingNameIsListedWhereEncodingIsTaken) {
  for (const std::string page : {"yestral-check", "yestral-import", "yestral-export"}) {
    const std::string text = PageText(page);
    // The names come from the table that the code itself offers, so a spelling added there has to
    // be added to all three pages as well.
    for (const std::vector<std::string>& spellings : daydata::EncodingNames()) {
      for (const std::string& name : spellings) {
        // The spaces on both sides keep a name from being found inside a longer word. A comma
        // behind it does no harm as long as the page sets it as an argument of its own, since
        // PageText keeps the space between them.
        EXPECT_NE(text.find(" " + name + " "), std::string::npos) << page << " does not list " << name;
      }
    }
  }
}

// --- The helpers themselves ---------------------------------------------------------------------

TEST(CommandLineHelpersTest, WholeNumbersAreDigitsWithinTheirRange) {
  EXPECT_EQ(cli::WholeNumber("0", 0, 9), 0U);
  EXPECT_EQ(cli::WholeNumber("18446744073709551615", 0, UINT64_MAX), UINT64_MAX);
  // Signs, spaces and a prefix like 0x are things that the C library's number functions can
  // accept, so they are tried one by one. 18446744073709551616 is 2^64, which would wrap round to
  // 0 and so fall inside the range 0 to 9; 10 is a proper number just above it.
  for (const std::string_view refused : {"", "-1", "+1", " 1", "1 ", "0x1", "1e3", "18446744073709551616", "10"}) {
    EXPECT_EQ(cli::WholeNumber(refused, 0, 9), std::nullopt) << refused;
  }
  // The lower end of the range is checked too: 0 is accepted above, where the range begins at 0,
  // and refused where it begins at 1.
  EXPECT_EQ(cli::WholeNumber("0", 1, 9), std::nullopt);
}

TEST(CommandLineHelpersTest, PrintableEscapesControlBytesAlone) {
  // Printable keeps well-formed UTF-8 and does not double a backslash, so its result is for
  // reading and cannot be turned back without doubt: a name with the four characters \x1B in it
  // looks the same as an escaped one.
  EXPECT_EQ(cli::Printable("C:\\DATA\\ caf\xc3\xa9 \x1b[1m\x7f\t\n"), "C:\\DATA\\ caf\xc3\xa9 \\x1B[1m\\x7F\\x09\\x0A");
  // The second argument lists control characters that may pass. It serves texts of more than one
  // line, whose newlines have to stay while the escape character is still shown as \x1B.
  EXPECT_EQ(cli::Printable("a\nb\x1b", "\n"), "a\nb\\x1B");
}

// --- The README ------------------------------------------------------------------------------

// The README stays a first screen and a short tour: at most 2,000 words, as
// wc counts them, with the picture of a bulletin, and every page it links to
// in the repository.
TEST(ReadmeTest, IsShortShowsABulletinAndLinksToPagesThatExist) {
  // The man pages lie directly below the repository's root, so their parent is the root. The
  // defined path must not end in a slash, as parent_path would then give the directory of the
  // pages itself.
  const std::filesystem::path root = std::filesystem::path(YESTRAL_MAN_PAGES).parent_path();
  const std::string readme = ReadWholeFile(root / "README.md");
  std::istringstream words(readme);
  std::size_t count = 0;
  for (std::string word; words >> word;) ++count;
  EXPECT_LE(count, 2000U);
  const std::string picture = "](docs/bulletin.svg)";  // an image: "![words](docs/bulletin.svg)"
  EXPECT_NE(readme.find(picture), std::string::npos);
  // Both are positions in the text, and the first second-level heading ends the first screen. A
  // missing picture would be npos and fail here as well.
  EXPECT_LT(readme.find(picture), readme.find("\n## ")) << "the picture is on the first screen";
  for (const std::string command : {"make run", "make test"}) {
    // This covers presence and place at once: a command that is not found gives npos, the largest
    // value, which is not less than any position.
    EXPECT_LT(readme.find(command), readme.find("\n## ")) << command;
  }
  // The path with one's own data, and an install line that does not go
  // stale with the version.
  for (const std::string command : {"yestral-setup --ahead", "yestral-import vcard", "yestral-import icalendar",
                                    "yestral-import fortune", "yestral-check", ". ~/.profile",
                                    "apt install ./build/package/yestral_*_amd64.deb"}) {
    EXPECT_NE(readme.find(command), std::string::npos) << command;
  }
  // The install line has "*" where the version would stand. A digit straight after "yestral_"
  // means that somebody wrote a version in.
  EXPECT_FALSE(std::regex_search(readme, std::regex("yestral_[0-9]"))) << "a version in a package's name";
  for (std::size_t at = readme.find("]("); at != std::string::npos; at = readme.find("](", at + 2)) {
    // The target ends at the closing bracket or at "#", whichever comes first, so
    // "](docs/page.md#part)" is checked as docs/page.md. A link within the README leaves an empty
    // target, and joined to the root that is the root itself, which exists.
    const std::size_t end = readme.find_first_of(")#", at + 2);
    const std::string target = readme.substr(at + 2, end - at - 2);
    // Web links are left out, so the test needs no network and does not fail when a site is down.
    if (target.starts_with("http")) continue;
    EXPECT_TRUE(std::filesystem::exists(root / target)) << target;
  }
}

}  // namespace
}  // namespace yestral
