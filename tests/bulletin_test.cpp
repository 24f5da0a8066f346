// The bulletin's pieces, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "test_support.h"

namespace yestral::bulletin {
namespace {

using namespace std::string_literals;

// Writes with `write` to a fresh file and returns the file's bytes.
template <typename Write>
std::string Written(Write write) {
  // A fresh directory for each call means no earlier bulletin can leak into the result; the bytes
  // are read before `dir` goes out of scope at the return.
  const testing::TempDir dir;
  const std::string name = (dir.path() / "bulletin.txt").string();
  platform::OutputStream out;
  EXPECT_TRUE(out.Create(name));
  write(out);
  // The stream is closed before the read, so the comparison sees the finished file. EXPECT rather
  // than ASSERT, because a fatal assertion cannot stand in a function that returns a value.
  EXPECT_TRUE(out.Close());
  return testing::ReadWholeFile(name);
}

TEST(Bulletin, HeadingsHaveTheirColoursAndSpacing) {
  // The events heading opens with two line ends, the other two with one. The sequences are spelled
  // out here rather than built from shared constants, so a changed colour or blank shows up.
  EXPECT_EQ(Written([](auto& out) { WriteHeading(out, Section::kEvents, Colours::kShown); }),
            "\r\n\r\n\x1b[1;35;40m Events on this day...  \r\n");
  EXPECT_EQ(Written([](auto& out) { WriteHeading(out, Section::kBirthdays, Colours::kShown); }),
            "\r\n\x1b[1;33;40m  Happy Birthday to: \r\n");
  EXPECT_EQ(Written([](auto& out) { WriteHeading(out, Section::kWitticism, Colours::kShown); }),
            "\r\n\x1b[1;32;40m  Todays Witticism: \r\n");
}

TEST(Bulletin, RecordLinesHaveTheirPrefixes) {
  // The text brings its own leading blank: seven blanks of prefix and that one make the eight
  // before "Moon". The witticism's prefix has three, so "Quip" stands after four.
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kEvents, " Moon landing", Colours::kShown); }),
            "\x1b[1;36;40m        Moon landing\r\n");
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kBirthdays, " Ada", Colours::kShown); }),
            "\x1b[1;37;40m        Ada\r\n");
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kWitticism, " Quip", Colours::kShown); }),
            "\x1b[1;31;40m    Quip\r\n");
}

TEST(Bulletin, EmptyTextGivesThePrefixAlone) {
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kEvents, "", Colours::kShown); }), "\x1b[1;36;40m       \r\n");
}

TEST(Bulletin, TextIsWrittenUpToItsFirstNul) {
  // The `s` suffix keeps the bytes after the NUL in the string; a plain literal would already end
  // there and the test would prove nothing.
  EXPECT_EQ(Written([](auto& out) { WriteRecordLine(out, Section::kWitticism, " cut\0hidden"s, Colours::kShown); }),
            "\x1b[1;31;40m    cut\r\n");
}

TEST(Bulletin, ReminderOnTheFirstAndLastDaysOfAnyMonth) {
  // The two reminders differ only in the blank after the last line end, which `early` has and
  // `late` lacks.
  const std::string early = "\r\n\x1b[1;35;40m  And Remember!\r\n   \x1b[1;37;40m     Pay the Mortgage\r\n ";
  const std::string late = "\r\n\x1b[1;35;40m  And Remember!\r\n   \x1b[1;37;40m     Pay the Mortgage\r\n";
  const struct {
    int day;
    std::string reminder;
  } cases[] = {{1, early}, {5, early}, {6, ""}, {24, ""}, {26, ""}, {27, late}, {29, late}, {31, late}};
  for (const auto& c : cases) {
    // Days 5 and 6, and 26 and 27, stand on either side of the borders. Only the day is passed, so
    // 27 counts as late in a month of 31 days too.
    EXPECT_EQ(Written([&](auto& out) { WriteReminder(out, c.day, Colours::kShown); }), c.reminder) << "day " << c.day;
  }
}

// A plain bulletin leaves out whole colour sequences and nothing else: a bare
// ESC, a sequence that never ends in "m", and one too long to be a colour
// stay, in the pieces and in the texts alike.
TEST(Bulletin, PlainPiecesLeaveOutWholeColourSequencesOnly) {
  EXPECT_EQ(Written([](auto& out) { WriteHeading(out, Section::kEvents, Colours::kLeftOut); }),
            "\r\n\r\n Events on this day...  \r\n");
  EXPECT_EQ(Written([](auto& out) { WriteReminder(out, 1, Colours::kLeftOut); }),
            "\r\n  And Remember!\r\n        Pay the Mortgage\r\n ");
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {" red \x1b[31mword\x1b[0m", " red word"},
      {" bare \x1b alone", " bare \x1b alone"},
      {" unended \x1b[1;2", " unended \x1b[1;2"},
      {" empty \x1b[m", " empty "},
      {" twice \x1b\x1b[1m", " twice \x1b"},
      {" long \x1b[" + std::string(30, '1') + "m", " long "},
      {" too long \x1b[" + std::string(31, '1') + "m", " too long \x1b[" + std::string(31, '1') + "m"},
  };
  for (const auto& c : cases) {
    // The cases with 30 and 31 digits mark the length limit: ESC, "[", 30 digits and "m" make 33
    // bytes and are dropped, one byte more and all of it stays.
    EXPECT_EQ(Written([&](auto& out) { WriteRecordLine(out, Section::kBirthdays, c.text, Colours::kLeftOut); }),
              "       " + c.shown + "\r\n")
        << c.text;
  }
}

// --- Coming up's layout ---------------------------------------------------------

// The columns a terminal gives `line` after the section's prefix: ASCII and
// wide characters (U+4E00 to U+9FFF, three bytes, two columns) alone.
std::size_t Columns(const std::string& line) {
  std::size_t columns = WithoutColours(kComingUpLinePrefix).size();
  for (std::size_t at = 0; at < line.size();) {
    const bool wide = static_cast<unsigned char>(line[at]) == 0xE4;
    columns += wide ? 2 : 1;
    at += wide ? 3 : 1;
  }
  return columns;
}

// An entry's records stay together under one day, its continuations hanging
// under the text; a line that would pass 80 columns goes on under the
// column its text began at, the year and its age together.
TEST(ComingUpLayout, EntriesReadAsAListWithinEightyColumns) {
  const platform::LocalDay sunday{.year = 2026, .month = 6, .day = 28};
  const std::string wide = "\xE4\xB8\x80";  // U+4E00, two columns
  std::string wide_word;
  for (int i = 0; i < 35; ++i) wide_word += wide;
  const std::string eleven(11, ' ');
  const struct {
    const char* name;
    std::vector<std::string> records;
    std::vector<std::string> lines;
  } cases[] = {
      {"one record", {" Ann (1990)  "}, {"Sun 28 Jun Ann (1990) turns 36"}},
      {"the text ends at its first NUL byte", {" Ann (1990)"s + '\0' + " (1980)"}, {"Sun 28 Jun Ann (1990) turns 36"}},
      {"a continuation hangs under the text, the age at the end of the entry",
       {" Anna Maria von", "   Hohenzollern (1990)"},
       {"Sun 28 Jun Anna Maria von", "             Hohenzollern (1990) turns 36"}},
      {"a word the record before cut goes on a column further",
       {" Anna Hohenzol", "    lern (1990)"},
       {"Sun 28 Jun Anna Hohenzol", "              lern (1990) turns 36"}},
      {"the year keeps its age on the line it moves to",
       {" " + std::string(50, 'x') + " (1990)"},
       {"Sun 28 Jun " + std::string(50, 'x'), eleven + "(1990) turns 36"}},
      {"a line at exactly 80 columns stays whole",
       {" " + std::string(62, 'y')},
       {"Sun 28 Jun " + std::string(62, 'y')}},
      {"a wrapped continuation goes on under its own text",
       {" First", "   " + std::string(40, 'a') + " " + std::string(30, 'b')},
       {"Sun 28 Jun First", std::string(13, ' ') + std::string(40, 'a'), std::string(13, ' ') + std::string(30, 'b')}},
      {"a word wider than the room is cut by columns, not bytes",
       {" " + wide_word},
       {"Sun 28 Jun " + wide_word.substr(0, 31 * 3), eleven + wide_word.substr(31 * 3)}},
      {"a year of history stands as it is", {" Columbus (1451)"}, {"Sun 28 Jun Columbus (1451)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = ComingUpLines({.day = sunday, .records = c.records});
    EXPECT_EQ(lines, c.lines);
    for (const std::string& line : lines) EXPECT_LE(Columns(line), kComingUpColumns) << line;
  }
}

}  // namespace
}  // namespace yestral::bulletin
