// Whole runs in this process at injected dates: the stages in order, their
// failures, and the bulletin they leave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "daydata/daydata.h"
#include "expected_bulletin.h"
#include "platform/platform.h"
#include "run/run.h"
#include "test_support.h"

namespace yestral::run {
namespace {

using testing::ReadWholeFile;
using testing::ScopedCurrentDirectory;
using testing::ScopedEnvironment;
using testing::TempDir;

using testing::DosLineEnds;
using testing::ExpectedBulletin;

// Runs the whole bulletin program inside the test process for a chosen month and day, then
// compares three things: the exit status, the captured standard output and the bytes of the
// bulletin file. Each test first writes a configuration, a day file and a witticism file as it
// needs them into a fresh temporary directory, which is also the current directory, so the
// program's relative names resolve there. The stages share the global run_state, which stays
// readable after a run. Most tests go through the fixture's Run; one calls the stages itself so
// that it can change the day file between two of them. Where the fault seam is built in, reads can
// also be made to fail after a given number of successes.
struct RunResult {
  int status;
  std::string output;
};

class StagesTest : public ::testing::Test {
 protected:
  // PATH is set to an empty value, not unset, for the length of the test, so nothing can depend on
  // the caller's PATH.
  StagesTest() : cd_(dir_.path()), path_("PATH", "") {}
  // Faults belong to the whole process. Clearing them here keeps one armed by a test that stopped
  // early, at a failed ASSERT for example, from reaching the next test.
  ~StagesTest() override { platform::ClearFaults(); }

  // Captures standard output around RunBulletin alone. The call that fetches the text also ends
  // the capture, so each start must be matched by one fetch before the next Run.
  RunResult Run(int month, int day) {
    ::testing::internal::CaptureStdout();
    const int status = RunBulletin({.month = month, .day = day});
    return {status, ::testing::internal::GetCapturedStdout()};
  }
  // Reads the fixed name out.txt, so it suits only configurations whose second line is out.txt. A
  // bulletin that was never created makes ReadWholeFile throw instead of giving an empty string.
  std::string Bulletin() const { return ReadWholeFile(dir_.path() / "out.txt"); }

  // The order of these members matters: the directory must exist before cd_ enters it, and
  // destruction in reverse leaves it before it is removed.
  TempDir dir_;
  ScopedCurrentDirectory cd_;
  ScopedEnvironment path_;
};

TEST_F(StagesTest, CompleteRunOnSeventhOfJune) {
  // The first line is a prefix put before the data files' names, the second is the bulletin's
  // name. The slash belongs to the prefix, as the two are joined as plain text.
  dir_.Write("yestral.cfg", "data/\nout.txt\n");
  // Records of the wanted day are picked by letter and two-digit day: for the 7th, both S07 texts
  // come out in file order, B07 goes to the births and S08 is passed over. The z ends the data.
  dir_.Write("data/yest.jun", "S07 Event one\nB07 Born\nS08 Other day\nS07 Event two\nz\n");
  dir_.Write("data/wit.wit", "W0606 no\nW0607 Quip\nz\n");
  const RunResult result = Run(6, 7);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(
      Bulletin(),
      ExpectedBulletin({.events = {" Event one", " Event two"}, .births = {" Born"}, .witticisms = {{" Quip"}}}, 7));
}

TEST_F(StagesTest, EmptyDayHasTheFixedSizes) {
  dir_.Write("yestral.cfg", "\nout.txt\n");
  dir_.Write("yest.feb", "z\n");
  dir_.Write("wit.wit", "z\n");
  const struct {
    int day;
    std::size_t size;
  } cases[] = {{1, 175}, {5, 175}, {6, 109}, {26, 109}, {27, 174}, {29, 174}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run(2, c.day).status, 0);
    EXPECT_EQ(Bulletin().size(), c.size) << "day " << c.day;
    EXPECT_EQ(Bulletin(), ExpectedBulletin({}, c.day));
  }
}

TEST_F(StagesTest, MissingConfigurationTouchesNothing) {
  const RunResult result = Run(6, 7);
  EXPECT_EQ(result.status, 1);
  // The message is written out byte for byte here, not taken from kConfigurationMissing, so that a
  // changed constant shows up as a failure.
  EXPECT_EQ(result.output, "\r\n\r\n ***** Yestral.cfg Does Not Exist ! **** \r\n");
}

TEST_F(StagesTest, MissingDayFileLeavesAnOldBulletinAlone) {
  dir_.Write("yestral.cfg", "data\nout.txt\n");  // no slash: datayest.jun
  dir_.Write("data/yest.jun", "S07 x\nz\n");
  // The old text must survive, which holds only if the day file is found missing before the
  // bulletin is opened for writing.
  dir_.Write("out.txt", "yesterday");
  const RunResult result = Run(6, 7);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "\r\n\r\n ***** Yest.??? Does Not Exist ! **** \r\n");
  EXPECT_EQ(Bulletin(), "yesterday");
}

TEST_F(StagesTest, MissingWitticismFileKeepsTheFirstTwoSections) {
  dir_.Write("yestral.cfg", "\nout.txt\n");
  dir_.Write("yest.dec", "S31 Last\nB31 Born late\nz\n");
  const RunResult result = Run(12, 31);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "\r\n\r\n ***** Wit.Wit Not Exist ! **** \r\n");
  // With std::nullopt the expected text stops before the witticism heading. A witticism file that
  // cannot be opened leaves no heading, unlike one that opens and then fails to read.
  EXPECT_EQ(Bulletin(),
            ExpectedBulletin({.events = {" Last"}, .births = {" Born late"}, .witticisms = std::nullopt}, 31));
}

// The prefix is joined to the base name before the letter-case fallback, so
// the fallback spans the prefix characters in the last component too.
TEST_F(StagesTest, LetterCaseFallbackSpansTheJoinedLastComponent) {
  dir_.Write("yestral.cfg", "data/X\nout.txt\n");
  // Here the prefix's X has to match a small x, while the witticism file keeps the X and has its
  // base name in capitals. A fallback limited to the base name would miss the first.
  dir_.Write("data/xyest.jun", "S07 Found\nz\n");
  dir_.Write("data/XWIT.WIT", "W0607 Also found\nz\n");
  const RunResult result = Run(6, 7);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" Found"}, .witticisms = {{" Also found"}}}, 7));
}

TEST_F(StagesTest, BulletinThatCannotBeCreatedIsReported) {
  dir_.Write("yest.jun", "S07 x\nz\n");
  dir_.Write("wit.wit", "z\n");
  const auto read_only = dir_.Write("locked.txt", "old");
  // Permission bits do not hold back root, so this case relies on the tests running as an ordinary
  // user.
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  std::filesystem::create_directory(dir_.path() / "adir");
  // The cases are an empty name, a missing parent directory, a directory in the file's place and a
  // file without write permission. The data files are present, so the bulletin is the first thing
  // that can fail.
  for (const char* outfile : {"", "missing/out.txt", "adir", "locked.txt"}) {
    dir_.Write("yestral.cfg", std::string("\n") + outfile + "\n");
    const RunResult result = Run(6, 7);
    EXPECT_EQ(result.status, 1) << outfile;
    EXPECT_EQ(result.output, "\r\n\r\n ***** Bulletin File Not Written ! **** \r\n") << outfile;
  }
  EXPECT_EQ(ReadWholeFile(read_only), "old");
}

TEST_F(StagesTest, FullDiskIsReportedOnce) {
  // On Linux /dev/full opens normally and refuses every write for lack of space, so the failure
  // comes after creation. Comparing the whole output also proves that the message is not repeated.
  dir_.Write("yestral.cfg", "\n/dev/full\n");
  dir_.Write("yest.jun", "S07 x\nz\n");
  dir_.Write("wit.wit", "z\n");
  const RunResult result = Run(6, 7);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "\r\n\r\n ***** Bulletin File Not Written ! **** \r\n");
}

TEST_F(StagesTest, SecondRunGivesTheSameBytes) {
  dir_.Write("yestral.cfg", "\nout.txt\n");
  dir_.Write("yest.oct", "S10 Ten\nB10 Born\nz\n");
  dir_.Write("wit.wit", "W1010 Ten ten\nz\n");
  const RunResult first_run = Run(10, 10);
  ASSERT_EQ(first_run.status, 0) << first_run.output;
  const std::string first = Bulletin();
  // The second run finds the first one's out.txt in place and has to replace its content;
  // appending would double it.
  ASSERT_EQ(Run(10, 10).status, 0);
  EXPECT_EQ(Bulletin(), first);
  EXPECT_EQ(first, ExpectedBulletin({.events = {" Ten"}, .births = {" Born"}, .witticisms = {{" Ten ten"}}}, 10));
}

#if YESTRAL_FAULT_SEAM  // faults can be injected in the test builds only
TEST_F(StagesTest, ReadErrorEndsTheRunWithThatFilesMessageAndKeepsWhatWasWritten) {
  dir_.Write("yestral.cfg", "\nout.txt\n");
  dir_.Write("yest.jun", "S07 Event\nB07 Born\nz\n");
  dir_.Write("wit.wit", "W0607 Quip\nz\n");
  // Each file here is read whole in one read: the configuration (and once
  // more, to find that no third line follows), the day file (once, for both
  // its scans), the witticism file.
  const struct {
    int reads_before_the_error;
    std::string_view message;
    // No value means that out.txt must not exist after the run, which is the case while the
    // configuration is still being read.
    std::optional<std::string> bulletin;
  } cases[] = {
      {0, kConfigurationMissing, std::nullopt},
      {1, kConfigurationMissing, std::nullopt},
      {2, kDayFileMissing, DosLineEnds(std::string(bulletin::kEventsHeading))},
      {3, kWitticismFileMissing,
       ExpectedBulletin({.events = {" Event"}, .births = {" Born"}, .witticisms = std::nullopt}, 7) +
           DosLineEnds(std::string(bulletin::kWitticismHeading))},
  };
  for (const auto& c : cases) {
    // Removes what the previous case left, or the check for an absent bulletin could see an old
    // one. Removing a file that does not exist is no error.
    std::filesystem::remove(dir_.path() / "out.txt");
    platform::InjectFault(platform::Fault::kRead, c.reads_before_the_error);
    const RunResult result = Run(6, 7);
    platform::ClearFaults();
    EXPECT_EQ(result.status, 1) << c.reads_before_the_error;
    EXPECT_EQ(result.output, DosLineEnds(std::string(c.message))) << c.reads_before_the_error;
    if (c.bulletin) {
      EXPECT_EQ(Bulletin(), *c.bulletin) << c.reads_before_the_error;
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out.txt"));
    }
  }
  EXPECT_EQ(Run(6, 7).status, 0) << "the next run reads as ever";
}

TEST_F(StagesTest, ReadErrorAfterTheEventsLeavesTheBirthdaysToTheirOwnRead) {
  dir_.Write("yestral.cfg", "\nout.txt\n");
  // The birthday's text hides "zoo" from its own scan, which ends further
  // on, past the first read, while the events' scan ends at "zoo".
  const std::string padding(std::size_t{300} * 1024, ' ');
  dir_.Write("yest.jun", "S07 Event\nB07 Born zoo\n" + padding + "B07 Late\nz\n");
  dir_.Write("wit.wit", "W0607 Quip\nz\n");
  // The configuration's two reads and the first read of the day file
  // succeed; every read after them fails, so the birthdays' scan cut short
  // leaves Births to read the file again, and that read fails as well.
  platform::InjectFault(platform::Fault::kRead, 3);
  const RunResult result = Run(6, 7);
  platform::ClearFaults();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, DosLineEnds(std::string(kDayFileMissing)));
  // The text " Born zoo" was in the first read but is absent here: birthdays from a scan that was
  // cut short are not written.
  EXPECT_EQ(Bulletin(), DosLineEnds(std::string(bulletin::kEventsHeading) + std::string(bulletin::kEventLinePrefix) +
                                    " Event\n" + std::string(bulletin::kBirthdaysHeading)));
  ASSERT_EQ(Run(6, 7).status, 0);
  EXPECT_EQ(Bulletin(),
            ExpectedBulletin({.events = {" Event"}, .births = {" Born zoo", " Late"}, .witticisms = {{" Quip"}}}, 7));
}
#endif  // YESTRAL_FAULT_SEAM

// The day file is read once for both of its scans; the birthdays read
// ahead stand only while the file the birthdays' stage opens again is the
// same, unchanged.
TEST_F(StagesTest, DayFileChangedBetweenItsScansIsReadAgain) {
  dir_.Write("yestral.cfg", "\nout.txt\n");
  dir_.Write("wit.wit", "W0607 Quip\nz\n");
  const std::string before = "S07 Event\nB07 Old birthday\nz\n";
  // Both contents are 29 bytes long, so the size alone cannot reveal the change.
  const std::string same_size = "S07 Event\nB07 New birthday\nz\n";
  const std::filesystem::path day_file = dir_.path() / "yest.jun";
  const struct {
    std::string_view name;
    std::function<void()> change;  // nothing: the file stays as it was
    std::vector<std::string> births;
  } cases[] = {
      {"unchanged", nullptr, {" Old birthday"}},
      {"replaced by another file of the same size",
       [&] {
         // Renaming a second file into place changes the file's identity, whereas Write on an
         // existing name rewrites the same file.
         dir_.Write("yest.new", same_size);
         std::filesystem::rename(dir_.path() / "yest.new", day_file);
       },
       {" New birthday"}},
      {"written again with another size", [&] { dir_.Write("yest.jun", "B07 Longer new birthday\nz\n"); },
       {" Longer new birthday"}},
      {"written again with the same size, later",
       [&] {
         const auto written = std::filesystem::last_write_time(day_file);
         dir_.Write("yest.jun", same_size);
         // Two writes in quick succession may carry the same time stamp, so the time is moved on
         // by an hour to make the difference certain.
         std::filesystem::last_write_time(day_file, written + std::chrono::hours(1));
       },
       {" New birthday"}},
  };
  for (const auto& c : cases) {
    dir_.Write("yest.jun", before);
    // The stages are called one by one because RunBulletin offers no point between the events and
    // the birthdays at which to change the file. The state must be reset first, as it is shared by
    // all cases.
    ResetRunState({.month = 6, .day = 7});
    for (const auto stage : {Path, Monthchoice, Diskread, Specialevents}) stage();
    if (c.change) c.change();
    for (const auto stage : {Diskread2, Births, Diskread3, Wit, Remember}) stage();
    ASSERT_FALSE(run_state.exit_status.has_value()) << c.name;
    // The bulletin has to be closed before it is read back, so that everything written has reached
    // the file.
    ASSERT_TRUE(run_state.fpout.Close()) << c.name;
    run_state.fpin.Close();
    EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = {" Event"}, .births = c.births, .witticisms = {{" Quip"}}}, 7))
        << c.name;
  }
}

TEST_F(StagesTest, BirthdaysBeyondWhatMemoryKeepsComeInTheirOrder) {
  dir_.Write("yestral.cfg", "\nout.txt\n");
  dir_.Write("wit.wit", "z\n");
  // Enough birthdays to fill the memory kept for them several times over,
  // between events, with CR LF line ends.
  std::string day_file;
  std::vector<std::string> events;
  std::vector<std::string> births;
  // Counts each birthday as 60 bytes and goes on until that estimate reaches four times the
  // budget.
  for (int i = 0; births.size() * 60 < 4 * BirthdaysReadAhead::kMemoryBudget; ++i) {
    // The run of x varies the length from record to record: 0 gives " birthday number 0" and 51
    // gives " birthday number 51x".
    const std::string text = " birthday number " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), 'x');
    day_file += "B07" + text + "\r\n";
    births.push_back(text);
    if (i % 1000 == 0) {
      day_file += "S07 event " + std::to_string(i) + "\r\n";
      events.push_back(" event " + std::to_string(i));
    }
  }
  dir_.Write("yest.jun", day_file + "z\r\n");
  ASSERT_EQ(Run(6, 7).status, 0);
  EXPECT_EQ(Bulletin(), ExpectedBulletin({.events = events, .births = births}, 7));
}

TEST_F(StagesTest, DiskreadSplitsTheDateIntoItsKeyDigitsOnEveryDateOfALeapYear) {
  dir_.Write("yestral.cfg", "\nout.txt\n");
  for (int month = 1; month <= 12; ++month) dir_.Write(std::string(daydata::DayFileBaseName(month)), "z\n");
  dir_.Write("wit.wit", "z\n");
  // February has 29 days here; a run takes only month and day, so no year is needed to reach the
  // 29th.
  const int days_in_month[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= days_in_month[month - 1]; ++day) {
      ASSERT_EQ(Run(month, day).status, 0);
      char digits[32];
      std::snprintf(digits, sizeof digits, "%02d%02d", month, day);
      // Reads what the run just finished left in the shared state. For 31 December the digits are
      // "1231", TDay is 3, Day 1, Tmonth 1, month 2 and RDay 31.
      const RunState& state = run_state;
      EXPECT_EQ(std::string({state.g, state.h, state.f, state.e}), digits);
      EXPECT_EQ(state.TDay, day / 10) << digits;
      EXPECT_EQ(state.Day, day % 10) << digits;
      EXPECT_EQ(state.Tmonth, month / 10) << digits;
      EXPECT_EQ(state.month, month % 10) << digits;
      EXPECT_EQ(state.RDay, day) << digits;
    }
  }
}

}  // namespace
}  // namespace yestral::run
