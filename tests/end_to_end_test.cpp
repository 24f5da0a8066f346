// The built program, run in a temporary directory at a chosen moment through
// the clock preload: the bulletin's bytes, standard output and exit status.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bulletin/bulletin.h"
#include "expected_bulletin.h"
#include "test_support.h"

namespace yestral {
namespace {

using testing::DosLineEnds;
using testing::ExpectedBulletin;
using testing::NoonUtc;
using testing::ProcessOutcome;
using testing::ReadWholeFile;
using testing::RunProcess;
using testing::AtMoment;
using testing::TempDir;

std::string Message(std::string_view words) { return DosLineEnds("\n\n ***** " + std::string(words) + " ! **** \n"); }

// Noon UTC on the given date of 2026 (a year whose February has 28 days) or
// of another year.
std::time_t Noon(int month, int day, int year = 2026) { return NoonUtc(year, month, day); }

class EndToEndTest : public ::testing::Test {
 protected:
  // Runs the program at `moment` with the given PATH and TZ; `arguments` are
  // passed on.
  ProcessOutcome Run(std::time_t moment, const std::string& path = "", const std::string& tz = "UTC",
                     const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> words = {YESTRAL_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunProcess(dir_.path(), AtMoment(moment, words), {"PATH=" + path, "TZ=" + tz});
  }
  // The run and its preview (yestral-check --date) at `moment`, each given
  // at most 20 seconds, for inputs that could make a careless run wait.
  std::pair<ProcessOutcome, ProcessOutcome> RunAndPreviewWithinTimeout(std::time_t moment,
                                                                        const std::string& date) {
    const std::vector<std::string> environment = {"PATH=", "TZ=UTC"};
    const auto within = [](std::vector<std::string> words) {
      words.insert(words.begin(), {"/usr/bin/timeout", "20"});
      return words;
    };
    return {RunProcess(dir_.path(), within(AtMoment(moment, {YESTRAL_PROGRAM})), environment),
            RunProcess(dir_.path(), within({YESTRAL_CHECK_PROGRAM, "--date", date}), environment)};
  }
  std::string Bulletin(const char* name = "today.txt") const { return ReadWholeFile(dir_.path() / name); }
  [[nodiscard]] bool BulletinExists(const char* name = "today.txt") const {
    return std::filesystem::exists(dir_.path() / name);
  }

  TempDir dir_;
};

TEST_F(EndToEndTest, FullBulletinOnSeventhOfJune) {
  dir_.Write("yestral.cfg", "data/\r\ntoday.txt\r\n");
  dir_.Write("data/yest.jun",
             "S07 1494: a treaty divides the world.\r\n"
             "B07 Someone born in June\r\n"
             "S17 Another day\r\n"
             "S07\tTabbed event\r\n"
             "z\r\n"
             "S07 after the end word\r\n");
  dir_.Write("data/wit.wit", "W0606 not today\nW0607 Witty remark.\nW0607 Second one.\nW06071 longer key\nz\n");
  const ProcessOutcome outcome = Run(Noon(6, 7));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "") << "a pipe receives no screen clear";
  EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" 1494: a treaty divides the world.", "\tTabbed event"},
                                          .births = {" Someone born in June"},
                                          .witticisms = {{" Witty remark.", " Second one."}}},
                                         7));
}

TEST_F(EndToEndTest, EveryDayOfALeapYearGetsItsKeysAndReminder) {
  // One record of each kind for every date; each date must find exactly its own.
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  const int days_in_month[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string witticisms;
  for (int month = 1; month <= 12; ++month) {
    std::string day_file;
    for (int day = 1; day <= days_in_month[month - 1]; ++day) {
      char line[64];
      std::snprintf(line, sizeof line, "S%02d e%d.%d\nB%02d b%d.%d\n", day, month, day, day, month, day);
      day_file += line;
      std::snprintf(line, sizeof line, "W%02d%02d w%d.%d\n", month, day, month, day);
      witticisms += line;
    }
    dir_.Write(std::string("yest.") + names[month - 1], day_file + "z\n");
  }
  dir_.Write("wit.wit", witticisms + "z\n");
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= days_in_month[month - 1]; ++day) {
      const std::string tag = std::to_string(month) + "." + std::to_string(day);
      const ProcessOutcome outcome = Run(Noon(month, day, 2028));
      ASSERT_EQ(outcome.status, 0) << tag << ": " << outcome.output << outcome.errors;
      ASSERT_EQ(Bulletin(),
                ExpectedBulletin({.events = {" e" + tag}, .births = {" b" + tag}, .witticisms = {{" w" + tag}}}, day))
          << tag;
    }
  }
}

TEST_F(EndToEndTest, DateFollowsTheLocalTimeZone) {
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  dir_.Write("yest.jun", "S30 last of June\nz\n");
  dir_.Write("yest.jul", "S01 first of July\nz\n");
  dir_.Write("wit.wit", "z\n");
  const std::time_t late_evening_utc = Noon(6, 30) + 11 * 3600;  // 23:00 UTC on 30 June
  ASSERT_EQ(Run(late_evening_utc, "", "UTC").status, 0);
  EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" last of June"}}, 30));
  ASSERT_EQ(Run(late_evening_utc, "", "EAST-3").status, 0);  // three hours ahead: 1 July
  EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" first of July"}}, 1));
}

TEST_F(EndToEndTest, ArgumentsChangeNothing) {
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  dir_.Write("yest.mar", "S15 Ides\nz\n");
  dir_.Write("wit.wit", "W0315 Beware.\nz\n");
  ASSERT_EQ(Run(Noon(3, 15)).status, 0);
  const std::string plain = Bulletin();
  const ProcessOutcome with_arguments = Run(Noon(3, 15), "", "UTC", {"--help", "-x", "other.cfg"});
  EXPECT_EQ(with_arguments.status, 0);
  EXPECT_EQ(with_arguments.output, "");
  EXPECT_EQ(Bulletin(), plain);
}

TEST_F(EndToEndTest, ConfigurationFoundAlongPath) {
  dir_.Write("etc/yestral.cfg", "data/\nout/bulletin.txt\n");
  dir_.Write("data/YEST.JAN", "S01 New year\nz\n");
  dir_.Write("data/WIT.WIT", "W0101 Fresh start.\nz\n");
  std::filesystem::create_directory(dir_.path() / "out");
  const ProcessOutcome outcome = Run(Noon(1, 1), "/nonexistent::" + (dir_.path() / "etc").string());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(Bulletin("out/bulletin.txt"),
            ExpectedBulletin({.events = {" New year"}, .witticisms = {{" Fresh start."}}}, 1));
}

TEST_F(EndToEndTest, DirectoryNamedLikeTheConfigurationIsAFailedFind) {
  std::filesystem::create_directory(dir_.path() / "yestral.cfg");
  dir_.Write("etc/yestral.cfg", "\ntoday.txt\n");
  const ProcessOutcome outcome = Run(Noon(1, 1), (dir_.path() / "etc").string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, Message("Yestral.cfg Does Not Exist"));
  EXPECT_FALSE(BulletinExists());
}

TEST_F(EndToEndTest, FailuresHaveTheirMessagesAndKeepWhatWasWritten) {
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  dir_.Write("today.txt", "old bulletin");
  // No day file for April: the old bulletin stays.
  ProcessOutcome outcome = Run(Noon(4, 26));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, Message("Yest.??? Does Not Exist"));
  EXPECT_EQ(Bulletin(), "old bulletin");
  // A directory in place of the day file cannot be opened either.
  std::filesystem::create_directory(dir_.path() / "yest.apr");
  outcome = Run(Noon(4, 26));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, Message("Yest.??? Does Not Exist"));
  EXPECT_EQ(Bulletin(), "old bulletin");
  std::filesystem::remove(dir_.path() / "yest.apr");
  // A day file but no witticism file: events and birthdays stay, nothing after.
  dir_.Write("yest.apr", "S27 Event\nB27 Birth\n");  // no end word either
  outcome = Run(Noon(4, 27));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, Message("Wit.Wit Not Exist"));
  EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" Event"}, .births = {" Birth"}, .witticisms = std::nullopt}, 27));
}

TEST_F(EndToEndTest, BulletinThatCannotBeWrittenIsReported) {
  dir_.Write("yest.may", "S05 x\nz\n");
  dir_.Write("wit.wit", "z\n");
  dir_.Write("locked.txt", "keep");
  ASSERT_EQ(::chmod((dir_.path() / "locked.txt").c_str(), 0444), 0);
  for (const char* outfile : {"", "nodir/today.txt", "locked.txt", "/dev/full"}) {
    dir_.Write("yestral.cfg", std::string("\n") + outfile + "\n");
    const ProcessOutcome outcome = Run(Noon(5, 5));
    EXPECT_EQ(outcome.status, 1) << outfile;
    EXPECT_EQ(outcome.output, Message("Bulletin File Not Written")) << outfile;
  }
  EXPECT_EQ(Bulletin("locked.txt"), "keep");
}

TEST_F(EndToEndTest, BadBytesNeverBreakTheRun) {
  // A prefix "x" NUL: no name with a NUL byte in it can be opened, so the
  // day file is missing even though a file named "x" exists.
  dir_.Write("yestral.cfg", std::string("x\0\n", 3) + "today.txt\n");
  dir_.Write("x", "S08 not a day file\nz\n");
  std::string junk;
  for (unsigned i = 0; i < 1U << 20; ++i) junk += static_cast<char>((i * 2654435761U) >> 13);
  const ProcessOutcome outcome = Run(Noon(8, 8));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, Message("Yest.??? Does Not Exist"));

  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  dir_.Write("yest.aug", junk);
  dir_.Write("wit.wit", std::string(1 << 20, 'W'));  // one megabyte word, no line feed, no end word
  const ProcessOutcome junk_outcome = Run(Noon(8, 8));
  EXPECT_EQ(junk_outcome.status, 0);
  EXPECT_EQ(junk_outcome.output, "");
  const std::string bulletin = Bulletin();
  EXPECT_TRUE(bulletin.starts_with(DosLineEnds(std::string(bulletin::kEventsHeading))));
  EXPECT_TRUE(bulletin.ends_with(DosLineEnds(std::string(bulletin::kWitticismHeading))));
}

// A day file of several MiB is read ahead in a second thread while the run
// searches; the run still finds every record of the day, in order, and the
// birthdays after the events, CR LF lines or LF lines alike.
TEST_F(EndToEndTest, LargeDayFileGivesEveryRecordInItsOrder) {
  for (const std::string_view line_end : {"\r\n", "\n"}) {
    SCOPED_TRACE(line_end == "\n" ? "LF lines" : "CR LF lines");
    std::string day_file;
    testing::BulletinSections expected;
    for (int line = 0; day_file.size() < std::size_t{6} << 20; ++line) {
      const std::string number = std::to_string(line);
      if (line % 9000 == 17) {
        day_file += "S07 Event " + number;
        expected.events.push_back(" Event " + number);
      } else if (line % 7000 == 5) {
        day_file += "B07 Birth " + number;
        expected.births.push_back(" Birth " + number);
      } else {
        day_file += "S" + std::to_string(10 + line % 19) + " Another day's event " + number;
      }
      day_file += line_end;
    }
    day_file += "z";
    day_file += line_end;
    dir_.Write("yestral.cfg", "\ntoday.txt\n");
    dir_.Write("yest.jun", day_file);
    dir_.Write("wit.wit", "W0607 Quip\nz\n");
    expected.witticisms = {{" Quip"}};
    const ProcessOutcome outcome = Run(Noon(6, 7));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(Bulletin(), ExpectedBulletin(expected, 7));
  }
}

// --- The bulletin never takes the place of an input ------------------------------

TEST_F(EndToEndTest, BulletinNamingAnInputLeavesEveryFileAsItWas) {
  dir_.Write("data/yest.jun", "S07 June event\nz\n");
  dir_.Write("data/yest.dec", "S07 December event\nz\n");
  dir_.Write("data/WIT.WIT", "W0607 Quip\nz\n");  // found for wit.wit by its letter case
  std::filesystem::create_symlink("data/yest.jun", dir_.path() / "link.txt");
  std::filesystem::create_symlink("data", dir_.path() / "dlink");
  std::filesystem::create_hard_link(dir_.path() / "data/yest.dec", dir_.path() / "hard.txt");
  // Dangling, but what it would create would be found for wit.wit in place
  // of WIT.WIT.
  std::filesystem::create_symlink("data/wit.wit", dir_.path() / "case-link.txt");
  const char* const spellings[] = {
      "data/yest.jun",          // today's day file
      "./data/yest.jun",        // the same through "./"
      "data/../data/yest.jun",  // and through ".."
      "dlink/yest.jun",         // through a linked directory
      "link.txt",               // a symbolic link to it
      "data/YEST.JUN",          // another letter case of it
      "data/yest.dec",          // another month's day file
      "hard.txt",               // a hard link to that one
      "data/wit.wit",           // the witticism file, found by its letter case
      "data/WIT.WIT",           // and by its name on disk
      "case-link.txt",          // a link to the name that finds it
      "yestral.cfg",            // the configuration itself
      "./YESTRAL.CFG",          // in another letter case
  };
  for (const char* outfile : spellings) {
    dir_.Write("yestral.cfg", std::string("data/\n") + outfile + "\n");
    const auto before = testing::Snapshot(dir_.path());
    const ProcessOutcome outcome = Run(Noon(6, 7));
    EXPECT_EQ(outcome.status, 1) << outfile;
    EXPECT_EQ(outcome.output, Message("Bulletin File Not Written")) << outfile;
    EXPECT_EQ(testing::Snapshot(dir_.path()), before) << outfile;
  }
}

// A bulletin may not carry the name of an input even while that input is
// not there: it would be created, and read back as that input by every
// later run. The run, its preview and the configuration check agree on
// each name, and nothing is created or changed.
TEST_F(EndToEndTest, BulletinTakingTheNameOfAnInputThatIsNotThereIsRefusedByEveryProgram) {
  dir_.Write("data/yest.jun", "S07 June event\nz\n");
  std::filesystem::create_directory(dir_.path() / "sub");
  std::filesystem::create_symlink("data", dir_.path() / "dlink");
  std::filesystem::create_hard_link(dir_.path() / "data/yest.jun", dir_.path() / "hard.txt");
  ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
  const struct {
    const char* outfile;
    const char* link_to = nullptr;  // the bulletin is first made a link to this
    bool witticisms = true;         // whether data/wit.wit is there
  } cases[] = {
      {.outfile = "data/wit.wit", .witticisms = false},
      {.outfile = "data/WIT.WIT", .witticisms = false},
      {.outfile = "data/wit.wit"},
      {.outfile = "data/yest.jul"},                     // another month's day file, not there
      {.outfile = "data/Yest.Dec"},                     // in another letter case
      {.outfile = "./data/yest.jul"},                   // through "./"
      {.outfile = "data/../data/yest.jul"},             // through ".."
      {.outfile = "dlink/yest.aug"},                    // through a link to the directory
      {.outfile = "out.txt", .link_to = "data/wit.wit", .witticisms = false},  // a dangling link to one
      {.outfile = "out.txt", .link_to = "dlink/YEST.SEP"},
      {.outfile = "./data/yest.jun"},                   // today's day file
      {.outfile = "hard.txt"},                          // a hard link to it
      {.outfile = "yestral.cfg"},                       // the configuration itself
      {.outfile = "YESTRAL.CFG"},
      {.outfile = "sub/Yestral.Cfg"},                   // a configuration for runs started in sub/
      {.outfile = "fifo"},
      {.outfile = "sub"},                               // a directory
      {.outfile = ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("bulletin \"") + c.outfile + "\"" + (c.link_to ? std::string(" -> ") + c.link_to : ""));
    dir_.Write("yestral.cfg", std::string("data/\n") + c.outfile + "\n");
    if (c.witticisms) dir_.Write("data/wit.wit", "W0607 Quip\nz\n");
    if (c.link_to != nullptr) std::filesystem::create_symlink(c.link_to, dir_.path() / c.outfile);
    const auto before = testing::Snapshot(dir_.path());
    const auto [run, preview] = RunAndPreviewWithinTimeout(Noon(6, 7), "06-07");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, Message("Bulletin File Not Written"));
    EXPECT_EQ(preview.status, 1) << "the preview ends as the run does";
    EXPECT_EQ(preview.output, "");
    EXPECT_EQ(preview.errors, Message("Bulletin File Not Written"));
    const ProcessOutcome check =
        RunProcess(dir_.path(), {"/usr/bin/timeout", "20", YESTRAL_CHECK_PROGRAM}, {"PATH=", "TZ=UTC"});
    EXPECT_NE(check.status, 0);
    const std::string finding =
        std::string(*c.outfile == '\0' ? "yestral.cfg:2:1: warning: no bulletin name"
                                       : std::string("yestral.cfg:2:1: warning: the bulletin \"") + c.outfile + "\" is refused: ");
    EXPECT_NE(check.output.find(finding), std::string::npos) << check.output;
    const ProcessOutcome year =
        RunProcess(dir_.path(), {"/usr/bin/timeout", "20", YESTRAL_CHECK_PROGRAM, "--year"}, {"PATH=", "TZ=UTC"});
    EXPECT_NE(year.status, 0);
    EXPECT_TRUE(year.output.starts_with(finding)) << "the year is shown below why no bulletin is written";
    EXPECT_EQ(testing::Snapshot(dir_.path()), before) << "every file as it was";
    if (c.link_to != nullptr) std::filesystem::remove(dir_.path() / c.outfile);
    std::filesystem::remove(dir_.path() / "data/wit.wit");
  }
  // The same configuration with an own bulletin name writes it.
  dir_.Write("yestral.cfg", "data/\ntoday.txt\n");
  dir_.Write("data/wit.wit", "W0607 Quip\nz\n");
  const auto [run, preview] = RunAndPreviewWithinTimeout(Noon(6, 7), "06-07");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(preview.status, 0);
  EXPECT_EQ(preview.output, Bulletin());
}

TEST_F(EndToEndTest, BulletinNamingTheConfigurationFoundAlongPathIsRefused) {
  dir_.Write("etc/yestral.cfg", "\netc/yestral.cfg\n");
  dir_.Write("yest.jun", "z\n");
  dir_.Write("wit.wit", "z\n");
  const auto before = testing::Snapshot(dir_.path());
  const ProcessOutcome outcome = Run(Noon(6, 7), (dir_.path() / "etc").string());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, Message("Bulletin File Not Written"));
  EXPECT_EQ(testing::Snapshot(dir_.path()), before);
}

// --- A configuration in the current directory must be the user's own -------------

TEST_F(EndToEndTest, ConfigurationOfAnotherUserIsPassedOverForTheOwnAlongPath) {
  constexpr uid_t kOtherUser = 4242;
  // The planted configuration would empty victim.txt and fill it with the
  // texts of planted/.
  dir_.Write("yestral.cfg", "planted/\nvictim.txt\n");
  dir_.Write("planted/yest.jun", "S07 planted text\nz\n");
  dir_.Write("planted/wit.wit", "z\n");
  dir_.Write("victim.txt", "the user's own file");
  dir_.Write("etc/yestral.cfg", "data/\ntoday.txt\n");
  dir_.Write("data/yest.jun", "S07 Own event\nz\n");
  dir_.Write("data/wit.wit", "z\n");
  if (::chown((dir_.path() / "yestral.cfg").c_str(), kOtherUser, kOtherUser) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  const std::string own = (dir_.path() / "etc").string();
  // An empty or "." entry of PATH reaches the passed-over file again, and
  // must not take it either.
  for (const std::string& path : {own, ":" + own, ".:" + own, dir_.path().string() + ":" + own}) {
    SCOPED_TRACE("PATH=" + path);
    const ProcessOutcome outcome = Run(Noon(6, 7), path);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, DosLineEnds("yestral: passing over yestral.cfg in the current directory: it belongs to "
                                          "user 4242, neither to you nor to root\n"));
    EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" Own event"}}, 7));
    EXPECT_EQ(Bulletin("victim.txt"), "the user's own file");
  }
}

// Two user and group ids that no account has, or nothing when there are none.
std::optional<std::pair<uid_t, uid_t>> UnusedIds() {
  std::vector<uid_t> found;
  for (uid_t id = 42420; id < 43420 && found.size() < 2; ++id) {
    if (::getpwuid(id) == nullptr && ::getgrgid(id) == nullptr) found.push_back(id);
  }
  if (found.size() < 2) return std::nullopt;
  return std::pair{found[0], found[1]};
}

// Becomes `id` (user and group, no other groups) in a child process; false
// when the system refuses.
bool BecomeUser(uid_t id) {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(id, id, id) == 0 && ::setresuid(id, id, id) == 0;
}

// In a shared sticky directory, another user keeps creating, renaming and
// removing yestral.cfg (files, links, another letter case) as fast as it
// can, while the user runs yestral there: the owner rule is applied to the
// file that is read, so no run may ever obey the planted configuration.
TEST_F(EndToEndTest, OwnerRuleCannotBeRacedInASharedDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as two other users";
  const std::optional<std::pair<uid_t, uid_t>> ids = UnusedIds();
  if (!ids) GTEST_SKIP() << "no two unused user ids";
  const auto [user, other] = *ids;
  constexpr int kRunsForEachPath = 200;
  // The user's own configuration, and a planted one that would create
  // victim.txt in the shared directory.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  const std::filesystem::path shared = dir_.path() / "shared";
  const std::filesystem::path own = dir_.path() / "own";
  for (const char* month : {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}) {
    dir_.Write(std::string("own/yest.") + month, "z\n");
    dir_.Write(std::string("shared/planted/yest.") + month, "z\n");
  }
  dir_.Write("own/wit.wit", "z\n");
  dir_.Write("shared/planted/wit.wit", "z\n");
  dir_.Write("own/yestral.cfg", "../own/\n../own/today.txt\n");
  const std::string planted_text = "planted/\nvictim.txt\n";
  dir_.Write("shared/planted.cfg", planted_text);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    const bool owns = entry.path().string().starts_with(own.string());
    const uid_t owner = owns ? user : other;
    ASSERT_EQ(::lchown(entry.path().c_str(), owner, owner), 0) << entry.path();
  }
  ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);

  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    if (!BecomeUser(other) || ::chdir(shared.c_str()) != 0) ::_exit(1);
    const char* const names[] = {"yestral.cfg", "YESTRAL.CFG"};
    for (unsigned round = 0;; ++round) {
      const char* const name = names[(round / 8) % 2];
      switch (round % 4) {
        case 0: {  // a complete file renamed into place
          const int file = ::open("next.cfg", O_WRONLY | O_CREAT | O_TRUNC, 0644);
          if (file >= 0) {
            (void)!::write(file, planted_text.data(), planted_text.size());
            ::close(file);
          }
          (void)::rename("next.cfg", name);
          break;
        }
        case 1:
          (void)::unlink(name);
          (void)::symlink("planted.cfg", name);
          break;
        case 2: {  // written in place
          (void)::unlink(name);
          const int file = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
          if (file >= 0) {
            (void)!::write(file, planted_text.data(), planted_text.size());
            ::close(file);
          }
          break;
        }
        default:
          (void)::unlink(name);
          break;
      }
    }
  }

  const std::string user_id = std::to_string(user);
  const std::vector<std::string> as_user = {"/usr/bin/setpriv", "--reuid=" + user_id, "--regid=" + user_id,
                                            "--clear-groups", YESTRAL_PROGRAM};
  int obeyed = 0;
  int passed_over = 0;
  int runs = 0;
  for (const std::string& path : {own.string(), ".:" + own.string()}) {
    for (int run = 0; run < kRunsForEachPath; ++run, ++runs) {
      const ProcessOutcome outcome = RunProcess(shared, as_user, {"PATH=" + path, "TZ=UTC"});
      if (outcome.errors.find("passing over") != std::string::npos) ++passed_over;
      if (std::filesystem::exists(shared / "victim.txt")) {
        ++obeyed;
        std::filesystem::remove(shared / "victim.txt");
      }
    }
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_EQ(obeyed, 0) << "of " << runs << " runs, " << passed_over << " of which passed a planted file over";
  RecordProperty("runs_passing_over", passed_over);
}

TEST_F(EndToEndTest, OwnConfigurationInTheCurrentDirectoryIsTaken) {
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  dir_.Write("yest.jun", "S07 Here\nz\n");
  dir_.Write("wit.wit", "z\n");
  dir_.Write("etc/yestral.cfg", "nodata/\ntoday.txt\n");
  const ProcessOutcome outcome = Run(Noon(6, 7), (dir_.path() / "etc").string());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" Here"}}, 7));
}

// --- Read errors -----------------------------------------------------------------

// Reading /proc/self/mem at its start fails with EIO, as a failing disk would.
TEST_F(EndToEndTest, ReadErrorEndsTheRunWithThatFilesMessage) {
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  dir_.Write("yest.jun", "S07 Event\nB07 Birth\nz\n");
  dir_.Write("wit.wit", "W0607 Quip\nz\n");
  std::filesystem::create_symlink("/proc/self/mem", dir_.path() / "mem");
  const struct {
    const char* file;
    const char* message;
    std::string bulletin;
  } cases[] = {
      {"yest.jun", "Yest.??? Does Not Exist", DosLineEnds(std::string(bulletin::kEventsHeading))},
      {"wit.wit", "Wit.Wit Not Exist",
       ExpectedBulletin({.events = {" Event"}, .births = {" Birth"}, .witticisms = std::nullopt}, 7) +
           DosLineEnds(std::string(bulletin::kWitticismHeading))},
  };
  for (const auto& c : cases) {
    const std::filesystem::path file = dir_.path() / c.file;
    const std::string saved = ReadWholeFile(file);
    std::filesystem::remove(file);
    std::filesystem::create_symlink("/proc/self/mem", file);
    const ProcessOutcome outcome = Run(Noon(6, 7));
    EXPECT_EQ(outcome.status, 1) << c.file;
    EXPECT_EQ(outcome.output, Message(c.message)) << c.file;
    EXPECT_EQ(Bulletin(), c.bulletin) << c.file;
    std::filesystem::remove(file);
    dir_.Write(c.file, saved);
  }
}

// --- How the bulletin is opened ------------------------------------------------------

TEST_F(EndToEndTest, DanglingLinkAsTheBulletinCreatesItsTarget) {
  dir_.Write("yestral.cfg", "\nlink.txt\n");
  dir_.Write("yest.jun", "S07 Event\nz\n");
  dir_.Write("wit.wit", "z\n");
  std::filesystem::create_symlink("target.txt", dir_.path() / "link.txt");
  const ProcessOutcome outcome = Run(Noon(6, 7));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(Bulletin("target.txt"), ExpectedBulletin({.events = {" Event"}}, 7));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "link.txt"));
}

// A run stopped while it writes (here by the file size limit, as a killed or
// crashed run would be) over a longer old bulletin leaves a beginning of the
// new bulletin: the old one was emptied at the open, so none of its bytes
// follows the new ones.
TEST_F(EndToEndTest, RunStoppedWhileWritingLeavesABeginningOfTheNewBulletin) {
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  std::string day_file;
  std::vector<std::string> events;
  for (int i = 0; i < 300; ++i) {
    events.push_back(" Event number " + std::to_string(i));
    day_file += "S07" + events.back() + "\n";
  }
  dir_.Write("yest.jun", day_file + "z\n");
  dir_.Write("wit.wit", "z\n");
  const std::string complete = ExpectedBulletin({.events = events}, 7);
  constexpr std::size_t kLimit = 1000;
  ASSERT_GT(complete.size(), 2 * kLimit);
  dir_.Write("today.txt", std::string(3 * complete.size(), 'o'));
  std::vector<std::string> words = AtMoment(Noon(6, 7), {YESTRAL_PROGRAM});
  words.insert(words.begin(), {"/usr/bin/prlimit", "--fsize=" + std::to_string(kLimit), "--"});
  const ProcessOutcome stopped = RunProcess(dir_.path(), words, {"PATH=", "TZ=UTC"});
  EXPECT_NE(stopped.status, 0);
  const std::string left = Bulletin();
  EXPECT_LE(left.size(), kLimit);
  EXPECT_TRUE(std::string_view(complete).starts_with(left))
      << left.size() << " bytes left, ending in " << left.substr(left.size() - std::min<std::size_t>(left.size(), 40));
  // The next run, undisturbed, writes the whole bulletin.
  EXPECT_EQ(Run(Noon(6, 7)).status, 0);
  EXPECT_EQ(Bulletin(), complete);
}

TEST_F(EndToEndTest, FifoOrSocketAsTheBulletinIsRefusedWithoutWaiting) {
  dir_.Write("yest.jun", "S07 Event\nz\n");
  dir_.Write("wit.wit", "z\n");
  ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0666), 0);
  // A reader that stays open: the open succeeds, and the FIFO is still no
  // bulletin (writing into it could block the run for good).
  ASSERT_EQ(::mkfifo((dir_.path() / "read-fifo").c_str(), 0666), 0);
  const int reader = ::open((dir_.path() / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_name = (dir_.path() / "socket").string();
  ASSERT_LT(socket_name.size(), sizeof address.sun_path);
  socket_name.copy(address.sun_path, socket_name.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // /dev/stdout is the pipe the test reads the program's output from.
  for (const char* outfile : {"fifo", "read-fifo", "socket", "/dev/stdout"}) {
    dir_.Write("yestral.cfg", std::string("\n") + outfile + "\n");
    const ProcessOutcome outcome = Run(Noon(6, 7));
    EXPECT_EQ(outcome.status, 1) << outfile;
    EXPECT_EQ(outcome.output, Message("Bulletin File Not Written")) << outfile;
  }
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
  ::close(reader);
  ::close(listener);
}

TEST_F(EndToEndTest, CharacterDevicesAreWrittenAsTheyAre) {
  dir_.Write("yest.jun", "S07 Event\nz\n");
  dir_.Write("wit.wit", "z\n");
  dir_.Write("yestral.cfg", "\n/dev/null\n");
  EXPECT_EQ(Run(Noon(6, 7)).status, 0);
  // /dev/stdout on a terminal: the screen is cleared once, at the start, then
  // the bulletin follows on it.
  dir_.Write("yestral.cfg", "\n/dev/stdout\n");
  const ProcessOutcome on_terminal = testing::RunProcessOnTerminal(
      dir_.path(), AtMoment(Noon(6, 7), {YESTRAL_PROGRAM}), {"PATH=", "TZ=UTC"});
  EXPECT_EQ(on_terminal.status, 0);
  const std::string clear = "\x1b[2J\x1b[H";
  EXPECT_EQ(on_terminal.output, clear + ExpectedBulletin({.events = {" Event"}}, 7));
  // /dev/stdout reaches the file standard output was sent to.
  const std::filesystem::path output = dir_.path() / "stdout.txt";
  dir_.Write("stdout.txt", "an older and much longer text that must not survive the run");
  const ProcessOutcome outcome = RunProcess(dir_.path(), AtMoment(Noon(6, 7), {YESTRAL_PROGRAM}),
                                            {"PATH=", "TZ=UTC"}, output);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadWholeFile(output), ExpectedBulletin({.events = {" Event"}}, 7));
}

// A kernel setting changed for one test and put back when the test ends,
// however it ends.
class ScopedKernelSetting {
 public:
  // Writes `value` to `setting`; where the setting is missing or cannot be
  // written, `why_not` tells why and nothing is changed.
  ScopedKernelSetting(std::filesystem::path setting, std::string_view value) : setting_(std::move(setting)) {
    try {
      old_value_ = ReadWholeFile(setting_);
    } catch (const std::exception&) {
      why_not_ = "no " + setting_.string() + " on this system";
      return;
    }
    if (!Write(value)) {
      why_not_ = "cannot write " + setting_.string() + " here (needs root and a writable /proc/sys)";
      return;
    }
    changed_ = true;
  }
  ~ScopedKernelSetting() {
    if (changed_) Write(old_value_);
  }
  ScopedKernelSetting(const ScopedKernelSetting&) = delete;
  ScopedKernelSetting& operator=(const ScopedKernelSetting&) = delete;

  [[nodiscard]] const std::string& why_not() const { return why_not_; }
  [[nodiscard]] const std::string& old_value() const { return old_value_; }

 private:
  bool Write(std::string_view value) const {
    std::ofstream out(setting_);
    out << value;
    out.flush();
    return static_cast<bool>(out);
  }

  std::filesystem::path setting_;
  std::string old_value_;
  std::string why_not_;
  bool changed_ = false;
};

// With fs.protected_regular, the kernel refuses an O_CREAT open of another
// user's file in a shared sticky directory; the bulletin's one open is such
// an open, so a file planted at the bulletin's name stays as it was.
TEST_F(EndToEndTest, ProtectedRegularKeepsAnotherUsersFileInASharedDirectory) {
  constexpr uid_t kOtherUser = 4242;
  dir_.Write("yest.jun", "S07 Event\nz\n");
  dir_.Write("wit.wit", "z\n");
  dir_.Write("yestral.cfg", "\nshared/today.txt\n");
  const std::filesystem::path planted = dir_.Write("shared/today.txt", "another user's file");
  ASSERT_EQ(::chmod((dir_.path() / "shared").c_str(), 01777), 0);
  if (::chown(planted.c_str(), kOtherUser, kOtherUser) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  const std::filesystem::path setting = "/proc/sys/fs/protected_regular";
  std::string old_value;
  {
    const ScopedKernelSetting protected_regular(setting, "1\n");
    if (!protected_regular.why_not().empty()) GTEST_SKIP() << protected_regular.why_not();
    old_value = protected_regular.old_value();
    const ProcessOutcome outcome = Run(Noon(6, 7));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, Message("Bulletin File Not Written"));
    EXPECT_EQ(ReadWholeFile(planted), "another user's file");
  }
  EXPECT_EQ(ReadWholeFile(setting), old_value);
}

// --- Inputs that are no regular files ----------------------------------------------

// A FIFO (with a writer or without), a device or a socket in place of an
// input is that input's open failure, in the run and in its preview alike;
// neither waits for it.
TEST_F(EndToEndTest, InputThatIsNoRegularFileIsThatFilesOpenFailure) {
  const std::string day_file = "S07 Event\nB07 Birth\nz\n";
  const std::string old_bulletin = "old bulletin";
  const std::string without_witticisms =
      ExpectedBulletin({.events = {" Event"}, .births = {" Birth"}, .witticisms = std::nullopt}, 7);
  enum class Kind { kFifo, kFifoWithWriter, kLinkToDevice, kSocket };
  const struct {
    const char* file;
    Kind kind;
    const char* message;
    const std::string* bulletin;  // what the bulletin holds afterwards
  } cases[] = {
      {"yestral.cfg", Kind::kFifo, "Yestral.cfg Does Not Exist", &old_bulletin},
      {"yestral.cfg", Kind::kFifoWithWriter, "Yestral.cfg Does Not Exist", &old_bulletin},
      {"yest.jun", Kind::kFifo, "Yest.??? Does Not Exist", &old_bulletin},
      {"yest.jun", Kind::kFifoWithWriter, "Yest.??? Does Not Exist", &old_bulletin},
      {"yest.jun", Kind::kLinkToDevice, "Yest.??? Does Not Exist", &old_bulletin},
      {"yest.jun", Kind::kSocket, "Yest.??? Does Not Exist", &old_bulletin},
      {"wit.wit", Kind::kFifo, "Wit.Wit Not Exist", &without_witticisms},
      {"wit.wit", Kind::kFifoWithWriter, "Wit.Wit Not Exist", &without_witticisms},
      {"wit.wit", Kind::kLinkToDevice, "Wit.Wit Not Exist", &without_witticisms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as kind " + std::to_string(static_cast<int>(c.kind)));
    dir_.Write("yestral.cfg", "\ntoday.txt\n");
    dir_.Write("yest.jun", day_file);
    dir_.Write("wit.wit", "W0607 Quip\nz\n");
    dir_.Write("today.txt", old_bulletin);
    const std::filesystem::path file = dir_.path() / c.file;
    std::filesystem::remove(file);
    int writer = -1;
    int listener = -1;
    switch (c.kind) {
      case Kind::kFifo:
      case Kind::kFifoWithWriter:
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        // Opened for reading and writing, it has a writer that never writes.
        if (c.kind == Kind::kFifoWithWriter) writer = ::open(file.c_str(), O_RDWR | O_NONBLOCK);
        break;
      case Kind::kLinkToDevice:
        std::filesystem::create_symlink("/dev/zero", file);
        break;
      case Kind::kSocket: {
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(file.string().size(), sizeof address.sun_path);
        file.string().copy(address.sun_path, file.string().size());
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        break;
      }
    }
    const auto [run, preview] = RunAndPreviewWithinTimeout(Noon(6, 7), "06-07");
    if (writer >= 0) ::close(writer);
    if (listener >= 0) ::close(listener);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, Message(c.message));
    EXPECT_EQ(Bulletin(), *c.bulletin);
    if (std::string_view(c.file) != "yestral.cfg") {
      EXPECT_EQ(preview.status, 1);
      EXPECT_EQ(preview.errors, Message(c.message));
    } else {
      EXPECT_EQ(preview.status, 2) << "no configuration to preview";
    }
    std::filesystem::remove(file);
  }
}

// --- Standard streams closed --------------------------------------------------------

// Started with standard input, output and error closed, the run must not
// take descriptor 1 for its bulletin: the message of a missing wit.wit would
// land in it.
TEST_F(EndToEndTest, ClosedStandardStreamsKeepMessagesOutOfTheBulletin) {
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  dir_.Write("yest.jun", "S07 Event\nz\n");
  const ProcessOutcome outcome = RunProcess(
      dir_.path(), AtMoment(Noon(6, 7), {"/bin/sh", "-c", "exec \"$0\" <&- >&- 2>&-", YESTRAL_PROGRAM}),
      {"PATH=", "TZ=UTC"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" Event"}, .witticisms = std::nullopt}, 7));
}

// --- The date ----------------------------------------------------------------------

// time() gives -1 one second before 1970, which is a time like any other.
TEST_F(EndToEndTest, OneSecondBefore1970IsADate) {
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  dir_.Write("yest.dec", "S31 Last day of 1969\nz\n");
  dir_.Write("wit.wit", "W1231 Nearly seventy.\nW0101 Seventy.\nz\n");
  const ProcessOutcome outcome = RunProcess(dir_.path(), AtMoment(-1, {YESTRAL_PROGRAM}), {"PATH=", "TZ=UTC"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" Last day of 1969"}, .witticisms = {{" Nearly seventy."}}}, 31));
}

TEST_F(EndToEndTest, DateThatCannotBeReadEndsTheRun) {
  dir_.Write("yestral.cfg", "\ntoday.txt\n");
  for (const char* name : {"yest.jan", "yest.feb", "yest.mar", "yest.apr", "yest.may", "yest.jun", "yest.jul",
                           "yest.aug", "yest.sep", "yest.oct", "yest.nov", "yest.dec", "wit.wit"}) {
    dir_.Write(name, "z\n");
  }
  // So far past the epoch that its year does not fit the C library's.
  const ProcessOutcome outcome =
      RunProcess(dir_.path(), AtMoment(67768036191676800 + 1800000000, {YESTRAL_PROGRAM}), {"PATH=", "TZ=UTC"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.errors, DosLineEnds("yestral: cannot read the local date\n"));
  EXPECT_FALSE(BulletinExists());
}

}  // namespace
}  // namespace yestral
