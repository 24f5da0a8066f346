// The bulletin's pieces, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "bulletin/bulletin.h"
#include "test_support.h"

namespace yestral::bulletin {
namespace {

using namespace std::string_literals;

// Writes with `write` to a fresh file and returns the file's bytes.
template <typename Write>
std::string Written(Write write) {
  const testing::TempDir dir;
  const std::string name = (dir.path() / "bulletin.txt").string();
  platform::OutputStream out;
  EXPECT_TRUE(out.Create(name));
  write(out);
  EXPECT_TRUE(out.Close());
  return testing::ReadWholeFile(name);
}

TEST(Bulletin, HeadingsHaveTheirColoursAndSpacing) {
  EXPECT_EQ(Written([](auto& out) { WriteHeading(out, Section::kEvents); }),
            "\r\n\r\n\x1b[1;35;40m Events on this day...  \r\n");
  EXPECT_EQ(Written([](auto& out) { WriteHeading(out, Section::kBirthdays); }),
            "\r\n\x1b[1;33;40m  Happy Birthday to: \r\n");
  EXPECT_EQ(Written([](auto& out) { WriteHeading(out, Section::kWitticism); }),
            "\r\n\x1b[1;32;40m  Todays Witticism: \r\n");
}

TEST(Bulletin, RecordLinesHaveTheirPrefixes) {
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kEvents, " Moon landing"); }),
            "\x1b[1;36;40m        Moon landing\r\n");
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kBirthdays, " Ada"); }),
            "\x1b[1;37;40m        Ada\r\n");
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kWitticism, " Quip"); }),
            "\x1b[1;31;40m    Quip\r\n");
}

TEST(Bulletin, EmptyTextGivesThePrefixAlone) {
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kEvents, ""); }), "\x1b[1;36;40m       \r\n");
}

TEST(Bulletin, TextIsWrittenUpToItsFirstNul) {
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kWitticism, " cut\0hidden"s); }),
            "\x1b[1;31;40m    cut\r\n");
}

TEST(Bulletin, ReminderOnTheFirstAndLastDaysOfAnyMonth) {
  const std::string early = "\r\n\x1b[1;35;40m  And Remember!\r\n   \x1b[1;37;40m     Pay the Mortgage\r\n ";
  const std::string late = "\r\n\x1b[1;35;40m  And Remember!\r\n   \x1b[1;37;40m     Pay the Mortgage\r\n";
  const struct {
    int day;
    std::string reminder;
  } cases[] = {{1, early}, {5, early}, {6, ""}, {24, ""}, {26, ""}, {27, late}, {29, late}, {31, late}};
  for (const auto& c : cases) {
    EXPECT_EQ(Written([&](auto& out) { WriteReminder(out, c.day); }), c.reminder) << "day " << c.day;
  }
}

}  // namespace
}  // namespace yestral::bulletin
