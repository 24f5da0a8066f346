// yestral-check's reading of the data files: one trap a row, the records each
// date shows agreeing with the run's own scan, the year at a glance, dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "check/check.h"
#include "check/lines.h"
#include "check/scan_reading.h"
#include "daydata/daydata.h"
#include "expected_bulletin.h"
#include "run/run.h"
#include "test_support.h"

namespace yestral::check {
namespace {

using testing::ReadWholeFile;
using testing::ScopedCurrentDirectory;
using testing::ScopedEnvironment;
using testing::TempDir;
using namespace std::string_literals;

// Most tables use June because it has 30 days: 01 to 30 are all dates, S31 is none, and S29 brings
// no leap year note as it does in February.
constexpr FileRole kJune{.kind = daydata::DataFileKind::kDay, .month = 6};
// The witticism file serves the whole year and its keys carry month and day, as in W0607, so its
// role has no month.
constexpr FileRole kWitticisms{.kind = daydata::DataFileKind::kWitticism, .month = std::nullopt};

using testing::DosLineEnds;

// Joins the printed findings in the order the report holds them, so one string comparison checks
// their number, order, places, severities and wording together. Findings that a long report only
// counts are not in the string.
std::string AllFindings(const FileReport& report) {
  std::string out;
  for (const Finding& finding : report.findings) out += FormatFinding("f", finding);
  return out;
}

// Does for changes what AllFindings does for findings. An empty string means that no change was
// made or proposed, which is how the tests of a second --fix use it.
std::string AllChanges(const std::vector<Change>& changes) {
  std::string out;
  for (const Change& change : changes) out += FormatChange("f", change);
  return out;
}

// Gives one unbroken word of x's, which is neither a key nor an end word, for texts of exact
// length. The space after a key counts as part of the text: "S07 " + Long(78) has a text of 1 + 78
// = 79 bytes, the most a bulletin shows, and Long(79) is one byte over.
std::string Long(std::size_t count) { return std::string(count, 'x'); }

// --- One trap a row, with everything found and the fixed file ---------------------

struct TrapCase {
  // Names the row in a failure message; nothing is compared with it.
  const char* trap;
  // A std::string rather than a C string, since some rows hold NUL bytes. Those rows need the s
  // suffix on their literal, or the bytes would end at the first NUL.
  std::string bytes;
  // The same bytes can be a trap under one role and none under another: S29 is an ordinary day in
  // June and a note in February, and S07 is shown from a day file but never from wit.wit.
  FileRole role;
  std::string findings;              // all of them, as printed for a file named "f"
  std::optional<std::string> fixed;  // the file after --fix; nothing when --fix leaves it
};

// Holds the table that two tests walk, built once at the first call. Positions are line and
// column, both from 1, with columns counted in bytes. In the first row "S01 visit the zoo" has its
// key in columns 1 to 3, "visit" from 5, "the" from 11 and "zoo" from 15, hence f:1:15. A row
// lists all the findings of its bytes, so a new kind of finding has to be added to each row that
// it touches.
const std::vector<TrapCase>& TrapCases() {
  static const std::vector<TrapCase> cases = {
      {"end word inside a text", "S01 visit the zoo\nS05 five\nB05 b\nz\n", kJune,
       "f:1:15: warning: the word \"zoo\" inside this text ends the scan for every day; it hides S05 on line 2 and B05"
       " on line 3, lost on day 5\n",
       "S01 visit the\xC2\xA0zoo\nS05 five\nB05 b\nz\n"},
      {"records after the end word", "S01 a\nz\nS02 b\nB03 c\n", kJune,
       "f:2:1: warning: end word \"z\": the 2 records after it are never shown (S02 on line 3 and B03 on line 4)\n",
       std::nullopt},
      {"more records after the end word than a message names", "z\nS01 a\nS02 b\nS03 c\nB04 d\nB05 e\nB06 f\n", kJune,
       "f:1:1: warning: end word \"z\": the 6 records after it are never shown (S01 on line 2, S02 on line 3, S03 on"
       " line 4, B04 on line 5 and 2 more)\n",
       std::nullopt},
      {"no end word", "S01 a\n", kJune, "f:2:1: warning: no end word: the file should end with a line holding \"z\"\n",
       std::nullopt},
      {"Ctrl-Z before the end word", "S01 a\r\nS02 b\x1a\r\nS03 c\r\nz\r\n", kJune,
       "f:2:6: warning: a Ctrl-Z (0x1A) ends the file here, before its end word: the record after it is never shown"
       " (S03 on line 3)\n",
       std::nullopt},
      {"Ctrl-Z with nothing after it", "S01 a\n\x1a", kJune,
       "f:2:1: warning: a Ctrl-Z (0x1A) ends the file here, before its end word: nothing after it is read\n",
       std::nullopt},
      {"key glued to a lone punctuation mark", "S07, picnic\nz\n", kJune,
       "f:1:1: warning: key \"S07,\" is glued to what follows it, so it never matches S07 and this record is never"
       " shown; put a space after the key\n",
       "S07 picnic\nz\n"},
      {"key glued to its text", "S07:30 picnic\r\nz\r\n", kJune,
       "f:1:1: warning: key \"S07:30\" is glued to what follows it, so it never matches S07 and this record is never"
       " shown; put a space after the key\n",
       "S07 :30 picnic\r\nz\r\n"},
      {"key in lower case", "s07 picnic\nz\n", kJune,
       "f:1:1: warning: key \"s07\" is in lower case; keys match only in upper case, so it never matches S07 and this"
       " record is never shown\n",
       "S07 picnic\nz\n"},
      {"key run into a letter", "S02Gandhi at Pietermaritzburg\nz\n", kJune,
       "f:1:1: warning: key S02 runs into the text in \"S02Gandhi\", so it never matches and this record is never"
       " shown; put a space after the key\n",
       "S02 Gandhi at Pietermaritzburg\nz\n"},
      {"byte order mark", "\xEF\xBB\xBFS01 first\r\nz\r\n", kJune,
       "f:1:1: warning: a UTF-8 byte order mark (EF BB BF) begins the file and is read as part of its first word,"
       " \"\\xEF\\xBB\\xBFS01\", so this record is never shown\n",
       "S01 first\r\nz\r\n"},
      {"byte order mark before a comment", "\xEF\xBB\xBFnotes\nz\n", kJune, "", std::nullopt},
      {"CR-only line ends", "S01 a\rS02 b\rz\r", kJune,
       "f:1:7: warning: a CR (0x0D) without a line feed after it ends no line: the run drops CRs, so the next line"
       " runs into this one; the file has 2 such line ends\n"
       "f:1:15: warning: no end word: the file should end with a line holding \"z\"\n",
       "S01 a\r\nS02 b\r\nz\r"},
      {"day 00", "S00 nothing\nz\n", kJune,
       "f:1:1: warning: S00 matches no date: days count from 01; this record is never shown\n", std::nullopt},
      {"day 32", "B32 nobody\nz\n", kJune,
       "f:1:1: warning: B32 matches no date: no month has a day 32; this record is never shown\n", std::nullopt},
      {"day the month does not have", "S31 nothing\nz\n", FileRole{.kind = daydata::DataFileKind::kDay, .month = 4},
       "f:1:1: warning: S31 matches no date: April has 30 days; this record is never shown\n", std::nullopt},
      {"month 13", "W1301 never\nz\n", kWitticisms,
       "f:1:1: warning: W1301 matches no date: there is no month 13; this record is never shown\n", std::nullopt},
      {"30 February", "W0230 never\nz\n", kWitticisms,
       "f:1:1: warning: W0230 matches no date: February has 28 days, 29 in leap years; this record is never shown\n",
       std::nullopt},
      {"29 February in a day file", "S29 leap day\nz\n", FileRole{.kind = daydata::DataFileKind::kDay, .month = 2},
       "f:1:1: note: S29 is shown only in leap years, the only ones with a 29 February\n", std::nullopt},
      {"29 February in the witticism file", "W0229 leap day\nz\n", kWitticisms,
       "f:1:1: note: W0229 is shown only in leap years, the only ones with a 29 February\n", std::nullopt},
      {"continuation records: after their entry, and with none before them",
       "S07   alone\nS07 entry\nS07   goes on\nS07    and on\nB07 other\nS07   after the other\nz\n", kJune,
       "f:1:1: note: this S07 record's text begins with more than one space, which marks it as going on with the S07"
       " record on the line before, but that line holds none: the export makes it an entry of its own\n"
       "f:6:1: note: this S07 record's text begins with more than one space, which marks it as going on with the S07"
       " record on the line before, but that line holds none: the export makes it an entry of its own\n",
       std::nullopt},
      {"witticism key in a day file", "W0607 witty\nz\n", kJune,
       "f:1:1: warning: W0607 is a witticism key, but a day file is scanned only for event (S) and birthday (B) keys,"
       " so it is never shown; it belongs in wit.wit\n",
       std::nullopt},
      {"event key in the witticism file", "S07 picnic\nz\n", kWitticisms,
       "f:1:1: warning: S07 is an event key, but wit.wit is scanned only for witticism (W) keys, so it is never shown;"
       " it belongs in a day file\n",
       std::nullopt},
      {"birthday key in the witticism file", "B07 someone\nz\n", kWitticisms,
       "f:1:1: warning: B07 is a birthday key, but wit.wit is scanned only for witticism (W) keys, so it is never"
       " shown; it belongs in a day file\n",
       std::nullopt},
      {"too few digits", "S7 picnic\nz\n", kJune,
       "f:1:1: warning: \"S7\" is not a key: an event or birthday key has two digits, as in S07; this record is never"
       " shown\n",
       std::nullopt},
      {"text over 79 bytes", "S07 " + Long(85) + "\nz\n", kJune,
       "f:1:83: warning: the text of S07 is 86 bytes long: the bulletin shows its first 79, and the rest, from here,"
       " is read again as words\n",
       "S07 " + Long(78) + "\nS07    " + Long(7) + "\nz\n"},
      {"text over 79 bytes with an end word in its rest", "S07 " + Long(78) + " zap more\nz\n", kJune,
       "f:1:83: warning: the text of S07 is 88 bytes long: the bulletin shows its first 79, and the rest, from here,"
       " is read again as words; there \"zap\" ends the scan\n"
       "f:1:84: warning: the word \"zap\" inside this text ends the scan for every day; no record after it is lost"
       " yet\n",
       "S07 " + Long(78) + "\nS07   \xC2\xA0zap more\nz\n"},
      {"text over 79 bytes with its own key in its rest", "S07 " + Long(78) + " S07 again\nz\n", kJune,
       "f:1:83: warning: the text of S07 is 89 bytes long: the bulletin shows its first 79, and the rest, from here,"
       " is read again as words; there S07 starts another record\n"
       "f:1:84: warning: S07 inside the text on this line makes a phantom record: day 7 shows \" again\" as an event\n",
       "S07 " + Long(78) + "\nS07   \xC2\xA0S07 again\nz\n"},
      {"key inside another record's text", "S01 meet at B05 noon\nz\n", kJune,
       "f:1:13: warning: B05 inside the text on this line makes a phantom record: day 5 shows \" noon\" as a"
       " birthday\n",
       "S01 meet at\xC2\xA0" "B05 noon\nz\n"},
      {"end word inside a comment", "# Notes on the zoo trips\nS01 a\nz\n", kJune,
       "f:1:16: warning: the word \"zoo\" on this line ends the scan for every day; it hides S01 on line 2, lost on"
       " day 1; --fix leaves it, since the line is no record of this file\n",
       std::nullopt},
      {"key inside a comment", "meet at B05 noon\nz\n", kJune,
       "f:1:9: warning: B05 inside the text on this line makes a phantom record: day 5 shows \" noon\" as a"
       " birthday\n",
       std::nullopt},
      {"NUL byte in a text", "S07 ab\0cd\nz\n"s, kJune,
       "f:1:7: warning: a NUL byte (0x00): the bulletin shows the text of S07 only up to here\n", std::nullopt},
      {"NUL byte inside a key word", "S0\0" "7 x\nz\n"s, kJune,
       "f:1:1: warning: \"S0\" is not a key: an event or birthday key has two digits, as in S07; this record is never"
       " shown\n"
       "f:1:3: warning: a NUL byte (0x00): the word is compared only up to it\n",
       std::nullopt},
      {"NUL byte after the end word", "S07 a\nz\n\0\nS08\0\n"s, kJune,
       "f:2:1: warning: end word \"z\": the record after it is never shown (S08 on line 4)\n", std::nullopt},
      {"traps after the end word", "S07 a\nz\ns08 zoo B09 \xEF\xBB\xBF\r\n", kJune,
       "f:2:1: warning: end word \"z\": the record after it is never shown (\"s08\" on line 3)\n", std::nullopt},
      {"empty text", "S07\nz\n", kJune, "f:1:1: warning: record S07 has no text: the bulletin gets an empty line for it\n",
       std::nullopt},
      {"end word inside a text ended by a Ctrl-Z", "S01 the zoo\x1a after\n", kJune,
       "f:1:9: warning: the word \"zoo\" inside this text ends the scan for every day; no record after it is lost"
       " yet\n"
       "f:1:12: warning: a Ctrl-Z (0x1A) ends the file here, before its end word: nothing after it is read\n",
       "S01 the\xC2\xA0zoo\x1a after\n"},
      {"key ended by a Ctrl-Z", "S07 a\nS08\x1a", kJune,
       "f:2:1: warning: record S08 has no text: the bulletin gets an empty line for it\n"
       "f:2:4: warning: a Ctrl-Z (0x1A) ends the file here, before its end word: nothing after it is read\n",
       std::nullopt},
      // A record that --fix writes again for another reason loses its CRs,
      // as the run reads it, and the findings say so.
      {"column counts a dropped CR", "S01 a\rb zoo\nz\n", kJune,
       "f:1:7: warning: a CR (0x0D) without a line feed after it, inside a word or a text: the run drops it and reads"
       " what stands around it as one; --fix drops it too, when it writes the record again\n"
       "f:1:9: warning: the word \"zoo\" inside this text ends the scan for every day; no record after it is lost"
       " yet\n",
       "S01 ab\xC2\xA0zoo\nz\n"},
      {"CRs in a record written again and in one left", "S01 one\r two zed\nS02 a\rb\r\rc\nz\n", kJune,
       "f:1:9: warning: a CR (0x0D) without a line feed after it, inside a word or a text: the run drops CRs and"
       " reads what stands around them as one; --fix drops the 1 in records that it writes again, and leaves the"
       " other 2, since line ends there would change what the bulletin shows\n"
       "f:1:14: warning: the word \"zed\" inside this text ends the scan for every day; it hides S02 on line 2, lost"
       " on day 2\n",
       "S01 one two\xC2\xA0zed\nS02 a\rb\r\rc\nz\n"},
      // A CR inside a word or a text ends no line: a line end there would
      // change what the bulletin shows.
      {"CR inside a key", "S0\r7 Battle of Midway ends\nz\n", kJune,
       "f:1:4: warning: a CR (0x0D) without a line feed after it, inside a word or a text: the run drops it and reads"
       " what stands around it as one; --fix leaves it, since a line end there would change what the bulletin"
       " shows\n",
       std::nullopt},
      {"CR inside a word of a text", "S09 Event n\rumber 8 of the day\nz\n", kJune,
       "f:1:13: warning: a CR (0x0D) without a line feed after it, inside a word or a text: the run drops it and"
       " reads what stands around it as one; --fix leaves it, since a line end there would change what the"
       " bulletin shows\n",
       std::nullopt},
      {"CR between words of a text, before a key", "S09 Event \rS10 ten\nz\n", kJune,
       "f:1:12: warning: S10 inside the text on this line makes a phantom record: day 10 shows \" ten\" as an"
       " event\n"
       "f:1:12: warning: a CR (0x0D) without a line feed after it, inside a word or a text: the run drops it and"
       " reads what stands around it as one; --fix drops it too, when it writes the record again\n",
       "S09 Event\xC2\xA0S10 ten\nz\n"},
      {"CR after a comment, before a key", "notes \rS10 ten\nz\n", kJune,
       "f:1:8: warning: S10 inside the text on this line makes a phantom record: day 10 shows \" ten\" as an"
       " event\n"
       "f:1:8: warning: a CR (0x0D) without a line feed after it ends no line: the run drops CRs, so the next line"
       " runs into this one\n",
       "notes \r\nS10 ten\nz\n"},
      {"CR line ends with a CR inside a word", "S01 a\rS02 n\rumber\rz\r", kJune,
       "f:1:7: warning: a CR (0x0D) without a line feed after it ends no line: the run drops CRs, so the next line"
       " runs into this one; the file has 3 such line ends, 1 of them inside words or texts, where --fix leaves"
       " them\n"
       "f:1:21: warning: no end word: the file should end with a line holding \"z\"\n",
       "S01 a\r\nS02 n\rumber\r\nz\r"},
      // Invisible bytes before a key hide its record.
      {"no-break space before a key", "S01 a\n\xC2\xA0S02 b\nz\n", kJune,
       "f:2:1: warning: a no-break space stands before the key and is read as part of its word, \"\\xC2\\xA0S02\","
       " so this record is never shown\n",
       std::nullopt},
      {"byte order mark in the middle", "S01 a\n\xEF\xBB\xBFS02 b\nz\n", kJune,
       "f:2:1: warning: a UTF-8 byte order mark (EF BB BF) stands before the key and is read as part of its word,"
       " \"\\xEF\\xBB\\xBFS02\", so this record is never shown\n",
       std::nullopt},
      {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBFS01 first\nz\n", kJune,
       "f:1:1: warning: a UTF-8 byte order mark (EF BB BF) begins the file and is read as part of its first word,"
       " \"\\xEF\\xBB\\xBF\\xEF\\xBB\\xBFS01\", so this record is never shown\n",
       "S01 first\nz\n"},
      {"no-break space before an end word", "S01 a\n\xC2\xA0zoo\nS02 b\nz\n", kJune, "", std::nullopt},
  };
  // Returning a reference is sound because the table is static and lives until the program ends.
  return cases;
}

// Runs check and fix over each row. The two are tested side by side because they have to agree: a
// trap that --fix cannot mend without changing what the file means is still reported, and its
// bytes stay as they are.
TEST(CheckDataFileTest, EachTrapGivesAllItsFindingsAndItsFix) {
  for (const TrapCase& trap : TrapCases()) {
    const FileReport report = CheckDataFile(trap.bytes, trap.role);
    // The row's name goes into the message because every row passes through this same line;
    // without it a failure would not tell which trap broke.
    EXPECT_EQ(AllFindings(report), trap.findings) << trap.trap;
    // The fix starts from the row's bytes, not from the report above, so it has to find the traps
    // by itself.
    const FixedFile fixed = FixDataFile(trap.bytes, trap.role);
    // A row without a fixed file stands for "left alone", so its own bytes are what is expected
    // back.
    EXPECT_EQ(fixed.bytes, trap.fixed.value_or(trap.bytes)) << trap.trap << "\n" << AllChanges(fixed.changes);
    // Ties the list of changes to the bytes in both directions: a file that --fix alters must say
    // so, and a file it leaves must claim no change.
    EXPECT_EQ(fixed.changes.empty(), !trap.fixed.has_value()) << trap.trap << "\n" << AllChanges(fixed.changes);
  }
}

// Fixing has to settle in one pass. If wrapping a text or joining a word made a new trap that
// --fix could mend, the second pass would alter the file again and this test would fail.
TEST(CheckDataFileTest, FixedFilesAreLeftAloneByASecondFix) {
  for (const TrapCase& trap : TrapCases()) {
    const FixedFile fixed = FixDataFile(trap.bytes, trap.role);
    // The report inside a FixedFile describes the bytes after the fix, so its changes are those
    // still to be made. Findings may well remain there, as for a missing end word, which --fix
    // does not add.
    EXPECT_TRUE(fixed.report.changes.empty()) << trap.trap << "\n" << AllChanges(fixed.report.changes);
    // Runs the fix on its own output under the same role, which also covers the rows whose first
    // pass changed nothing.
    const FixedFile again = FixDataFile(fixed.bytes, trap.role);
    EXPECT_EQ(again.bytes, fixed.bytes) << trap.trap;
    EXPECT_EQ(AllChanges(again.changes), "") << trap.trap;
  }
}

// Gives each record another kind of repair and compares the whole account of it. The records stand
// together in one file so that the test also shows how places are counted once an earlier record
// has grown by a line.
TEST(CheckDataFileTest, ChangesSayWhatTheyDoWhereTheyDoIt) {
  // The text of S06 is 1 + 90 = 91 bytes. The first record takes the space and 78 x's, 79 bytes in
  // all, and the other 12 go into a second S06 record whose four spaces mark it as a continuation.
  const FixedFile fixed =
      FixDataFile("s01 a\nS02:b\nS03, c\nS04 the zoo and B05\nS06 " + Long(90) + "\nS07 a S07 S08 zed\nz\n", kJune);
  EXPECT_EQ(AllChanges(fixed.changes),
            "f:1:1: fixed: key \"s01\" written S01\n"
            "f:2:1: fixed: space put after the key S02\n"
            "f:3:1: fixed: \",\" after the key S03 dropped\n"
            "f:4:1: fixed: \"zoo\" and \"B05\" joined to the words before them with no-break spaces\n"
            "f:5:1: fixed: text wrapped into 2 records of S06 and a word too long for a line cut\n"
            // S08 stays apart: with "zed" joined to it, it is no word of its own.
            "f:6:1: fixed: \"S07\" and \"zed\" joined to the words before them with no-break spaces\n");
  // The literal is broken before "B05" on purpose: B, 0 and 5 are hexadecimal digits, so without
  // the break the compiler would read them as part of the \xA0 escape. Before "zoo", "S07" and
  // "zed" no break is needed, as z and S are no such digits.
  EXPECT_EQ(fixed.bytes, "S01 a\nS02 :b\nS03 c\nS04 the\xC2\xA0zoo and\xC2\xA0" "B05\nS06 " + Long(78) + "\nS06    " +
                             Long(12) + "\nS07 a\xC2\xA0S07 S08\xC2\xA0zed\nz\n");
  // Each trap in this input is one that --fix can mend, so the report on the fixed bytes has to be
  // empty, notes included.
  EXPECT_EQ(AllFindings(fixed.report), "");
}

// --fix keeps every byte that it does not speak of: the CRs of a record it
// writes again, which the run drops, are told as dropped.
TEST(CheckDataFileTest, CrsDroppedWithARecordWrittenAgainAreTold) {
  // Each record has a reason to be written again apart from its CRs: an end word in the text of
  // S01, a lower case key that reads as s02 once its CR is gone, and a text too long for one line
  // in S03. The CRs number one, one and two, which brings out both the singular and the plural
  // wording.
  const FixedFile fixed = FixDataFile("S01 one\r two zed\ns0\r2 b\nS03 c\r\rd " + Long(90) + "\nz\n", kJune);
  EXPECT_EQ(AllChanges(fixed.changes),
            "f:1:1: fixed: \"zed\" joined to the word before it with a no-break space and a CR without a line feed"
            " dropped, as the run drops it\n"
            "f:2:1: fixed: key \"s02\" written S02 and a CR without a line feed dropped, as the run drops it\n"
            "f:3:1: fixed: text wrapped into 3 records of S03, a word too long for a line cut and 2 CRs without a line"
            " feed dropped, as the run drops them\n");
  // No CR may survive here, because every record that held one was written again. In a record that
  // --fix leaves alone the CRs stay, as rows of the trap table show.
  EXPECT_EQ(fixed.bytes.find('\r'), std::string::npos);
  EXPECT_EQ(AllFindings(fixed.report), "");
}

// --fix keeps every byte that it does not speak of: the blanks between the
// key and a text it writes again (a continuation's mark among them) and after
// it stay as they were where they fit in what the scan reads, and are told
// where they do not. A text of blanks alone has no words to write again.
TEST(CheckDataFileTest, BlanksAroundARecordWrittenAgainStayOrAreTold) {
  // The changes are compared along with the bytes, so blanks that vanish without a word about them
  // fail the row just as blanks lost by mistake do.
  struct Case {
    std::string bytes;
    std::string fixed;
    std::string changes;
  };
  // Shared by the rows where all blanks survive: the message speaks of the joined word alone,
  // which is the claim that nothing else was touched.
  const std::string joined = "f:2:1: fixed: \"zed\" joined to the word before it with a no-break space\n";
  // Two rows turn on the 79 bytes a text can have, since a no-break space takes two bytes in
  // UTF-8. With 70 x's the joined text is 1 + 70 + 2 + 3 = 76 bytes, and six blanks after it would
  // make 82, so they are dropped. With 73 x's after two spaces the text is exactly 79 bytes and
  // joining makes it 80, so the two spaces become one. In the B02 row three spaces mark a
  // continuation and have to stay three.
  const std::vector<Case> cases = {
      {"S01 a\nS02 one zed \t\nz\n", "S01 a\nS02 one\xC2\xA0zed \t\nz\n", joined},
      {"S01 a\nS02\tone zed\r\nz\n", "S01 a\nS02\tone\xC2\xA0zed\r\nz\n", joined},
      {"B02 Anna Maria\nB02   von zed (1990)\nz\n", "B02 Anna Maria\nB02   von\xC2\xA0zed (1990)\nz\n", joined},
      {"S01 a\nS02 one zed\f\nz\n", "S01 a\nS02 one\xC2\xA0zed\f\nz\n", joined},
      {"S01 a\nS02 " + Long(70) + " zed" + std::string(6, ' ') + "\nz\n",
       "S01 a\nS02 " + Long(70) + "\xC2\xA0zed\nz\n",
       "f:2:1: fixed: \"zed\" joined to the word before it with a no-break space and the blanks after the text"
       " dropped\n"},
      {"S01 a\nS02  " + Long(73) + " zed\nz\n", "S01 a\nS02 " + Long(73) + "\xC2\xA0zed\nz\n",
       "f:2:1: fixed: \"zed\" joined to the word before it with a no-break space and the blanks between the key and"
       " the text written as one space\n"},
      {"S01 a\ns02" + std::string(100, ' ') + "\nz\n", "S01 a\nS02" + std::string(100, ' ') + "\nz\n",
       "f:2:1: fixed: key \"s02\" written S02\n"},
  };
  // The input bytes serve as the label of a failing row, since these rows have no name.
  for (const Case& c : cases) {
    const FixedFile fixed = FixDataFile(c.bytes, kJune);
    EXPECT_EQ(fixed.bytes, c.fixed) << c.bytes;
    EXPECT_EQ(AllChanges(fixed.changes), c.changes) << c.bytes;
    // The result has to be stable as well: blanks that were kept must not be dropped by the next
    // pass.
    EXPECT_EQ(FixDataFile(fixed.bytes, kJune).bytes, fixed.bytes) << c.bytes;
  }
}

// A no-break space is the single byte FF in code page 437 and A0 in Latin-1, while the calls
// without an encoding write the UTF-8 pair C2 A0. Written in the wrong encoding it would show up
// in the bulletin as some other character.
TEST(CheckDataFileTest, TheNoBreakSpaceFollowsTheEncoding) {
  EXPECT_EQ(FixDataFile("S01 the zoo\nz\n", kJune, Encoding::kCp437).bytes, "S01 the\xFFzoo\nz\n");
  EXPECT_EQ(FixDataFile("S01 the zoo\nz\n", kJune, Encoding::kLatin1).bytes, "S01 the\xA0zoo\nz\n");
}

// Guards against false alarms: the files here come close to traps without being any, and neither
// the check nor the fix may react to them.
TEST(CheckDataFileTest, CleanFilesHaveNoFindingsAndStayByteForByte) {
  // The near misses are S30, the last day of June; a tab in place of the space after a key; a text
  // of exactly 79 bytes; a Ctrl-Z after the end word, where nothing is left to lose; lines without
  // a key; and a NUL after the end. The last literal needs its s suffix to keep that NUL.
  for (const auto& [bytes, role] : std::vector<std::pair<std::string, FileRole>>{
           {"S01 a\nB01 b\n\nS30\tthirty\nz\n", kJune},
           {"S07 " + Long(78) + "\nz\n", kJune},  // exactly 79 bytes of text
           {"W0101 New year.\r\nW1231 Old year.\r\nz\r\n\x1a", kWitticisms},
           {"comment lines are passed over\nS01 a\r\nz\nold records may follow a line of their own\n\x1a\0"s, kJune}}) {
    const FileReport report = CheckDataFile(bytes, role);
    EXPECT_EQ(AllFindings(report), "") << bytes;
    // A change proposed without a finding would alter a file for no stated reason, so the proposed
    // changes are checked apart from the findings.
    EXPECT_TRUE(report.changes.empty()) << bytes;
    const FixedFile fixed = FixDataFile(bytes, role);
    EXPECT_EQ(fixed.bytes, bytes);
  }
}

// Puts three different kinds of trap on three lines: a key in lower case, a key inside a text and
// a glued key. The report has to sort them by place, not group them by kind.
TEST(CheckDataFileTest, FindingsAreOrderedByLineAndColumn) {
  // The second place is column 10 because "S01 meet " takes up the nine bytes before B02.
  EXPECT_EQ(AllFindings(CheckDataFile("s01 a\nS01 meet B02 here\nS03,\nz\n", kJune)),
            "f:1:1: warning: key \"s01\" is in lower case; keys match only in upper case, so it never matches S01 and"
            " this record is never shown\n"
            "f:2:10: warning: B02 inside the text on this line makes a phantom record: day 2 shows \" here\" as a"
            " birthday\n"
            "f:3:1: warning: key \"S03,\" is glued to what follows it, so it never matches S03 and this record is never"
            " shown; put a space after the key\n");
}

TEST(CheckDataFileTest, EndWordInsideATextNamesOnlyTheDatesItStops) {
  // The scan for S01 takes "zap" as part of its text; every other scan stops.
  EXPECT_EQ(AllFindings(CheckDataFile("S01 after the zap\nS02 b\nz\n", kJune)),
            "f:1:15: warning: the word \"zap\" inside this text ends the scan for every day; it hides S02 on line 2,"
            " lost on day 2\n");
  // A witticism date has a single key, so the scan for 01-01 takes "zany" as text and is spared,
  // which leaves 01-02 to 12-31. In a day file the word in the text of S01 still stops the scan
  // for B01, so there the message can say "every day".
  EXPECT_EQ(AllFindings(CheckDataFile("W0101 zany\nW0102 b\nz\n", kWitticisms)),
            "f:1:7: warning: the word \"zany\" inside this text ends the scan for dates 01-02 to 12-31; it hides W0102"
            " on line 2, lost on date 01-02\n");
}

// Checks the counts behind the messages. S01 is shown, as its own scan takes "zoo" for text. S02
// and B04 are hidden by that word, s03 is hidden by its lower case and counted under S03, the key
// it fails to match, and S04 comes after the end word.
TEST(CheckDataFileTest, HiddenRecordsAreCountedForTheirKeys) {
  const FileReport report = CheckDataFile("S01 the zoo\nS02 lost\ns03 lower\nB04 fine\nz\nS04 late\n", kJune);
  using ShownHidden = std::pair<std::size_t, std::size_t>;
  // Gives 99 and 99 for a key that the report does not have. No count in this small file comes
  // near that, so a missing key fails plainly and cannot pass for a key with nothing shown or
  // hidden.
  const auto outcome = [&report](const std::string& key) {
    const auto found = report.keys.find(key);
    return found == report.keys.end() ? ShownHidden(99, 99) : ShownHidden(found->second.shown, found->second.hidden);
  };
  EXPECT_EQ(outcome("S01"), ShownHidden(1, 0));
  EXPECT_EQ(outcome("S02"), ShownHidden(0, 1));
  EXPECT_EQ(outcome("S03"), ShownHidden(0, 1));
  EXPECT_EQ(outcome("S04"), ShownHidden(0, 1));
  EXPECT_EQ(outcome("B04"), ShownHidden(0, 1)) << "the zoo stops the scan for B04 too";
  // The report has entries only for keys that some date of the month can ask for, so a key past
  // the month's end is absent rather than present with zeros.
  EXPECT_EQ(report.keys.count("S31"), 0U) << "June has no 31st";
}

// A file of thousands of traps: the report keeps the first 1000 findings by
// place, warnings and notes alike, and counts every other one by its kind,
// those found after the lines (the missing end word) too.
TEST(CheckDataFileTest, OnlyTheFirstThousandFindingsAreKeptAndTheRestCounted) {
  // February is needed for the notes: S29 is a date of leap years only there, so it gives a note
  // where another month would give nothing.
  constexpr FileRole kFebruary{.kind = daydata::DataFileKind::kDay, .month = 2};
  std::string bytes;
  // Makes 3000 lines in turn of one warning and one note, and no end word. That is 1500 warnings
  // from the lines, one more for the missing end word, and 1500 notes.
  for (int i = 0; i < 1500; ++i) bytes += "s01 a\nS29 b\n";
  // Both ways of reading a file have to keep to the same limit and count alike, so each report
  // goes through the same checks.
  for (const FileReport& report : {CheckDataFile(bytes, kFebruary), FindTraps(bytes, kFebruary)}) {
    ASSERT_EQ(report.findings.size(), 1000U);
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
      const Finding& finding = report.findings[i];
      // Each line has one finding at its first column, so finding i belongs to line i + 1. A gap
      // here would mean that the report kept some later finding in place of an earlier one.
      ASSERT_EQ(finding.position, (Position{.line = i + 1, .column = 1}));
      // An even index is an odd line, which holds the lower case key and so a warning; the lines
      // between them hold the notes. The limit must not prefer one severity over the other.
      ASSERT_EQ(finding.severity, i % 2 == 0 ? Severity::kWarning : Severity::kNote) << finding.message;
    }
    // The 1000 kept findings are 500 of each kind. That leaves 1501 - 500 = 1001 warnings and 1500
    // - 500 = 1000 notes to be counted only.
    EXPECT_EQ(report.warnings_left_out, 1001U);
    EXPECT_EQ(report.notes_left_out, 1000U);
  }
}

// The loss depends on the role. Without a day file the bulletins of that month are not written at
// all, while without the witticism file each bulletin is written but ends early.
TEST(CheckDataFileTest, MissingFilesSayWhatTheBulletinLoses) {
  EXPECT_EQ(MissingFileFinding(kJune).message,
            "the run cannot open this file: on every day of June it writes no bulletin, only \"Yest.??? Does Not"
            " Exist !\"");
  EXPECT_EQ(MissingFileFinding(kWitticisms).message,
            "the run cannot open this file: every bulletin ends after its birthdays, without a witticism or the"
            " reminder");
}

#if YESTRAL_FAULT_SEAM  // faults can be injected in the test builds only
// Replacing a file must be all or nothing, since the file holds the user's own records: a failure
// at either step leaves the former bytes in place and no half-made file beside them.
TEST(ReplaceFileTest, AFailedStageOrCommitLeavesTheFileAsItWas) {
  TempDir dir;
  const std::filesystem::path file = dir.Write("yest.jun", "s01 a\nz\n");
  // Takes the two steps one at a time, so that a failure in the commit is met with the stage
  // already done.
  for (const platform::Fault fault : {platform::Fault::kStage, platform::Fault::kCommit}) {
    platform::InjectFault(fault);
    EXPECT_FALSE(platform::ReplaceWholeFile(file.string(), "S01 a\nz\n"));
    // Disarms the fault before anything is read back, so that the checks below and the next round
    // do not run into it.
    platform::ClearFaults();
    EXPECT_EQ(ReadWholeFile(file), "s01 a\nz\n");
    // Counts the entries of the directory: the one left has to be the data file itself, so a
    // staged copy that was not removed would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing left beside it";
  }
  // The same call succeeds with no fault set, which shows that the refusals above came from the
  // faults and not from the name or the directory.
  EXPECT_TRUE(platform::ReplaceWholeFile(file.string(), "S01 a\nz\n"));
  EXPECT_EQ(ReadWholeFile(file), "S01 a\nz\n");
}
#endif  // YESTRAL_FAULT_SEAM

TEST(UnifiedDiffTest, ShowsChangedLinesWithContext) {
  EXPECT_EQ(UnifiedDiff("f", "a\nb\n", "a\nb\n"), "");
  EXPECT_EQ(UnifiedDiff("f", "s01 x\nS02 y\nz\n", "S01 x\nS02 y\nz\n"),
            "--- f\n+++ f\n@@ -1,3 +1,3 @@\n-s01 x\n+S01 x\n S02 y\n z\n");
}

// --- The configuration file ------------------------------------------------------------

TEST(CheckConfigurationTest, ValuesTheRunCutsOrCannotUse) {
  // The check looks at the disk to tell whether a bulletin could be created, so the test needs a
  // real directory. The one made here, "out", serves both as a good place for a bulletin and as a
  // name that is refused because it is a directory.
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "out");
  // The bulletin names in the table are relative, so they are looked up from the temporary
  // directory and not from wherever the tests were started.
  const ScopedCurrentDirectory cd(dir.path());
  struct Case {
    const char* what;
    std::string bytes;
    std::string findings;
  };
  // The longest prefix that works. The run reads 23 bytes, so one byte more fills the read and
  // leaves the line feed behind, where it ends the bulletin name before it has begun.
  const std::string prefix22(22, 'p');
  // The columns follow from the run's limits. A prefix of 30 bytes is cut after 23, so the rest
  // begins at column 24, or at 25 when a CR stands before the cut. A bulletin name of 40 bytes is
  // cut after 31, so its first lost byte is at column 32, or at 35 behind three CRs. The CRs do
  // not use up the limit, but they do count in the column.
  const Case cases[] = {
      {"usual values", "data\\\r\ntoday.txt\r\n", ""},
      {"a bulletin in a directory", "\nout/today.txt\n", ""},
      {"a prefix of 22 bytes", prefix22 + "\ntoday.txt\n", ""},
      {"a prefix of 23 bytes", prefix22 + "q\r\ntoday.txt\r\n",
       "f:1:23: warning: the data prefix fills all 23 bytes the run reads, so the line feed after it is left to end the"
       " bulletin name, which is then empty: no bulletin is written; the prefix can have at most 22 bytes\n"},
      {"a prefix of 23 bytes, the file's last", prefix22 + "/",
       "f:1:23: warning: the data prefix fills all 23 bytes the run reads and the file ends after them, so the"
       " bulletin name is empty: no bulletin is written; the prefix can have at most 22 bytes\n"},
      {"a look-ahead", "\ntoday.txt\nahead 7\n", ""},
      {"another third line", "\ntoday.txt\r\nahead of time\r\nmore\n",
       "f:3:1: warning: line 3 is \"ahead of time\", but the run takes only \"ahead N\" there, with N from 1 to 31,"
       " for a \"Coming up\" section of the next N days' birthdays; it makes none and reads the line no further\n"},
      {"a prefix of 30 bytes", prefix22 + "q1234567\ntoday.txt\n",
       "f:1:24: warning: the data prefix is 30 bytes long, but the run reads only 23; it takes the rest of this line,"
       " from here, as the bulletin name\n"},
      {"a bulletin name over 31 bytes", "\n" + std::string(40, 'n') + "\n",
       "f:2:32: warning: the bulletin name is 40 bytes long, but the run reads only 31; the bulletin is written to \"" +
           std::string(31, 'n') + "\"\n"},
      {"no bulletin name", "data/\n",
       "f:2:1: warning: no bulletin name: the run cannot create its bulletin and ends with \"Bulletin File Not"
       " Written\"\n"},
      {"a bulletin in a missing directory", "\nnowhere/today.txt\n",
       "f:2:1: warning: the bulletin \"nowhere/today.txt\" is refused: its directory does not exist; the run ends"
       " with \"Bulletin File Not Written\"\n"},
      {"a bulletin that is a directory", "\nout\n",
       "f:2:1: warning: the bulletin \"out\" is refused: it is a directory; the run ends with \"Bulletin File Not"
       " Written\"\n"},
      // Columns count the bytes on disk, the CRs the run drops included.
      {"CRs inside a long bulletin name", "data/\r\n\r\r\r" + std::string(40, 'n') + "\r\n",
       "f:2:35: warning: the bulletin name is 40 bytes long, but the run reads only 31; the bulletin is written to \"" +
           std::string(31, 'n') + "\"\n"},
      {"a CR inside a long prefix", prefix22 + "\rq1234567\ntoday.txt\n",
       "f:1:25: warning: the data prefix is 30 bytes long, but the run reads only 23; it takes the rest of this line,"
       " from here, as the bulletin name\n"},
      // Bytes no one sees are findings, and are shown escaped.
      {"a byte order mark on line 1", "\xEF\xBB\xBF\r\ntoday.txt\r\n",
       "f:1:1: warning: a UTF-8 byte order mark (EF BB BF) begins line 1 and is read as part of the data prefix,"
       " \"\\xEF\\xBB\\xBF\", so every data file the run opens has a name that begins with it\n"},
      {"a byte order mark on line 2", "\n\xEF\xBB\xBFtoday.txt\n",
       "f:2:1: warning: a UTF-8 byte order mark (EF BB BF) begins line 2 and is read as part of the bulletin name,"
       " \"\\xEF\\xBB\\xBFtoday.txt\", so the bulletin is written to a file whose name begins with it\n"},
      {"a blank after the bulletin name", "\ntoday.txt \r\n",
       "f:2:10: warning: the bulletin name \"today.txt \" ends with blanks, which the run keeps: the bulletin is"
       " written to a file whose name ends with them, not to \"today.txt\"\n"},
      {"a blank ending a bulletin name of exactly 31 bytes", "\n" + std::string(30, 'n') + "\t\n",
       "f:2:31: warning: the bulletin name \"" + std::string(30, 'n') + "\\x09\" ends with blanks, which the run"
       " keeps: the bulletin is written to a file whose name ends with them, not to \"" + std::string(30, 'n') +
           "\"\n"},
      {"a tab and a no-break space after the prefix", "data/\t\xC2\xA0\ntoday.txt\n",
       "f:1:6: warning: the data prefix \"data/\\x09\\xC2\\xA0\" ends with blanks, which the run keeps: the names of"
       " its data files have them, as \"data/\\x09\\xC2\\xA0yest.jan\"\n"},
      {"a byte that is no ASCII on line 3", "\ntoday.txt\nah\xC3\xA9 3\n",
       "f:3:1: warning: line 3 is \"ah\\xC3\\xA9 3\", but the run takes only \"ahead N\" there, with N from 1 to 31,"
       " for a \"Coming up\" section of the next N days' birthdays; it makes none and reads the line no further\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    // The findings are joined in the order they are returned, so a row with an empty string also
    // asserts that the check found nothing at all.
    for (const Finding& finding : CheckConfigurationFile(c.bytes)) out += FormatFinding("f", finding);
    EXPECT_EQ(out, c.findings) << c.what;
  }
}

// --- Agreement with the run ---------------------------------------------------------------

// Data bytes made of the pieces that matter to the scan, in random order.
std::string RandomData(std::uint32_t seed, const std::vector<std::string_view>& keys) {
  // Space and line feed are listed more than once so that they come up more often and the result
  // breaks into words and lines. The long run of a's lets a few pieces pass the 79 byte limit. The
  // NUL piece is given its length, since a string_view made from the bare literal would be empty.
  static const std::vector<std::string_view> kPieces = {
      " ", " ", " ", "\n", "\n", "\r", "\t", "\v", std::string_view("\0", 1), ",", "x", "words ", "zz", "z",
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
  // The standard fixes the output of mt19937 for a given seed, and taking remainders avoids the
  // library's distributions, whose results may differ between implementations. A failing seed
  // therefore gives the same bytes everywhere.
  std::mt19937 random(seed);
  std::string out;
  // Between 40 and 159 pieces.
  const std::size_t pieces = 40 + random() % 120;
  for (std::size_t i = 0; i < pieces; ++i) {
    // About one piece in three is a key. Keys are not set at line starts, so many land inside
    // texts or run into other words, which is where the check and the run could come to differ.
    if (random() % 3 == 0) {
      out += keys[random() % keys.size()];
    } else {
      out += kPieces[random() % kPieces.size()];
    }
  }
  // Puts a Ctrl-Z into about one file in four, at any place, even within a key. The + 1 lets it
  // come after the last byte too, and keeps the divisor above zero.
  if (random() % 4 == 0) out.insert(random() % (out.size() + 1), "\x1a");
  return out;
}

// One pair of files for a whole data set: the day file is written under the names of all twelve
// months, so the same bytes are read with 28 to 31 days in mind.
struct Fixture {
  std::string day_file;
  std::string witticism_file;
};

std::vector<Fixture> Fixtures() {
  // Six pairs written by hand for cases that chance would seldom make: an end word or a key inside
  // a text, keys and texts split by CR and NUL, a file ended by Ctrl-Z, empty files, and texts of
  // 79, 80 and 81 bytes. In "S04 " + Long(78) + "zebra" the text is full exactly before "zebra",
  // which is then read as a word and ends the scan.
  std::vector<Fixture> fixtures = {
      {"S01 visit the zoo\nB01 b\nS02 meet at B03 noon\nS04 " + Long(78) + "zebra S04 cut\nS05\nz\nS06 late\n",
       "W0101 zest\nW0102 a\nW0607 " + Long(80) + " W0607 rest\nz\n"},
      {"S0\r7 split by a CR\nS07\0 nul after key\nS08 t\0ext\nS09 \x1a after"s, "W0607 no end word"},
      {"", ""},
      {"S31 " + Long(78) + "\nS31 " + Long(79) + "\nS31 " + Long(79) + "z\nB31 x\n", "\n\n\nW1231\tend\n"},
      // Texts cut at the limit inside a word: the rest of the word is a word.
      {"S04 " + Long(78) + "zebra S04 cut\nS04 after\nz\n", "W0101 " + Long(78) + "W0101 again\nz\n"},
      {"S04 " + Long(78) + "S04 S04 " + Long(78) + "S04 x\nz\n", "W0101 " + Long(78) + "W0101" + Long(79) + "\n"},
  };
  // S29 and S31 are dates in some months only, and s07 never matches, so the random files also
  // hold records that no date shows. "W0607," does the same for the witticisms.
  const std::vector<std::string_view> day_keys = {"S01", "B01", "S07", "B07", "S10", "S29", "S31", "B31", "s07"};
  const std::vector<std::string_view> witticism_keys = {"W0101", "W0607", "W1231", "W0229", "W0607,"};
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    // The two seeds of a pair are 100 apart, so the ranges 1 to 12 and 101 to 112 never meet and
    // the two files of a pair do not come from the same sequence.
    fixtures.push_back({RandomData(seed, day_keys), RandomData(seed + 100, witticism_keys)});
  }
  return fixtures;
}

// The texts each key's scan shows, by the positional scan the check reads
// files through.
class ShownTexts {
 public:
  // The whole scan happens while the object is built, and afterwards it is only read. The slots of
  // shown_ follow the positions of the keys in keys_, since a match names its key by that
  // position, so shown_ is sized from the key set before the scan begins.
  ShownTexts(std::string_view bytes, const FileRole& role) : text_(bytes), keys_(KeysFor(role)), shown_(keys_.size()) {
    daydata::ScanFileLines(text_, keys_, [this](const Line& line) {
      // A line can hold more than one match, as when a key inside a text makes a phantom record,
      // so all of them are taken, in the order of the scan. Each text is stored as a string of its
      // own.
      for (const daydata::KeyMatch& match : line.matches) shown_[match.key].emplace_back(ShownText(text_, match));
    });
  }
  // A key that is no date of this role, such as S31 for June, gives an empty list and not an
  // error. That list is static so that the reference stays good after the call; the others live as
  // long as the object.
  [[nodiscard]] const std::vector<std::string>& For(const std::string& key) const {
    static const std::vector<std::string> kNone;
    const std::optional<std::size_t> found = keys_.Find(key);
    return found ? shown_[*found] : kNone;
  }

 private:
  // The order of these members matters: C++ initialises them as they are declared, and shown_
  // takes its size from keys_.
  DataFileText text_;
  KeySet keys_;
  std::vector<std::vector<std::string>> shown_;
};

// The bulletin a date gets by the check's account of the files.
std::string BulletinByTheCheck(const ShownTexts& day_file, const ShownTexts& witticisms, int month, int day) {
  // The day comes first here, the other way round from this function's own parameters. Both are
  // plain ints, so the compiler would not notice a swap.
  const daydata::KeyDigits digits = daydata::FormKeyDigits(day, month);
  // Returns a copy of the texts, which then goes into the lists of the expected bulletin.
  const auto texts = [&digits](const ShownTexts& shown, daydata::KeyKind kind) {
    return shown.For(daydata::FormKey(kind, digits));
  };
  // Only the day is passed on beside the texts; the month has already had its effect through the
  // choice of the day file and the witticism key.
  return testing::ExpectedBulletin({.events = texts(day_file, daydata::KeyKind::kEvent),
                                    .births = texts(day_file, daydata::KeyKind::kBirthday),
                                    .witticisms = texts(witticisms, daydata::KeyKind::kWitticism)},
                                   day);
}

// Compares two independent accounts of the same files: the bulletin that the run writes, byte for
// byte, and the one put together from what the check says is shown. It does so for each date of
// each of the 18 fixtures, since a difference may show on one date only, such as the one whose own
// record holds the end word.
TEST(CheckAgreementTest, EveryDateShowsTheRecordsTheRunWrites) {
  for (const Fixture& fixture : Fixtures()) {
    TempDir dir;
    // The empty first line is the data prefix, so the run looks for its data files in the current
    // directory, where they are written below.
    dir.Write("yestral.cfg", "\ntoday.txt\n");
    // One reading for each month, although the bytes are the same, because the set of keys depends
    // on the number of days in the month.
    std::vector<std::unique_ptr<ShownTexts>> day_files;
    for (int month = 1; month <= 12; ++month) {
      dir.Write(std::string(daydata::DayFileBaseName(month)), fixture.day_file);
      const FileRole role{.kind = daydata::DataFileKind::kDay, .month = month};
      day_files.push_back(std::make_unique<ShownTexts>(fixture.day_file, role));
      // The report counts what the same reading shows.
      const FileReport report = CheckDataFile(fixture.day_file, role);
      // Ties the numbers in the report to the texts: what it counts as shown for a key has to be
      // as many records as the scan gives for it. Without this the year at a glance could count
      // wrongly while the bulletins still agreed.
      for (const auto& [key, outcome] : report.keys) ASSERT_EQ(outcome.shown, day_files.back()->For(key).size()) << key;
    }
    dir.Write("wit.wit", fixture.witticism_file);
    const ShownTexts witticisms(fixture.witticism_file, kWitticisms);
    // The run works with names relative to the current directory. This object is declared after
    // the temporary directory and so is destroyed first, which leaves the directory before it goes
    // away.
    const ScopedCurrentDirectory cd(dir.path());
    // Keeps the PATH of the machine out of the result while the run is called.
    const ScopedEnvironment path("PATH", "");
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(month); ++day) {
        // The bulletin has the same name for every date, so it must be read back right after its
        // own run. A run that did not complete stops the test here, before the bulletin of an
        // earlier date could be taken for this one.
        ASSERT_EQ(run::RunBulletin({.month = month, .day = day}), run::kExitComplete);
        ASSERT_EQ(ReadWholeFile(dir.path() / "today.txt"),
                  BulletinByTheCheck(*day_files[static_cast<std::size_t>(month - 1)], witticisms, month, day))
            << "on " << month << "-" << day << " with day file\n"
            << ::testing::PrintToString(fixture.day_file) << "\nand witticisms\n"
            << ::testing::PrintToString(fixture.witticism_file);
      }
    }
  }
}

// The same promise as for the trap table, here on random bytes where traps overlap in ways that
// nobody listed. It asks only that nothing fixable is left; findings that --fix cannot mend may
// remain.
TEST(CheckAgreementTest, FixLeavesNothingToFixAndASecondFixChangesNothing) {
  for (const Fixture& fixture : Fixtures()) {
    // Each file is fixed under its own role. June stands for all the day files here, since no run
    // is compared.
    for (const auto& [bytes, role] : {std::pair(fixture.day_file, kJune), std::pair(fixture.witticism_file, kWitticisms)}) {
      const FixedFile fixed = FixDataFile(bytes, role);
      // The report that comes with the fixed bytes must propose nothing more, while the next line
      // checks the same by doing it. A difference between the two would mean that the proposals
      // and the actual fix had drifted apart.
      EXPECT_EQ(AllChanges(fixed.report.changes), "") << ::testing::PrintToString(bytes);
      EXPECT_EQ(FixDataFile(fixed.bytes, role).bytes, fixed.bytes) << ::testing::PrintToString(bytes);
    }
  }
}

// --- The year at a glance -------------------------------------------------------------

CheckedDataSet SmallDataSet() {
  // The set has 13 places: the day files of January to December at 0 to 11 and the witticism file
  // last. The loop below fills the first twelve, and the last is set after it.
  CheckedDataSet data_set;
  std::string june;
  // Ten records on one day are one more than a single digit can show, so the cell for 2 June
  // becomes "+" while the totals still count all ten.
  for (int i = 0; i < 10; ++i) june += "S02 one of ten\n";
  // The text of S01 holds an end word, so S08 behind it is hidden. S07 and B07 come before it and
  // are not affected, which is why S01 stands near the end.
  june += "S07 a\nS07 b\nB07 c\nS01 the zoo\nS08 hidden\nz\n";
  for (int month = 1; month <= 12; ++month) {
    DataFile& file = data_set.at(static_cast<std::size_t>(month - 1));
    file.role = {.kind = daydata::DataFileKind::kDay, .month = month};
    file.read = ReadOutcome::kRead;
    // The other months hold just the end word: they are read without a finding and show no event
    // or birthday.
    file.report = CheckDataFile(month == 6 ? june : "z\n", file.role);
  }
  data_set.back().role = kWitticisms;
  data_set.back().read = ReadOutcome::kRead;
  // W0301 falls in March, whose day file is taken away below. No bulletin is written then, so this
  // witticism must not be counted.
  data_set.back().report = CheckDataFile("W0607 one\nW0101 two\nW0301 three\nz\n", kWitticisms);
  // Missing and too large both leave a file without a report, so only the outcome of the reading
  // tells them apart: a missing day file is known to show nothing, while nothing can be said about
  // a file that was not checked.
  data_set.at(2).report.reset();  // the run cannot open March's day file
  data_set.at(2).read = ReadOutcome::kMissing;
  data_set.at(3).report.reset();  // April's could not be checked
  data_set.at(3).read = ReadOutcome::kTooLarge;
  return data_set;
}

TEST(FormatYearTest, CellsCountWhatEachDateShowsAndMarkTraps) {
  const std::string year = FormatYear(SmallDataSet());
  std::istringstream lines(year);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    // Each row has to fit a terminal of 80 columns, even in months of 31 days.
    EXPECT_LE(line.size(), 80U) << line;
    rows.push_back(line);
  }
  // Takes the first row that starts with the given word and the rows after it, up to the count,
  // each with its line feed back. If no row starts that way the result is empty and the comparison
  // fails.
  const auto rows_from = [&rows](std::string_view start, std::size_t count) {
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [start](const std::string& r) { return r.starts_with(start); });
    std::string out;
    for (auto row = found; row != rows.end() && row < found + static_cast<std::ptrdiff_t>(count); ++row) {
      out += *row + "\n";
    }
    return out;
  };
  // March is missing and so shows dots, known to be nothing, with "-" under each date. April was
  // not checked and shows "?" instead. The witticism of 1 March appears nowhere.
  EXPECT_EQ(rows_from("March", 5),
            "March     events     .......... .......... .......... .\n"
            "          birthdays  .......... .......... .......... .\n"
            "          witticisms .......... .......... .......... .\n"
            "          marks      ---------- ---------- ---------- -\n"
            "April     events     ?????????? ?????????? ??????????\n");
  // In the marks row a blank stands for a date that shows something, "-" for one that shows
  // nothing and "!" for one that loses a record to a trap. So 1, 2 and 7 June are blank, and 8
  // June has "!" although it shows nothing as well. Asking for a fifth row proves that June ends
  // after its marks.
  EXPECT_EQ(rows_from("June", 5),
            "June      events     1+....2... .......... ..........\n"
            "          birthdays  ......1... .......... ..........\n"
            "          witticisms ......1... .......... ..........\n"
            "          marks        ---- !-- ---------- ----------\n"
            "July      events     .......... .......... .......... .\n");
  // The events are 1 + 10 + 2 = 13, and the witticisms are those of 1 January and 7 June. April
  // takes 30 of the 366 dates, and of the other 336 four show something: 1 January and 1, 2 and 7
  // June. That leaves 332, with 8 June among them.
  EXPECT_EQ(rows_from("Totals", 3),
            "Totals over 366 dates: 13 events, 1 birthday, 2 witticisms.\n"
            "30 dates are not known: a file could not be checked.\n"
            "332 dates show nothing; 1 date loses 1 record to traps.\n");
}

#if YESTRAL_FAULT_SEAM  // faults can be injected in the test builds only
// Tells apart two reasons for having no report on a file. February's file does not exist, so its
// dates are known to show nothing; the files that fail while being read leave their dates unknown.
TEST(FormatYearTest, FilesThatFailToReadAreUnknownAndAMissingDayFileShowsNothing) {
  TempDir dir;
  for (int month = 1; month <= 12; ++month) {
    if (month != 2) dir.Write(std::string(daydata::DayFileBaseName(month)), "S01 a\nz\n");
  }
  // The one witticism belongs to February, whose day file is missing, so no bulletin could show
  // it. February therefore stays known even though this file cannot be read.
  dir.Write("wit.wit", "W0201 a\nz\n");
  // January is read whole (its bytes, then the end); every read after fails.
  platform::InjectFault(platform::Fault::kRead, 2);
  // Joining an empty name puts a separator at the end of the path. The argument is a prefix set
  // directly before the file names, so without the separator the names would run into that of the
  // directory.
  const CheckedDataSet data_set = CheckDataSet((dir.path() / "").string());
  // Disarmed before the checks, so that a check which fails and leaves the test cannot pass the
  // fault on to later tests.
  platform::ClearFaults();
  // These outcomes are required first: if the fault hit other files than planned, the comparison
  // of the rows below would only mislead.
  ASSERT_EQ(data_set.at(0).read, ReadOutcome::kRead);
  ASSERT_EQ(data_set.at(1).read, ReadOutcome::kMissing);
  ASSERT_EQ(data_set.at(2).read, ReadOutcome::kReadError);
  ASSERT_EQ(data_set.at(12).read, ReadOutcome::kReadError);
  const std::string year = FormatYear(data_set);
  const std::size_t january = year.find("January");
  ASSERT_NE(january, std::string::npos) << year;
  // Cuts out January to March. January's events are known but its witticisms are not, so a month
  // can mix numbers with "?"; only February has a marks row.
  EXPECT_EQ(year.substr(january, year.find("April") - january),
            "January   events     1......... .......... .......... .\n"
            "          birthdays  .......... .......... .......... .\n"
            "          witticisms ?????????? ?????????? ?????????? ?\n"
            "February  events     .......... .......... .........\n"
            "          birthdays  .......... .......... .........\n"
            "          witticisms .......... .......... .........\n"
            "          marks      ---------- ---------- ---------\n"
            "March     events     ?????????? ?????????? ?????????? ?\n"
            "          birthdays  ?????????? ?????????? ?????????? ?\n"
            "          witticisms ?????????? ?????????? ?????????? ?\n");
  // A date counts as known only if each file it depends on could be checked. That holds for the 29
  // dates of February alone, so 366 - 29 = 337 are not known, among them 1 January, whose event is
  // still in the totals.
  EXPECT_NE(year.find("Totals over 366 dates: 1 event, 0 birthdays, 0 witticisms.\n"
                      "337 dates are not known: a file could not be checked.\n"
                      "29 dates show nothing; no record is hidden by a trap.\n"),
            std::string::npos)
      << year;
}
#endif  // YESTRAL_FAULT_SEAM

// --- Names and dates --------------------------------------------------------------------

TEST(RoleFromNameTest, BaseNamesTellTheKindAndMonth) {
  // Folds the optional role and its optional month into one pair, with 0 for a role that has no
  // month, as for wit.wit.
  const auto role = [](std::string_view name) {
    const std::optional<FileRole> found = RoleFromName(name);
    return found ? std::pair(found->kind == daydata::DataFileKind::kDay ? "day" : "wit", found->month.value_or(0))
                 : std::pair("none", 0);
  };
  // The directory before the name does not count, and neither does the case of the letters.
  EXPECT_EQ(role("data/yest.jun"), std::pair("day", 6));
  EXPECT_EQ(role("YEST.DEC"), std::pair("day", 12));
  EXPECT_EQ(role("old/WIT.WIT"), std::pair("wit", 0));
  // The base name has to match as a whole, so a copy with a further ending is no data file. A path
  // that ends in a slash has no base name left to match.
  EXPECT_FALSE(RoleFromName("yest.jun.bak"));
  EXPECT_FALSE(RoleFromName("notes.txt"));
  EXPECT_FALSE(RoleFromName("yest.jun/"));
}

TEST(ParseDateTest, AcceptsOnlyDatesOfTheCalendar) {
  struct Case {
    const char* text;
    std::optional<platform::LocalDate> date;
  };
  // A date without its year may be 02-29, since some years have it, but with a year the leap year
  // rule applies: 2000 can be divided by 400 and has the day, while 1900 can be divided by 100 but
  // not by 400 and has not. Month and day need exactly two digits, with no sign before them and
  // nothing after them.
  const Case cases[] = {
      {"06-07", platform::LocalDate{6, 7}},       {"12-31", platform::LocalDate{12, 31}},
      {"02-29", platform::LocalDate{2, 29}},      {"2028-02-29", platform::LocalDate{2, 29, 2028}},
      {"2000-02-29", platform::LocalDate{2, 29, 2000}}, {"1900-02-29", std::nullopt},
      {"2027-02-29", std::nullopt},               {"02-30", std::nullopt},
      {"04-31", std::nullopt},                    {"13-01", std::nullopt},
      {"00-10", std::nullopt},                    {"06-00", std::nullopt},
      {"6-7", std::nullopt},                      {"06/07", std::nullopt},
      {"+6-07", std::nullopt},                    {"2026-6-07", std::nullopt},
      {"06-07x", std::nullopt},                   {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<platform::LocalDate> date = ParseDate(c.text);
    // Must come before the fields are read: once both sides are known to agree, a parsed date also
    // means that the row has one, so c.date can be used below.
    ASSERT_EQ(date.has_value(), c.date.has_value()) << c.text;
    if (date) {
      EXPECT_EQ(date->month, c.date->month) << c.text;
      EXPECT_EQ(date->day, c.date->day) << c.text;
      EXPECT_EQ(date->year, c.date->year) << c.text;  // 0 for a date without its year
    }
  }
}

// The place is written as path, line and column with colons between them, the form compilers use,
// so that editors can jump to it. The path is printed as given, directory included.
TEST(FormatTest, FindingsAndSummaryInTheFormatEditorsRead) {
  EXPECT_EQ(FormatFinding("data/yest.jun", {.position = {3, 15}, .message = "m", .severity = Severity::kWarning}),
            "data/yest.jun:3:15: warning: m\n");
  EXPECT_EQ(FormatFinding("wit.wit", {.position = {1, 1}, .message = "n", .severity = Severity::kNote}),
            "wit.wit:1:1: note: n\n");
  // Parts with nothing to tell are left out: without notes or unread files the summary says
  // neither.
  EXPECT_EQ(FormatSummary({.warnings = 0, .notes = 0, .files_with_warnings = 0, .files = 13, .unread = 0}),
            "yestral-check: no warnings in 13 files\n");
  // The singular and plural forms follow each number on its own: "3 warnings" next to "1 note" and
  // "1 file".
  EXPECT_EQ(FormatSummary({.warnings = 3, .notes = 1, .files_with_warnings = 2, .files = 13, .unread = 1}),
            "yestral-check: 3 warnings in 2 of 13 files, 1 note; 1 file could not be checked\n");
}

}  // namespace
}  // namespace yestral::check
