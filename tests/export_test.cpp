// yestral-export: what the bulletins show of a data file's traps, the events
// libical writes of it, their UIDs, and the built program as users run it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/export.h"
#include "test_support.h"

namespace yestral::exporting {
namespace {

using namespace std::string_literals;
using daydata::Encoding;
using testing::ProcessOutcome;
using testing::ReadWholeFile;
using testing::RunProcess;
using testing::TempDir;

// "MM-DD S text" for an entry, with its text as its summary.
std::vector<std::string> Shown(const ShownEntries& shown, Encoding encoding) {
  // The section letter is put between date and text, so one string comparison checks the date, the
  // kind and the converted text of an entry together.
  std::vector<std::string> out;
  for (const Entry& entry : shown.entries) {
    // Eight bytes hold "MM-DD" and its NUL. The remainders by 100 bound each number, so that even
    // a nonsense pair such as -99 and -99 gives seven characters and still fits.
    char date[8];
    std::snprintf(date, sizeof date, "%02d-%02d", entry.month % 100, entry.day % 100);
    const char kind = entry.kind == daydata::KeyKind::kEvent ? 'S' : entry.kind == daydata::KeyKind::kBirthday ? 'B' : 'W';
    // The text passes through SummaryOf with the encoding it was read in, so the expected strings
    // are UTF-8 whatever encoding the case's bytes have.
    out.push_back(std::string(date) + " " + kind + " " + SummaryOf(entry.text, encoding));
  }
  return out;
}

// Each note is formatted as the user would read it, with its line end, so the expected notes in
// the tables end in a newline too.
std::vector<std::string> Notes(const ShownEntries& shown) {
  std::vector<std::string> out;
  for (const Note& note : shown.notes) out.push_back(FormatNote(note));
  return out;
}

// Input for the reader is made by the project's own writer, so these cases check that the two
// agree on where a text is cut and how a continuation is marked. The line end can be chosen
// because data files may have CR LF lines.
std::string Wrapped(std::string_view key, std::string_view text, std::string_view line_end = "\n") {
  return daydata::WriteRecord(key, text, {.line_end = line_end}).lines;
}

// The text is 87 bytes long, too long for one record. Its words up to "first" take 73 bytes, and "
// program," would bring them to 82, so the second record begins at "program".
constexpr std::string_view kLongText =
    "Ada Lovelace publishes her notes on the Analytical Engine, with the first program, 1843";
// Words that the writer joins to the one before, at the ends of its pieces too.
constexpr std::string_view kTrapText =
    "The zebra crossing at S12 is painted again, after the zoo asked for it and the city council of "
    "Zanzibar zoomed in on S05 zones";

// 34 records of one long word, each marked as going on inside it.
std::string LongRun() { return Wrapped("S06", std::string(32 * 78 + 3, 'x')); }

// The limit of 79 bytes counts the space after the key: "S09 " and 100 letters show 78 of them.
// With 76 letters and two é, the space, the letters and the first é fill 79 bytes exactly. With 77
// letters and a three-byte euro sign, only its first byte would fit, so the whole character is
// dropped.
TEST(ExportShownEntries, TrapsGiveWhatTheBulletinsShow) {
  struct Case {
    const char* name;
    std::string bytes;
    // Zero stands for a witticism file, which belongs to no month because its keys carry their
    // own, as W0229 does. Other values are the month of the day file, since a key such as S07
    // names only the day.
    int month;
    Encoding encoding;
    // Entries are expected by date, then events before birthdays, then in file order. So "after a
    // birthday" on S07 comes before the B07 entry, although its record stands behind it in the
    // file.
    std::vector<std::string> entries;
    std::vector<std::string> notes;
  };
  // The spaces after a key tell how a record goes on. One space begins an entry, three continue
  // the one before with a space between, and four continue it inside a word: "one", "two" and
  // "three" become "one twothree". A continuation needs a record of its own key on the line
  // directly before, so a blank line or another key breaks the chain, and the record then stands
  // alone with a note.
  const std::vector<Case> cases = {
      {"a z-word in a text hides the other keys' records after it",
       "S07 Ada\nS07 zebra crossing\nS08 Bob\nB07 Cy\n",
       6,
       Encoding::kUtf8,
       {"06-07 S Ada", "06-07 S zebra crossing"},
       {"f:3: note: not exported: no bulletin shows this S08 record: it stands behind the end word \"zebra\" at line 2\n",
        "f:4: note: not exported: no bulletin shows this B07 record: it stands behind the end word \"zebra\" at line 2\n"}},
      {"the end line, and a Ctrl-Z that ends the file",
       "S01 a\r\nz\r\nS02 b\r\n",
       1,
       Encoding::kUtf8,
       {"01-01 S a"},
       {"f:3: note: not exported: no bulletin shows this S02 record: it stands behind the end word \"z\" at line 2\n"}},
      {"a Ctrl-Z", "S01 a\n\x1a\nS03 c\n", 1, Encoding::kUtf8, {"01-01 S a"},
       {"f:3: note: not exported: no bulletin shows this S03 record: it stands after the Ctrl-Z at line 2, which ends "
        "the file\n"}},
      {"a wrapped entry is one event; a record that merely follows it is not",
       Wrapped("S05", kLongText) + "S05 Next\n" + "B05 Alone\n",
       3,
       Encoding::kUtf8,
       {"03-05 S " + std::string(kLongText), "03-05 S Next", "03-05 B Alone"},
       {}},
      {"a wrapped entry with words the writer joined, in a file of CR LF lines",
       Wrapped("S05", kTrapText, "\r\n") + "S05 zoo\r\n",
       3,
       Encoding::kUtf8,
       {"03-05 S " + std::string(kTrapText), "03-05 S zoo"},
       {}},
      {"a word cut into many records is one entry, whole", LongRun(), 3, Encoding::kUtf8,
       {"03-06 S " + std::string(32 * 78 + 3, 'x')}, {}},
      {"records wrapped before continuations were marked are entries of their own",
       daydata::WriteRecord("S05", kLongText, {.mark_continuations = false}).lines, 3, Encoding::kUtf8,
       {"03-05 S Ada Lovelace publishes her notes on the Analytical Engine, with the first", "03-05 S program, 1843"},
       {}},
      {"a continuation with no record of its key on the line before",
       "S07   alone\nS07 a\n\nS07   after a blank line\nS08   after another day\nB07 b\nS07   after a birthday\n", 6,
       Encoding::kUtf8,
       {"06-07 S alone", "06-07 S a", "06-07 S after a blank line", "06-07 S after a birthday", "06-07 B b",
        "06-08 S after another day"},
       {"f:1: note: exported as an entry of its own: the record is marked as going on with the entry before it, but "
        "the line before holds no S07 record\n",
        "f:4: note: exported as an entry of its own: the record is marked as going on with the entry before it, but "
        "the line before holds no S07 record\n",
        "f:5: note: exported as an entry of its own: the record is marked as going on with the entry before it, but "
        "the line before holds no S08 record\n",
        "f:7: note: exported as an entry of its own: the record is marked as going on with the entry before it, but "
        "the line before holds no S07 record\n"}},
      {"a continuation goes on after a space, or inside a cut word",
       "S09 one\nS09   two\nS09    three\nS09 four\n", 6, Encoding::kUtf8,
       {"06-09 S one twothree", "06-09 S four"}, {}},
      {"a byte order mark before the first key", "\xEF\xBB\xBFS01 a\nS02 b\n", 1, Encoding::kUtf8, {"01-02 S b"},
       {"f:1: note: not exported: no bulletin shows this S01 record: the bulletin does not read its first word as the "
        "key\n"}},
      {"29 February, and a day February has not",
       "S29 Leap day\nB29 Leap baby\nS30 Never\n",
       2,
       Encoding::kUtf8,
       {"02-29 S Leap day", "02-29 B Leap baby"},
       {"f:3: note: not exported: no bulletin shows S30: the month has no day 30\n"}},
      {"a Latin-1 data set, its no-break space a space",
       "B03 Jos\xe9 M\xfcller\nS04 the\xA0zoo\n",
       4,
       Encoding::kLatin1,
       {"04-03 B Jos\xC3\xA9 M\xC3\xBCller", "04-04 S the zoo"},
       {}},
      {"a CP437 data set", "S06 caf\x82 au\xFFzoo\n", 5, Encoding::kCp437, {"05-06 S caf\xC3\xA9 au zoo"}, {}},
      {"UTF-8 with a byte that is not, noted once for the file at its first entry",
       "S02 plain\nS03 Jos\xE9\nS01 na\xC3\xAFve \xE9t\xC3\xA9 the\xC2\xA0zoo\nS04 caf\xE9\n", 7, Encoding::kUtf8,
       {"07-01 S na\xC3\xAFve \xEF\xBF\xBDt\xC3\xA9 the zoo", "07-02 S plain", "07-03 S Jos\xEF\xBF\xBD",
        "07-04 S caf\xEF\xBF\xBD"},
       {"f:2: note: this entry's text holds bytes that are no UTF-8, exported as U+FFFD (as are those of 2 more"
        " entries of this file); for data files written in Latin-1 or CP437, export with --encoding latin1 or"
        " --encoding cp437\n"}},
      {"a cut at the limit that splits a UTF-8 character ends before it",
       "S09 " + std::string(76, 'x') + "\xC3\xA9\xC3\xA9\nS10 " + std::string(77, 'x') + "\xE2\x82\xAC\n", 8,
       Encoding::kUtf8,
       {"08-09 S " + std::string(76, 'x') + "\xC3\xA9", "08-10 S " + std::string(77, 'x')},
       {"f:1: note: the bulletin shows only the first 79 bytes of this record's text, and so does the export\n",
        "f:2: note: the bulletin shows only the first 79 bytes of this record's text, and so does the export\n"}},
      {"a NUL byte ends a text where it stands, even in a long line, and a lead byte alone before it stays",
       "S09 caf\xC3\0"s + std::string(100, 'x') + "\n", 8, Encoding::kUtf8, {"08-09 S caf\xEF\xBF\xBD"},
       {"f:1: note: the bulletin shows this record's text only up to its NUL byte, and so does the export\n",
        "f:1: note: this entry's text holds bytes that are no UTF-8, exported as U+FFFD; for data files written in"
        " Latin-1 or CP437, export with --encoding latin1 or --encoding cp437\n"}},
      {"in a one-byte encoding every cut is between characters",
       "S09 " + std::string(77, 'x') + "\xC3\xA9\n", 8, Encoding::kLatin1,
       {"08-09 S " + std::string(77, 'x') + "\xC3\x83"},
       {"f:1: note: the bulletin shows only the first 79 bytes of this record's text, and so does the export\n"}},
      {"a text the bulletin cuts at its limit, and at a NUL byte",
       "S09 " + std::string(100, 'x') + "\nS10 up to\0here\n"s,
       8,
       Encoding::kUtf8,
       {"08-09 S " + std::string(78, 'x'), "08-10 S up to"},
       {"f:1: note: the bulletin shows only the first 79 bytes of this record's text, and so does the export\n",
        "f:2: note: the bulletin shows this record's text only up to its NUL byte, and so does the export\n"}},
      {"a key inside a text is a record of its own; control bytes are spaces; an empty record is no event",
       "S11 see S12 tomorrow\nS12\tbell\x07rings \nS12\n",
       9,
       Encoding::kUtf8,
       {"09-11 S see S12 tomorrow", "09-12 S tomorrow", "09-12 S bell rings"},
       {"f:3: note: not exported: the record has no text\n"}},
      {"witticisms", "W0101 First.\nW0229 Leap.\nz\nW0102 Hidden.\n", 0, Encoding::kUtf8,
       {"01-01 W First.", "02-29 W Leap."},
       {"f:4: note: not exported: no bulletin shows this W0102 record: it stands behind the end word \"z\" at line 3\n"}},
  };
  for (const Case& c : cases) {
    // The month 0 of the table becomes an absent month here, which is how the reader is told that
    // the bytes are a witticism file.
    const ShownEntries shown =
        ReadShownEntries(c.bytes, "f", c.month == 0 ? std::nullopt : std::optional<int>(c.month), c.encoding);
    // These are expectations and not assertions, so one failing case does not hide those after it.
    // The name tells which case failed.
    EXPECT_EQ(Shown(shown, c.encoding), c.entries) << c.name;
    EXPECT_EQ(Notes(shown), c.notes) << c.name;
  }
}

TEST(ExportCalendar, FoldsAt75OctetsNeverInsideACharacter) {
  // One octet short of the limit, so that what a case appends falls on the boundary: one more
  // octet makes 75 and stays, two make 76 and fold.
  const std::string a74(74, 'a');
  const std::string e = "\xC3\xA9";  // two octets
  struct Case {
    // The content comes without a line end, and the folded form has one even when the content is
    // empty.
    std::string content;
    std::string folded;
  };
  // A folded line has room for 74 octets after its space. Content of 75 + 74 = 149 octets
  // therefore fills two lines exactly, and the 150th needs a third. After 74 letters a two-octet é
  // would take octets 75 and 76, so the first line ends at 74. After 73 letters it ends at 75 and
  // stays.
  const std::vector<Case> cases = {
      {"", "\r\n"},
      {a74, a74 + "\r\n"},
      {a74 + "b", a74 + "b\r\n"},
      {a74 + "bc", a74 + "b\r\n c\r\n"},
      // The folded line's space counts: 74 octets after it.
      {std::string(75 + 74, 'a') + "b", std::string(75, 'a') + "\r\n " + a74 + "\r\n b\r\n"},
      {std::string(75 + 74, 'a'), std::string(75, 'a') + "\r\n " + a74 + "\r\n"},
      // A character across the 75th octet goes whole to the next line.
      {a74 + e + "x", a74 + "\r\n " + e + "x\r\n"},
      {a74 + "\xE2\x82\xAC", a74 + "\r\n \xE2\x82\xAC\r\n"},
      {std::string(73, 'a') + e + "x", std::string(73, 'a') + e + "\r\n x\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldedLine(c.content), c.folded) << c.content;
}

// Every summary length around the fold, in ASCII and in characters of two
// to four octets: only CR LF ends a line, none is longer than 75 octets or
// begins inside a character, and unfolding gives the summary back.
TEST(ExportCalendar, EveryLineOfTheFileIsWhole) {
  for (const std::string_view character : {"a", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"}) {
    // "SUMMARY:" takes 8 octets, which leaves 67 of a 75-octet line for the text, and each folded
    // line takes 74 more. Lengths from 60 to 239 thus pass the folds near 67, 141 and 215.
    for (std::size_t length = 60; length < 240; ++length) {
      // The summary grows by whole characters, so it may pass the wanted length by up to three
      // octets: for 61 and a four-octet character it has 64. Cutting it to the exact length would
      // put a broken character into the input.
      std::string summary;
      while (summary.size() < length) summary += character;
      const std::string calendar = WriteCalendar({{.month = 1, .day = 2, .summary = summary}});
      std::string unfolded;
      for (std::size_t begin = 0; begin < calendar.size();) {
        const std::size_t end = calendar.find("\r\n", begin);
        // This must end the test at once. With no line end found, the step at the bottom of the
        // loop would wrap round to 1 and the loop would never finish.
        ASSERT_NE(end, std::string::npos);
        const std::string_view line = std::string_view(calendar).substr(begin, end - begin);
        ASSERT_LE(line.size(), 75U) << line;
        // The line was cut at the first CR LF pair, so what this can still find is a CR or an LF
        // standing alone.
        ASSERT_EQ(line.find_first_of("\r\n"), std::string_view::npos) << line;
        // In UTF-8 the bytes after a character's first have the top bits 10. For é, C3 masked with
        // C0 gives C0 and passes, while A9 gives 80 and fails. On a folded line the space is
        // skipped, and the byte after it is the one tested.
        ASSERT_FALSE(!line.empty() && (static_cast<unsigned char>(line[line.front() == ' ' ? 1 : 0]) & 0xC0U) == 0x80U)
            << line;
        // Unfolding drops the line end and exactly one space. A second space would belong to the
        // text and has to stay.
        if (line.starts_with(' ')) {
          unfolded += line.substr(1);
        } else {
          // The newline goes before each unfolded line. The search below can therefore ask for a
          // newline on both sides of the summary, the second being the one that begins the
          // following line, and a summary that is cut short or has something added does not match.
          unfolded += "\n" + std::string(line);
        }
        begin = end + 2;
      }
      EXPECT_NE(unfolded.find("\nSUMMARY:" + summary + "\n"), std::string::npos) << length;
    }
  }
}

TEST(ExportCalendar, LibicalEscapesFoldsAndEndsLinesWithCrLf) {
  // The first summary holds each character that needs escaping in iCalendar text: comma, semicolon
  // and backslash. The second has 87 bytes, which with "SUMMARY:" makes at least 95, so the
  // calendar surely contains a folded line for the loop below.
  const std::string calendar =
      WriteCalendar({{.kind = daydata::KeyKind::kEvent, .month = 6, .day = 7, .summary = "a, b; c\\ d"},
                     {.kind = daydata::KeyKind::kBirthday, .month = 2, .day = 29, .summary = std::string(kLongText)}});
  // Each of the three characters gets one backslash before it. The C++ literal doubles them again,
  // so four backslashes here are two in the file.
  EXPECT_NE(calendar.find("\r\nSUMMARY:a\\, b\\; c\\\\ d\r\n"), std::string::npos) << calendar;
  // The events start in 2000, a leap year, so that 29 February is a real date for the first
  // occurrence too.
  EXPECT_NE(calendar.find("\r\nDTSTART;VALUE=DATE:20000607\r\nRRULE:FREQ=YEARLY\r\n"), std::string::npos);
  EXPECT_NE(calendar.find("\r\nDTSTART;VALUE=DATE:20000229\r\n"), std::string::npos);
  // An event on 29 February names its day and month in the rule, so it recurs on that date and not
  // on a neighbouring day in other years. Ordinary dates get the plain yearly rule checked above.
  EXPECT_NE(calendar.find("\r\nRRULE:FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=2\r\n"), std::string::npos);
  EXPECT_NE(calendar.find("\r\nCATEGORIES:BIRTHDAY\r\n"), std::string::npos);
  EXPECT_TRUE(calendar.starts_with("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n")) << calendar;
  EXPECT_TRUE(calendar.ends_with("END:VCALENDAR\r\n"));
  // Every line is at most 75 bytes, and only CR LF ends one.
  for (std::size_t begin = 0; begin < calendar.size();) {
    const std::size_t end = calendar.find("\r\n", begin);
    // As in the test before, going on without a line end would send the loop back to the start, so
    // this one stops the test while the checks after it do not.
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - begin, 75U) << calendar.substr(begin, end - begin);
    EXPECT_EQ(calendar.substr(begin, end - begin).find_first_of("\r\n"), std::string::npos);
    begin = end + 2;
  }
}

TEST(ExportCalendar, UidsComeFromDateSectionAndTextAlone) {
  // The variants below each differ from this event in a single field, so two equal UIDs would
  // point at the field that was left out.
  const CalendarEvent ada{.kind = daydata::KeyKind::kBirthday, .month = 12, .day = 10, .summary = "Ada"};
  CalendarEvent as_event = ada;
  as_event.kind = daydata::KeyKind::kEvent;
  CalendarEvent next_day = ada;
  next_day.day = 11;
  CalendarEvent other_text = ada;
  other_text.summary = "Ada L.";
  // A set keeps equal strings once, so a size of five proves all of these UIDs different. The
  // fifth is the same event with the number 1.
  const std::set<std::string> uids = {UidOf(ada), UidOf(as_event), UidOf(next_day), UidOf(other_text),
                                      UidOf(ada, 1)};
  EXPECT_EQ(uids.size(), 5U);
  // A copy has the same values at another address, so equal UIDs show that only the values count.
  // Calendar programs recognise an event by its UID when a file is imported again.
  EXPECT_EQ(UidOf(ada), UidOf(CalendarEvent(ada)));
  EXPECT_TRUE(UidOf(ada).ends_with("@yestral"));
  // Two records of the same text on the same date are two events.
  const std::string twice = WriteCalendar({ada, ada});
  // The first of two equal events keeps the plain UID, and the second gets the one numbered 1.
  // Adding a duplicate therefore leaves the first event's identity alone.
  EXPECT_NE(twice.find("UID:" + UidOf(ada) + "\r\n"), std::string::npos);
  EXPECT_NE(twice.find("UID:" + UidOf(ada, 1) + "\r\n"), std::string::npos);
}

// The UIDs of a calendar, in order.
std::vector<std::string> UidsOf(std::string_view calendar) {
  std::vector<std::string> uids;
  // The line end in the search pattern ties "UID:" to the start of a line, so the same letters
  // inside a summary are not counted.
  for (std::size_t at = calendar.find("\r\nUID:"); at != std::string_view::npos; at = calendar.find("\r\nUID:", at + 1)) {
    // Six is the length of the pattern, two for CR LF and four for "UID:".
    const std::size_t begin = at + 6;
    uids.emplace_back(calendar.substr(begin, calendar.find("\r\n", begin) - begin));
  }
  return uids;
}

class ExportProgramTest : public ::testing::Test {
 protected:
  // Every test begins with a complete data set of twelve day files holding one event each, so a
  // plain run exports 12 events. Tests then overwrite single files. No witticism file is made
  // here.
  void SetUp() override {
    // The first line of the configuration names the data directory, relative to the directory the
    // program runs in. Reports therefore say "data/yest.jun" and do not contain the temporary
    // path.
    dir_.Write("conf/yestral.cfg", "data/\ntoday.txt\n");
    for (int month = 1; month <= 12; ++month) {
      dir_.Write("data/" + std::string(daydata::DayFileBaseName(month)), "S01 New month " + std::to_string(month) + "\nz\n");
    }
  }
  // The configuration is found through PATH, as "conf" below the run's directory. HOME points into
  // the temporary directory, so the tests do not pick up a configuration from the home of whoever
  // runs them.
  ProcessOutcome Export(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), YESTRAL_EXPORT_PROGRAM);
    return RunProcess(dir_.path(), arguments, {"PATH=conf", "HOME=" + dir_.path().string()});
  }
  TempDir dir_;
};

TEST_F(ExportProgramTest, WritesTheCalendarToStandardOutputOrAFile) {
  // This replaces June's one event by an event, a birthday and a record behind the end word. The
  // data set now gives 11 + 1 = 12 events and 1 birthday.
  dir_.Write("data/yest.jun", "S07 Ada, born; \\o/\nB07 Bob\nz\nS08 hidden\n");
  const ProcessOutcome out = Export({"icalendar"});
  EXPECT_EQ(out.status, 0) << out.errors;
  // The calendar takes standard output in this run, so the note goes to standard error. Mixed into
  // the output it would spoil the calendar for a program reading it.
  EXPECT_EQ(out.errors, "data/yest.jun:4: note: not exported: no bulletin shows this S08 record: it stands behind "
                        "the end word \"z\" at line 3\n");
  EXPECT_NE(out.output.find("SUMMARY:Ada\\, born\\; \\\\o/\r\n"), std::string::npos) << out.output;
  EXPECT_EQ(UidsOf(out.output).size(), 13U);

  const ProcessOutcome to_file = Export({"icalendar", "-o", "out.ics"});
  EXPECT_EQ(to_file.status, 0) << to_file.errors;
  // With a file as the target, standard output is free, and the notes and the closing count go
  // there. Standard error stays empty on success.
  EXPECT_EQ(to_file.output, "data/yest.jun:4: note: not exported: no bulletin shows this S08 record: it stands behind "
                            "the end word \"z\" at line 3\n"
                            "out.ics: 12 events and 1 birthday exported; 1 not shown by any bulletin, left out\n");
  EXPECT_EQ(to_file.errors, "");
  EXPECT_EQ(ReadWholeFile(dir_.path() / "out.ics"), out.output);

  // The same data give the same file; an edit changes only its own event.
  const ProcessOutcome again = Export({"icalendar"});
  EXPECT_EQ(again.output, out.output);
  // Only "Bob" changes among the exported records. The hidden S08 record goes too, which cannot
  // change a UID because it was not exported.
  dir_.Write("data/yest.jun", "S07 Ada, born; \\o/\nB07 Robert\nz\n");
  const std::vector<std::string> before = UidsOf(out.output);
  const std::vector<std::string> after = UidsOf(Export({"icalendar"}).output);
  // The loop below indexes both lists by the size of the first, so different sizes must stop the
  // test here.
  ASSERT_EQ(after.size(), before.size());
  std::size_t changed = 0;
  // Comparing by position works because the renamed birthday keeps its date and section, and so
  // its place in the calendar.
  for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] == after[i] ? 0U : 1U;
  EXPECT_EQ(changed, 1U);

  // A calendar that does not reach standard output whole is a failure.
  const ProcessOutcome full = RunProcess(dir_.path(), {YESTRAL_EXPORT_PROGRAM, "icalendar"},
                                         {"PATH=conf", "HOME=" + dir_.path().string()}, "/dev/full");
  // Every write to /dev/full fails as if the disk had no space left. Output is often buffered, so
  // such an error may show only at the final flush, and the program has to look for it there
  // before it reports success.
  EXPECT_EQ(full.status, 2);
  EXPECT_TRUE(full.errors.ends_with("yestral-export: cannot write the calendar to standard output\n")) << full.errors;

  const ProcessOutcome dry = Export({"icalendar", "--dry-run", "-o", "dry.ics"});
  EXPECT_EQ(dry.status, 0);
  // A dry run prints only the counts, even when -o names a file. No note precedes them, as June
  // has lost its hidden record by now.
  EXPECT_EQ(dry.output, "12 events and 1 birthday to export\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "dry.ics"));
}

TEST_F(ExportProgramTest, TheDataSetsEncodingBecomesUtf8) {
  // E9 and A0 are é and the no-break space in Latin-1. In UTF-8 neither byte is a character in
  // this place, so the same file can test both readings.
  dir_.Write("data/yest.jun", "B07 Jos\xe9 at the\xA0zoo\nz\n");
  const ProcessOutcome latin1 = Export({"icalendar", "--encoding", "latin1"});
  EXPECT_EQ(latin1.status, 0) << latin1.errors;
  EXPECT_NE(latin1.output.find("\r\nSUMMARY:Jos\xC3\xA9 at the zoo\r\n"), std::string::npos) << latin1.output;
  // Read as UTF-8, the byte that is none becomes U+FFFD; A0 alone is no no-break space there.
  const ProcessOutcome utf8 = Export({"icalendar"});
  EXPECT_NE(utf8.output.find("\r\nSUMMARY:Jos\xEF\xBF\xBD at the\xEF\xBF\xBDzoo\r\n"), std::string::npos)
      << utf8.output;
  // and a note names the option that reads the file right.
  EXPECT_EQ(utf8.errors, "data/yest.jun:1: note: this entry's text holds bytes that are no UTF-8, exported as U+FFFD;"
                         " for data files written in Latin-1 or CP437, export with --encoding latin1 or --encoding"
                         " cp437\n");
  // Every byte has a meaning in Latin-1, so nothing is replaced and there is nothing to note.
  EXPECT_EQ(latin1.errors, "");
}

TEST_F(ExportProgramTest, WitticismsOnRequest) {
  // Two records of one witticism key make one entry, joined with a space, though the second has no
  // continuation mark. In a day file, two such records would be two entries.
  dir_.Write("data/wit.wit", "W0101 A long\nW0101 day.\nz\n");
  const ProcessOutcome without = Export({"icalendar", "--dry-run"});
  // The witticism file is there, but without the option it is not counted.
  EXPECT_EQ(without.output, "12 events and 0 birthdays to export\n");
  const ProcessOutcome with = Export({"icalendar", "--witticisms"});
  EXPECT_EQ(with.status, 0) << with.errors;
  EXPECT_NE(with.output.find("SUMMARY:A long day.\r\nCATEGORIES:WITTICISM\r\n"), std::string::npos) << with.output;
}

TEST_F(ExportProgramTest, AnUnreadableDataFileWritesNothing) {
  dir_.Write("out.ics", "the old calendar");
  std::filesystem::remove(dir_.path() / "data/yest.mar");
  // A directory where a day file should be: the system says why it cannot be read.
  std::filesystem::remove(dir_.path() / "data/yest.may");
  std::filesystem::create_directory(dir_.path() / "data/yest.may");
  // Both unreadable months are expected in the report, so the program must go through all the
  // files before it gives up, and must not touch the old calendar until it has read them.
  const ProcessOutcome out = Export({"icalendar", "-o", "out.ics"});
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.output, "");
  EXPECT_EQ(out.errors,
            "yestral-export: cannot open data/yest.mar: No such file or directory\n"
            "yestral-export: cannot open data/yest.may: Is a directory\n"
            "yestral-export: nothing was written\n");
  EXPECT_EQ(ReadWholeFile(dir_.path() / "out.ics"), "the old calendar");
  const ProcessOutcome to_stdout = Export({"icalendar"});
  EXPECT_EQ(to_stdout.status, 2);
  EXPECT_EQ(to_stdout.output, "");

  // SetUp makes no witticism file, so asking for it has to name it as an error. The dry run reads
  // the data as a real run does.
  const ProcessOutcome witticisms = Export({"icalendar", "--witticisms", "--dry-run"});
  EXPECT_NE(witticisms.errors.find("data/wit.wit"), std::string::npos) << witticisms.errors;
}

TEST_F(ExportProgramTest, TheCalendarNeverTakesTheNameOfAFileYestralReads) {
  const std::map<std::string, std::string> before = testing::Snapshot(dir_.path());
  // The list includes a name in other letters, because data files are found in any letter case,
  // and two files that do not exist yet. A calendar written as wit.wit would be read as
  // witticisms, and one written as yestral.cfg in the current directory would be found before the
  // real configuration.
  for (const std::string name : {"data/yest.jun", "data/YEST.JUN", "data/wit.wit", "conf/yestral.cfg", "yestral.cfg"}) {
    const ProcessOutcome out = Export({"icalendar", "-o", name});
    EXPECT_EQ(out.status, 2) << name;
    EXPECT_TRUE(out.errors.starts_with("yestral-export: will not write the calendar to " + name + ": ")) << out.errors;
  }
  EXPECT_EQ(testing::Snapshot(dir_.path()), before);
}

// -o replaces a regular file, also at the end of a link, or makes a new
// one; every other kind of node is refused with the reason and left as it
// was, and nothing is left beside it.
TEST_F(ExportProgramTest, OnlyARegularFileOrANewOneIsWritten) {
  const std::filesystem::path dir = dir_.path();
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "directory");
  // Binding the socket is enough to create its node in the file system, so nothing has to listen
  // on it.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_name = (dir / "socket").string();
  // The copy below writes no NUL. The name must be shorter than the array so that one of the zeros
  // from its initialisation ends it.
  ASSERT_LT(socket_name.size(), sizeof address.sun_path);
  socket_name.copy(address.sun_path, socket_name.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A relative link target is resolved from the directory that holds the link, so these names need
  // no path.
  std::filesystem::create_symlink("fifo", dir / "link-to-fifo");
  std::filesystem::create_symlink("directory", dir / "link-to-directory");
  std::filesystem::create_symlink("socket", dir / "link-to-socket");
  const std::map<std::string, std::string> before = testing::Snapshot(dir);
  struct Case {
    const char* name;
    const char* reason;
  };
  // Links are expected to give the same reason as the node they lead to. The FIFO has no reader,
  // so a program that simply opened it for writing would wait and this test would not end.
  for (const Case& c : {Case{"fifo", "not a regular file"}, Case{"socket", "not a regular file"},
                        Case{"directory", "Is a directory"}, Case{"link-to-fifo", "not a regular file"},
                        Case{"link-to-socket", "not a regular file"}, Case{"link-to-directory", "Is a directory"}}) {
    const ProcessOutcome out = Export({"icalendar", "-o", c.name});
    EXPECT_EQ(out.status, 2) << c.name;
    EXPECT_EQ(out.output, "") << c.name;
    EXPECT_EQ(out.errors, "yestral-export: cannot write " + std::string(c.name) + ": " + c.reason +
                              "; it is left as it was\n");
  }
  EXPECT_EQ(testing::Snapshot(dir), before);
  // The types are checked as well, since a node replaced by a regular file is the damage this test
  // is about.
  EXPECT_EQ(std::filesystem::status(dir / "fifo").type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(std::filesystem::status(dir / "socket").type(), std::filesystem::file_type::socket);
  ::close(listener);

  // A regular file is replaced whole, also at the end of a link, which
  // stays a link; its mode is kept.
  dir_.Write("old.ics", "the old calendar");
  // A mode of 0640 is unlike the usual one for new files, so a replacement that did not carry the
  // mode over would show.
  std::filesystem::permissions(dir / "old.ics", std::filesystem::perms(0640));
  std::filesystem::create_symlink("old.ics", dir / "link.ics");
  const ProcessOutcome through_link = Export({"icalendar", "-o", "link.ics"});
  EXPECT_EQ(through_link.status, 0) << through_link.errors;
  // This looks at the link itself. Renaming a finished file over the name given to -o would have
  // turned the link into a regular file and left old.ics with its old content.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ics"));
  EXPECT_TRUE(ReadWholeFile(dir / "old.ics").starts_with("BEGIN:VCALENDAR\r\n"));
  EXPECT_EQ(std::filesystem::status(dir / "old.ics").permissions(), std::filesystem::perms(0640));
  const ProcessOutcome fresh = Export({"icalendar", "-o", "new.ics"});
  EXPECT_EQ(fresh.status, 0) << fresh.errors;
  EXPECT_EQ(ReadWholeFile(dir / "new.ics"), ReadWholeFile(dir / "old.ics"));
}

// A read-only file is refused and left as it was; a refusal speaks of a
// file left as it was only when there is one; "-" is standard output.
TEST_F(ExportProgramTest, ReadOnlyFilesAreRefusedAndADashIsStandardOutput) {
  const std::filesystem::path dir = dir_.path();
  dir_.Write("read-only.ics", "the old calendar");
  // Root may open a file of mode 0444 for writing, yet the refusal is expected whoever runs the
  // tests. The program therefore has to look at the mode and cannot rely on a failed open.
  std::filesystem::permissions(dir / "read-only.ics", std::filesystem::perms(0444));
  // An empty regular file, used below as if it were a directory, gives the system's "Not a
  // directory" in place of "No such file or directory".
  dir_.Write("not-a-directory", "");
  const std::map<std::string, std::string> before = testing::Snapshot(dir);
  struct Case {
    const char* name;
    const char* error;
  };
  for (const Case& c :
       {Case{"read-only.ics", "cannot write read-only.ics: it is read-only; it is left as it was"},
        Case{"missing/x.ics", "cannot write missing/x.ics: No such file or directory; nothing was written"},
        Case{"not-a-directory/x.ics", "cannot write not-a-directory/x.ics: Not a directory; nothing was written"}}) {
    const ProcessOutcome out = Export({"icalendar", "-o", c.name});
    EXPECT_EQ(out.status, 2) << c.name;
    EXPECT_EQ(out.output, "") << c.name;
    EXPECT_EQ(out.errors, "yestral-export: " + std::string(c.error) + "\n");
  }
  EXPECT_EQ(testing::Snapshot(dir), before);

  const ProcessOutcome to_stdout = Export({"icalendar", "-o", "-"});
  EXPECT_EQ(to_stdout.status, 0) << to_stdout.errors;
  EXPECT_TRUE(to_stdout.output.starts_with("BEGIN:VCALENDAR\r\n")) << to_stdout.output;
  EXPECT_EQ(testing::Snapshot(dir), before) << "no file named -";
  // Written with a directory before it, the dash is an ordinary file name again.
  const ProcessOutcome to_dash = Export({"icalendar", "-o", "./-"});
  EXPECT_EQ(to_dash.status, 0) << to_dash.errors;
  EXPECT_EQ(ReadWholeFile(dir / "-"), to_stdout.output);
}

// The data set's names reach the report with their control bytes as \xNN,
// so that none acts on the terminal.
TEST_F(ExportProgramTest, ControlBytesInReportsAreShownEscaped) {
  // The directory's name holds an escape sequence that sets a terminal's window title, beginning
  // with ESC and ending with BEL. Printed raw, it would act on the terminal of whoever runs the
  // program.
  dir_.Write("conf/yestral.cfg", "da\x1b]0;owned\x07ta/\ntoday.txt\n");
  for (int month = 1; month <= 12; ++month) {
    // The record behind the end word makes every file give a note, and so brings the directory's
    // name into the report.
    dir_.Write("da\x1b]0;owned\x07ta/" + std::string(daydata::DayFileBaseName(month)), "S01 a\nz\nS02 hidden\n");
  }
  // The three runs cover the different places a report can go: a dry run, a calendar written to a
  // file, and a calendar on standard output.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"icalendar", "--dry-run"}, std::vector<std::string>{"icalendar", "-o", "o\x1b[1m.ics"},
        std::vector<std::string>{"icalendar"}}) {
    const ProcessOutcome out = Export(arguments);
    EXPECT_EQ(out.status, 0) << out.errors;
    // With the single argument, standard output is the calendar and no report, so only standard
    // error is examined. In the other two runs both streams belong to the report.
    const std::string said = (arguments.size() == 1 ? "" : out.output) + out.errors;
    EXPECT_EQ(said.find_first_of("\x1b\x07"), std::string::npos) << said;
    EXPECT_NE(said.find("da\\x1B]0;owned\\x07ta/yest.jul:3: note: "), std::string::npos) << said;
  }
  // The name given to -o is escaped in the closing line in the same way as names from the data
  // set.
  EXPECT_NE(Export({"icalendar", "-o", "o\x1b[1m.ics"}).output.find("o\\x1B[1m.ics: 12 events"), std::string::npos);
}

TEST_F(ExportProgramTest, HelpVersionAndWrongUsage) {
  const ProcessOutcome help = Export({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--witticisms"), std::string::npos);
  const ProcessOutcome version = Export({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "yestral-export " YESTRAL_VERSION "\n");
  const ProcessOutcome wrong = Export({"vcard"});
  // Wrong usage ends with status 2, like the failures to read or write in the other tests.
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.errors.find("yestral-export --help lists the options"), std::string::npos) << wrong.errors;
  const ProcessOutcome nowhere =
      RunProcess(dir_.path(), {YESTRAL_EXPORT_PROGRAM, "icalendar"}, {"PATH=", "HOME=" + dir_.path().string()});
  // The only configuration lies in conf, which this run's empty PATH does not name. The current
  // directory and HOME are both the top of the temporary directory, where there is none, so the
  // search ends with nothing.
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.errors, "yestral-export: yestral.cfg is neither in the current directory nor along PATH;"
                            " name the data directory with --into DIR\n");
}

}  // namespace
}  // namespace yestral::exporting
