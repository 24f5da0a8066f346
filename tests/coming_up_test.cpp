// The "Coming up" section that the configuration's look-ahead adds: the
// birthdays of the next days, in order, across months and the year, with
// their weekdays and ages; the bulletin before it as it always is; and the
// preview the same, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "daydata/daydata.h"
#include "run/run.h"
#include "test_support.h"

namespace yestral::run {
namespace {

using testing::DosLineEnds;
using testing::ReadWholeFile;
using testing::TempDir;

constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};

// The section as the bulletin ends with it, from its named pieces.
std::string Section(const std::vector<std::string>& lines) {
  std::string section(bulletin::kComingUpHeading);
  for (const std::string& line : lines) section += std::string(bulletin::kComingUpLinePrefix) + line + "\n";
  return DosLineEnds(section);
}

class ComingUpTest : public ::testing::Test {
 protected:
  ComingUpTest() : cd_(dir_.path()), path_("PATH", "") {
    for (const char* month : kMonths) dir_.Write(std::string("yest.") + month, "z\n");
    dir_.Write("wit.wit", "W0627 Quip\nz\n");
  }

  // The bulletin of `date` with `configuration`, and the run's status.
  std::pair<std::string, int> Bulletin(platform::LocalDate date, const std::string& configuration) {
    dir_.Write("yestral.cfg", configuration);
    std::filesystem::remove(dir_.path() / "out.txt");
    ::testing::internal::CaptureStdout();
    const int status = RunBulletin(date);
    (void)::testing::internal::GetCapturedStdout();
    return {ReadWholeFile(dir_.path() / "out.txt"), status};
  }

  // With `ahead`, the bulletin is the one without the line and the section.
  void ExpectSection(platform::LocalDate date, int ahead, const std::vector<std::string>& lines) {
    const auto [plain, plain_status] = Bulletin(date, "\nout.txt\n");
    const auto [other, other_status] = Bulletin(date, "\nout.txt\nahead of time\n");
    EXPECT_EQ(other, plain) << "another third line changes nothing";
    const auto [with, status] = Bulletin(date, "\nout.txt\nahead " + std::to_string(ahead) + "\n");
    EXPECT_EQ(status, plain_status);
    EXPECT_EQ(other_status, plain_status);
    EXPECT_EQ(with, plain + Section(lines));
  }

  TempDir dir_;
  testing::ScopedCurrentDirectory cd_;
  testing::ScopedEnvironment path_;
};

TEST_F(ComingUpTest, AcrossJuneIntoJulyWithAges) {
  dir_.Write("yest.jun",
             "B27 Today's own\nB28 Anna Example (1990)\nS28 An event\nB30 Bob (born 1980)\r\nB28 " +
                 std::string(90, 'x') + "\nz\nB29 Behind the end word\n");
  dir_.Write("yest.jul", "B04 Carl (2000)\nB01 First\nB01 Second (1950)  \nB05 Too far ahead\nz\n");
  ExpectSection({.month = 6, .day = 27, .year = 2026}, 7,
                {"Sun 28 Jun Anna Example (1990) turns 36", "Sun 28 Jun " + std::string(62, 'x'),
                 std::string(11, ' ') + std::string(16, 'x'),
                 "Tue 30 Jun Bob (born 1980)", "Wed  1 Jul First", "Wed  1 Jul Second (1950) turns 76",
                 "Sat  4 Jul Carl (2000) turns 26"});
}

// An age is one of at most 120 years; a year of 0000, or one of history,
// stands in the text as it is.
TEST_F(ComingUpTest, AgesOnlyFromYearsOfTheLiving) {
  dir_.Write("yest.jun", "B28 Nil (0000)\nB28 Navigator (1451)\nB28 Oldest (1906)\nB28 Older (1905)\n"
                         "B28 Newborn (2026)\nB28 One (2025)\nz\n");
  ExpectSection({.month = 6, .day = 27, .year = 2026}, 1,
                {"Sun 28 Jun Nil (0000)", "Sun 28 Jun Navigator (1451)", "Sun 28 Jun Oldest (1906) turns 120",
                 "Sun 28 Jun Older (1905)", "Sun 28 Jun Newborn (2026)", "Sun 28 Jun One (2025) turns 1"});
}

// A long entry as the importer writes it, in several records of one key:
// one entry under one date, its continuation hanging under the text and the
// age at its end, and no line past 80 columns. The next entry has a date.
TEST_F(ComingUpTest, AWrappedEntryStaysOneEntry) {
  const daydata::WrittenRecords long_name = daydata::WriteRecord(
      "B29", "Anna Maria Theresia Walburga Amalia Christina von Hohenzollern-Sigmaringen (1990)",
      {.columns = daydata::kBulletinColumns});
  ASSERT_EQ(long_name.pieces.size(), 2U);
  const daydata::WrittenRecords wordy = daydata::WriteRecord(
      "B29", "Bea " + std::string(64, 'w') + " and more words after the long one (1985)",
      {.columns = daydata::kBulletinColumns});
  ASSERT_EQ(wordy.pieces.size(), 2U);
  dir_.Write("yest.jun", long_name.lines + wordy.lines + "B29 Carl (2000)\nz\n");
  ExpectSection({.month = 6, .day = 28, .year = 2026}, 1,
                {"Mon 29 Jun Anna Maria Theresia Walburga Amalia Christina von",
                 "             Hohenzollern-Sigmaringen (1990) turns 36",
                 "Mon 29 Jun Bea " + std::string(58, 'w'), std::string(11, ' ') + std::string(6, 'w') + " and",
                 "             more words after the long one (1985) turns 41",
                 "Mon 29 Jun Carl (2000) turns 26"});
}

TEST_F(ComingUpTest, AcrossDecemberIntoTheNextYearsJanuary) {
  dir_.Write("yest.dec", "B30 Dora (1980)\nB31 Eve\nz\n");
  dir_.Write("yest.jan", "B01 Finn (2000)\nB03 Gus\nB04 Too far ahead\nz\n");
  ExpectSection({.month = 12, .day = 29, .year = 2026}, 5,
                {"Wed 30 Dec Dora (1980) turns 46", "Thu 31 Dec Eve", "Fri  1 Jan Finn (2000) turns 27",
                 "Sun  3 Jan Gus"});
}

TEST_F(ComingUpTest, TheTwentyNinthOfFebruaryOnlyInALeapYear) {
  dir_.Write("yest.feb", "B28 Hal\nB29 Ida (2000)\nz\n");
  dir_.Write("yest.mar", "B01 Jo\nB02 Kim\nz\n");
  ExpectSection({.month = 2, .day = 27, .year = 2028}, 3,
                {"Mon 28 Feb Hal", "Tue 29 Feb Ida (2000) turns 28", "Wed  1 Mar Jo"});
  ExpectSection({.month = 2, .day = 27, .year = 2027}, 3, {"Sun 28 Feb Hal", "Mon  1 Mar Jo", "Tue  2 Mar Kim"});
  // 29 February asked of a common year goes on to 1 March.
  ExpectSection({.month = 2, .day = 29, .year = 2027}, 2, {"Mon  1 Mar Jo", "Tue  2 Mar Kim"});
}

TEST_F(ComingUpTest, AMissingNextMonthIsSkippedAndTheStatusStays) {
  dir_.Write("yest.jun", "B30 Bob\nz\n");
  std::filesystem::remove(dir_.path() / "yest.jul");
  ExpectSection({.month = 6, .day = 27, .year = 2026}, 7, {"Tue 30 Jun Bob"});
  // A run that ends before the reminder gets no section either.
  std::filesystem::remove(dir_.path() / "wit.wit");
  const auto [plain, plain_status] = Bulletin({.month = 6, .day = 27, .year = 2026}, "\nout.txt\n");
  const auto [with, status] = Bulletin({.month = 6, .day = 27, .year = 2026}, "\nout.txt\nahead 7\n");
  EXPECT_EQ(status, plain_status);
  EXPECT_EQ(with, plain);
}

// The real program at a chosen moment, beside yestral-check's preview of
// the same date, and the check's word on another third line.
TEST(ComingUpProgramTest, TheRunEqualsThePreviewAndTheCheckTellsAnotherThirdLine) {
  const TempDir dir;
  for (const char* month : kMonths) dir.Write(std::string("data/yest.") + month, "z\n");
  dir.Write("data/yest.dec", "S30 An event\nB30 Dora (1980)\nB31 Eve\nz\n");
  dir.Write("data/yest.jan", "B01 Finn (2000)\nz\n");
  dir.Write("data/wit.wit", "W1229 Quip\nz\n");
  dir.Write("yestral.cfg", "data/\ntoday.txt\nahead 4\n");
  const std::vector<std::string> environment = {"PATH=", "TZ=UTC", "FAKETIME_FMT=%s", "HOME=" + dir.path().string()};
  const testing::ProcessOutcome run =
      testing::RunProcess(dir.path(), testing::AtMoment(testing::NoonUtc(2026, 12, 29), {YESTRAL_PROGRAM}), environment);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  const std::string bulletin = ReadWholeFile(dir.path() / "today.txt");
  EXPECT_NE(bulletin.find("Fri  1 Jan Finn (2000) turns 27"), std::string::npos);
  const testing::ProcessOutcome preview =
      testing::RunProcess(dir.path(), {YESTRAL_CHECK_PROGRAM, "--date", "2026-12-29"}, environment);
  EXPECT_EQ(preview.status, 0) << preview.errors;
  EXPECT_EQ(preview.output, bulletin);

  dir.Write("yestral.cfg", "data/\ntoday.txt\nahead of time\n");
  const testing::ProcessOutcome checked = testing::RunProcess(dir.path(), {YESTRAL_CHECK_PROGRAM}, environment);
  EXPECT_NE(checked.status, 0);
  EXPECT_NE(checked.output.find("yestral.cfg:3:1: warning: line 3 is \"ahead of time\", but the run takes only"
                                " \"ahead N\" there"),
            std::string::npos)
      << checked.output;
}

// `yestral-check --date 02-29` in a common year: the days ahead go on to
// 1 March, and the check says which year it took.
TEST(ComingUpProgramTest, ThePreviewOfTheTwentyNinthOfFebruaryInACommonYear) {
  const TempDir dir;
  for (const char* month : kMonths) dir.Write(std::string("data/yest.") + month, "z\n");
  dir.Write("data/yest.feb", "B29 Ida (2000)\nz\n");
  dir.Write("data/yest.mar", "B01 Jo (2001)\nB02 Kim\nB03 Too far ahead\nz\n");
  dir.Write("data/wit.wit", "z\n");
  dir.Write("yestral.cfg", "data/\ntoday.txt\nahead 2\n");
  const std::vector<std::string> environment = {"PATH=", "TZ=UTC", "HOME=" + dir.path().string()};
  const testing::ProcessOutcome common = testing::RunProcess(
      dir.path(), testing::AtMoment(testing::NoonUtc(2027, 1, 4), {YESTRAL_CHECK_PROGRAM, "--date", "02-29", "--plain"}),
      environment);
  EXPECT_EQ(common.status, 0) << common.errors;
  EXPECT_TRUE(common.output.ends_with("  Coming up: \n       Mon  1 Mar Jo (2001) turns 26\n       Tue  2 Mar Kim\n"))
      << common.output;
  EXPECT_NE(common.output.find(" Ida (2000)"), std::string::npos) << "the day's own birthdays";
  EXPECT_EQ(common.errors,
            "yestral-check: 2027 has no 29 February: Coming up goes on to 1 March, with the weekdays and ages of 2027\n");
  const testing::ProcessOutcome leap = testing::RunProcess(
      dir.path(), testing::AtMoment(testing::NoonUtc(2028, 1, 4), {YESTRAL_CHECK_PROGRAM, "--date", "02-29", "--plain"}),
      environment);
  EXPECT_EQ(leap.status, 0) << leap.errors;
  EXPECT_TRUE(leap.output.ends_with("  Coming up: \n       Wed  1 Mar Jo (2001) turns 27\n       Thu  2 Mar Kim\n"))
      << leap.output;
  EXPECT_EQ(leap.errors, "");
}

}  // namespace
}  // namespace yestral::run
