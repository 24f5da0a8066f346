// One bulletin, three renderings: the run's pieces kept as a document give
// the file's bytes and the plain preview's again, and an HTML page in the
// same look whose texts are text, never markup.
#include <gtest/gtest.h>

#include <string>

#include "bulletin/bulletin.h"
#include "config/config.h"
#include "run/run.h"
#include "test_support.h"

namespace yestral::bulletin {
namespace {

using namespace std::string_literals;
using testing::ReadWholeFile;
using testing::TempDir;

// Runs the bulletin for one fixed date over a small data set in a temporary directory, then
// compares what its renderings produce. The fixture writes the configuration and data files, and
// RunBoth yields both the bulletin file's bytes and the Document of pieces. The tests replay or
// render that Document and check it against the file, the standard output run and the HTML page. A
// last test needs no files: it ties the colour looks to the terminal byte constants.
class RenderingsTest : public ::testing::Test {
 protected:
  RenderingsTest() : cd_(dir_.path()), path_("PATH", "") {
    // The look-ahead of 2 days from 31 January reaches 1 and 2 February, the two birthdays written
    // to yest.feb below.
    dir_.Write("yestral.cfg", "\nout.txt\nahead 2\n");
    for (const char* month : {"feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}) {
      dir_.Write(std::string("yest.") + month, "z\n");
    }
    // The s suffix keeps the embedded NUL: as a plain C string the data would stop at "cut",
    // losing "hidden" and the end word.
    dir_.Write("yest.jan",
               "S31 a <b>bold</b> & \"quoted\" event\nS31 \x1b[31mred\x1b[0m text\x01\x7f\nB31 Ada (1815)\n"
               "B31 cut\0hidden\nz\n"s);
    dir_.Write("yest.feb", "B01 Grace (1926)\nB02 Alan \xC2\x85 (1912)\nz\n");
    dir_.Write("wit.wit", "W0131 A quip\nz\n");
  }

  // The run's bulletin file for 31 January 2027, and its pieces as the
  // preview's run tells them.
  std::pair<std::string, Document> RunBoth() {
    // EXPECT, not ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_EQ(run::RunBulletin({.month = 1, .day = 31, .year = 2027}), 0);
    Document document;
    const config::ConfigurationSearch found = config::FindConfigurationWithBytes(config::Seeker::kTool);
    EXPECT_EQ(run::RunPreview({.month = 1, .day = 31, .year = 2027}, found, document), 0);
    return {ReadWholeFile(dir_.path() / "out.txt"), std::move(document)};
  }

  // Declared first, so it exists when cd_ is built from its path and is destroyed after cd_ and
  // path_.
  TempDir dir_;
  testing::ScopedCurrentDirectory cd_;
  testing::ScopedEnvironment path_;
};

TEST_F(RenderingsTest, TheDocumentRenderedIsTheFileAndThePlainPreviewByteForByte) {
  const auto [file, document] = RunBoth();
  ASSERT_FALSE(document.pieces.empty());
  const std::string again = (dir_.path() / "again.txt").string();
  platform::OutputStream out;
  ASSERT_TRUE(out.Create(again));
  FileRendering rendering(out, Colours::kShown);
  Replay(document, rendering);
  // Closed before the file is read back, so that the comparison sees all the bytes written.
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(ReadWholeFile(again), file);

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run::RunBulletin({.month = 1, .day = 31, .year = 2027}, run::BulletinTarget::kStandardOutput, true), 0);
  EXPECT_EQ(PlainText(document), ::testing::internal::GetCapturedStdout());
}

TEST_F(RenderingsTest, ThePageShowsEachPieceInItsColourAndItsTextsAsText) {
  const Document document = RunBoth().second;
  const std::string page = HtmlPage(document, "Day & <night>");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page;
  EXPECT_NE(page.find("<title>Day &amp; &lt;night&gt;</title>"), std::string::npos);
  // In page order, since the search below only moves forward. The ages are the bulletin's year
  // less the birth year: 2027 - 1926 = 101 and 2027 - 1912 = 115. The bytes C2 85 are one
  // character, U+0085, so they become one U+FFFD, while 01 and 7F become two.
  const std::string expected_lines[] = {
      "<span style=\"color:#ff55ff\"> Events on this day...  \n</span>",
      "<span style=\"color:#55ffff\">        a &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; event</span>\n",
      // Colour sequences left out, control characters as U+FFFD.
      "<span style=\"color:#55ffff\">        red text\xEF\xBF\xBD\xEF\xBF\xBD</span>\n",
      "<span style=\"color:#ffff55\">  Happy Birthday to: \n</span>",
      "<span style=\"color:#ffffff\">        Ada (1815)</span>\n",
      "<span style=\"color:#ffffff\">        cut</span>\n",
      "<span style=\"color:#55ff55\">  Todays Witticism: \n</span>",
      "<span style=\"color:#ff5555\">    A quip</span>\n",
      "<span style=\"color:#ff55ff\">  And Remember!\n   </span><span style=\"color:#ffffff\">     Pay the Mortgage\n</span>",
      "<span style=\"color:#ffff55\">  Coming up: \n</span>",
      "<span style=\"color:#ffffff\">       Mon  1 Feb Grace (1926) turns 101</span>\n",
      "<span style=\"color:#ffffff\">       Tue  2 Feb Alan \xEF\xBF\xBD (1912) turns 115</span>\n",
  };
  std::size_t after = 0;
  for (const std::string& line : expected_lines) {
    const std::size_t at = page.find(line, after);
    EXPECT_NE(at, std::string::npos) << line;
    // A missing line leaves the position alone, so the later lines are still looked for.
    if (at != std::string::npos) after = at + line.size();
  }
  // The text after the NUL in the birthday line must not reach the page.
  EXPECT_EQ(page.find("hidden"), std::string::npos);
  EXPECT_TRUE(page.ends_with("</pre>\n</body>\n</html>\n"));
}

TEST(Look, TheFileBytesOfEachPieceAreItsLookInTerminalColours) {
  const auto terminal = [](std::span<const Span> spans) {
    std::string bytes;
    // A span without a colour adds its text alone.
    for (const Span& span : spans) bytes += (span.colour ? TerminalColour(*span.colour) : "") + std::string(span.text);
    return bytes;
  };
  EXPECT_EQ(terminal(HeadingLook(Section::kEvents)), kEventsHeading);
  EXPECT_EQ(terminal(HeadingLook(Section::kBirthdays)), kBirthdaysHeading);
  EXPECT_EQ(terminal(HeadingLook(Section::kWitticism)), kWitticismHeading);
  EXPECT_EQ(terminal(HeadingLook(Section::kComingUp)), kComingUpHeading);
  EXPECT_EQ(terminal(ReminderLook(1)), kEarlyReminder);
  EXPECT_EQ(terminal(ReminderLook(31)), kLateReminder);
  EXPECT_TRUE(ReminderLook(15).empty());
  const Span prefixes[] = {LinePrefixLook(Section::kEvents), LinePrefixLook(Section::kBirthdays),
                           LinePrefixLook(Section::kWitticism), LinePrefixLook(Section::kComingUp)};
  const std::string_view expected[] = {kEventLinePrefix, kBirthdayLinePrefix, kWitticismLinePrefix,
                                       kComingUpLinePrefix};
  // Looks and constants are paired by index, so both arrays must keep the same order of sections.
  // Each look here is a single span whose colour must be set.
  for (std::size_t at = 0; at < std::size(prefixes); ++at) {
    EXPECT_EQ(TerminalColour(*prefixes[at].colour) + std::string(prefixes[at].text), expected[at]);
  }
}

}  // namespace
}  // namespace yestral::bulletin
