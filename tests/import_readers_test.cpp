// yestral-import's readers: calendar dates and files, fortunes, vCards and
// iCalendar rules, each a table of small fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/import.h"
#include "test_support.h"

namespace yestral::import {
namespace {

using testing::TempDir;
using Kind = CalendarDate::Kind;

// "06-07 S text": a record as a test reads it.
std::string Show(const SourceRecord& record) {
  // Eight bytes hold the longest result: the remainder by 100 has at most two digits and a sign,
  // so "-99--99" and its NUL just fit.
  char date[8];
  std::snprintf(date, sizeof date, "%02d-%02d", record.month % 100, record.day % 100);
  // The first letter of the key is the kind: S for an event, B for a birthday, W for a witticism.
  return std::string(date) + " " + KeyOf(record).substr(0, 1) + " " + record.text;
}

// Leaves out the origins and keeps the reading's order, so a comparison with this list checks
// order as well as content.
std::vector<std::string> Shown(const SourceReading& reading) {
  std::vector<std::string> out;
  for (const SourceRecord& record : reading.records) out.push_back(Show(record));
  return out;
}

std::vector<std::string> Notes(const std::vector<Note>& notes) {
  std::vector<std::string> out;
  for (const Note& note : notes) out.push_back(FormatNote(note));
  return out;
}

// --- calendar dates ------------------------------------------------------------------

struct DateCase {
  // The field before the tab, and what it should read as. Month and day stay 0 in the rows for
  // moving and unreadable dates, where they are not compared.
  const char* field;
  Kind kind;
  int month = 0;
  int day = 0;
};

TEST(CalendarDate, EveryFormReadsAsTheDateItNames) {
  // The order of two numbers is settled by their size: "13/01" has no month 13, so it reads as 13
  // January, while "13/14" fits neither way and keeps its numbers as written. Month 0 stands for
  // every month, as in "* 15". A trailing star marks a moving date even after a plain one, so
  // "01/01*" is not 1 January.
  const std::vector<DateCase> cases = {
      {"06/15", Kind::kFixed, 6, 15},
      {"6/5", Kind::kFixed, 6, 5},
      {"jun/15", Kind::kFixed, 6, 15},
      {"Jun 15", Kind::kFixed, 6, 15},
      {"June 15", Kind::kFixed, 6, 15},
      {"Jun. 15", Kind::kFixed, 6, 15},
      {"JUNE  15", Kind::kFixed, 6, 15},
      {"15 Jun", Kind::kFixed, 6, 15},
      {"15 June", Kind::kFixed, 6, 15},
      {"June", Kind::kFixed, 6, 1},
      {"02/29", Kind::kFixed, 2, 29},
      {"* 15", Kind::kEveryMonth, 0, 15},
      {"15 *", Kind::kEveryMonth, 0, 15},
      {"05/SunSecond", Kind::kMoving},
      {"May Sun+2", Kind::kMoving},
      {"04/SunLast", Kind::kMoving},
      {"Thursday", Kind::kMoving},
      {"Mar/MonSecond", Kind::kMoving},
      {"Easter", Kind::kMoving},
      {"Easter-2", Kind::kMoving},
      {"Paskha+49", Kind::kMoving},
      {"01/01*", Kind::kMoving},
      {"Jun 15*", Kind::kMoving},
      {"02/30", Kind::kNoSuchDate, 2, 30},
      {"13/01", Kind::kFixed, 1, 13},
      {"13/14", Kind::kNoSuchDate, 13, 14},
      {"04/31", Kind::kNoSuchDate, 4, 31},
      {"* 32", Kind::kNoSuchDate, 0, 32},
      {"Juin 15", Kind::kUnreadable},
      // A number alone, as calendar(1) reads it: a month's 1st, or past 12 a
      // day of every month.
      {"06", Kind::kFixed, 6, 1},
      {"6", Kind::kFixed, 6, 1},
      {"12", Kind::kFixed, 12, 1},
      {"13", Kind::kEveryMonth, 0, 13},
      {"31", Kind::kEveryMonth, 0, 31},
      {"32", Kind::kNoSuchDate, 0, 32},
      {"00", Kind::kNoSuchDate, 0, 0},
      {"", Kind::kUnreadable},
      {"06/15/2024", Kind::kUnreadable},
  };
  for (const DateCase& c : cases) {
    const CalendarDate date = ParseCalendarDate(c.field);
    EXPECT_EQ(date.kind, c.kind) << c.field;
    // A moving or unreadable date has no month and day to rely on, so the numbers are checked for
    // the other three kinds.
    if (c.kind == Kind::kFixed || c.kind == Kind::kEveryMonth || c.kind == Kind::kNoSuchDate) {
      EXPECT_EQ(date.month, c.month) << c.field;
      EXPECT_EQ(date.day, c.day) << c.field;
    }
  }
  // The second argument gives further names for Easter, as a calendar file may set them. Without
  // it the same field is unreadable rather than moving.
  EXPECT_EQ(ParseCalendarDate("Ostern-2", {"Ostern"}).kind, Kind::kMoving);
  EXPECT_EQ(ParseCalendarDate("Ostern-2").kind, Kind::kUnreadable);
}

// --- calendar files --------------------------------------------------------------------

struct CalendarCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> records;
  // Defaults to none, so a row that expects no skipped entry can leave it out.
  std::vector<std::string> skipped = {};
  bool birthdays = false;
};

TEST(CalendarFile, EntriesContinuationsAndSkippedForms) {
  const std::vector<CalendarCase> cases = {
      {"continuation lines join with one space",
       "01/02\tCanada and the United States agree\n\ton a plan for   \n\t  Niagara Falls, 1929\n01/03\tNext\n",
       {"01-02 S Canada and the United States agree on a plan for Niagara Falls, 1929", "01-03 S Next"}},
      {"comments, guards, settings and blank lines give nothing",
       "/*\n * History\n */\n#ifndef _h_\n#define\t_h_\n#undef unix\nLANG=utf-8\nCALENDAR=\nBODUN=x\n\n   \n"
       "03/04\tFourth /* an aside */of March\n/* one line */\n#endif /* !_h_ */\n",
       {"03-04 S Fourth of March"}},
      {"a comment may hide lines that look like entries", "/*\n03/04\thidden\n*/03/05\tshown\n", {"03-05 S shown"}},
      {"every month, where the month has the day",
       "* 31\tPayday\n30 *\tRent\n",
       {"01-31 S Payday", "03-31 S Payday", "05-31 S Payday", "07-31 S Payday", "08-31 S Payday", "10-31 S Payday",
        "12-31 S Payday", "01-30 S Rent", "03-30 S Rent", "04-30 S Rent", "05-30 S Rent", "06-30 S Rent",
        "07-30 S Rent", "08-30 S Rent", "09-30 S Rent", "10-30 S Rent", "11-30 S Rent", "12-30 S Rent"}},
      {"a moving date is skipped once, its continuation with it",
       "05/SunSecond\tMother's Day\n\tin many countries\nEaster=Pasen\nPasen+1\tEaster Monday\n01/01*\tNew Year\n"
       "06/01\tAfter\n",
       {"06-01 S After"},
       {"f:1: note: skipped: the date moves from year to year\n",
        "f:4: note: skipped: the date moves from year to year\n",
        "f:5: note: skipped: the date moves from year to year\n"}},
      {"no tab, no such date, an unreadable date, no text",
       "07/04 Independence Day\n02/30\tNever\nJuin 15\tFrench\n08/01\t \n08/02\tKept\n",
       {"08-02 S Kept"},
       {"f:1: note: skipped: no tab between the date and the text\n", "f:2: note: skipped: no year has this date\n",
        "f:3: note: skipped: a date yestral-import cannot read\n", "f:4: note: skipped: the entry has no text\n"}},
      {"CR LF line ends and the forms mixed",
       "Jun 7\tA\r\n7 Jun\tB\r\nJune\tC\r\n\tmore\r\n",
       {"06-07 S A", "06-07 S B", "06-01 S C more"}},
      {"birthdays", "12/10\tAda Lovelace born, 1815\n", {"12-10 B Ada Lovelace born, 1815"}, {}, true},
  };
  for (const CalendarCase& c : cases) {
    TempDir dir;
    const std::string file = (dir.path() / "f").string();
    dir.Write("f", c.bytes);
    const SourceReading reading = ReadCalendarFiles({file}, {.birthdays = c.birthdays, .include_directories = {}});
    EXPECT_EQ(Shown(reading), c.records) << c.name;
    std::vector<std::string> skipped = Notes(reading.skipped);
    // Each note starts with the path of the file, which differs from run to run. Replacing exactly
    // that many characters by "f" makes the notes comparable and leaves the line numbers.
    for (std::string& note : skipped) note.replace(0, file.size(), "f");
    EXPECT_EQ(skipped, c.skipped) << c.name;
    // Skipped entries do not make a file unread: the two lists are separate, and `unread` is for
    // files that could not be taken.
    EXPECT_TRUE(reading.unread.empty()) << c.name;
  }
}

TEST(CalendarFile, IncludesAreFoundBesideTheFileThenInTheSharedPlacesAndReadOnce) {
  TempDir dir;
  // The first line includes calendar.own, which itself includes calendar.shared. Both are read in
  // full before "main", and the three later includes of the same two files add nothing.
  dir.Write("home/calendar",
            "#include \"calendar.own\"\n01/01\tmain\n#include <calendar.shared>\n"
            "#include <calendar.shared>\n#include \"calendar.own\"\n01/02\tmain again\n");
  dir.Write("home/calendar.own", "02/01\town\n#include <calendar.shared>\n");
  dir.Write("shared/calendar.shared", "03/01\tshared\n");
  // The same name exists in both shared places with different dates, so a 03-02 in the result
  // would mean that the directories were searched in the wrong order.
  dir.Write("system/calendar.shared", "03/02\tnot this one\n");
  // No file includes this one. Its 04-01 must stay out, since being in an include directory is not
  // enough.
  dir.Write("system/calendar.other", "04/01\tother\n");
  const CalendarOptions options{
      .birthdays = false, .include_directories = {(dir.path() / "shared").string(), (dir.path() / "system").string()}};
  const SourceReading reading = ReadCalendarFiles({(dir.path() / "home/calendar").string()}, options);
  // Records come in the order in which the lines are reached, with an included file's records
  // standing where its include line was.
  EXPECT_EQ(Shown(reading),
            (std::vector<std::string>{"02-01 S own", "03-01 S shared", "01-01 S main", "01-02 S main again"}));
  EXPECT_TRUE(reading.unread.empty());

  dir.Write("home/broken", "01/01\tfine\n#include <calendar.missing>\n");
  const SourceReading broken = ReadCalendarFiles({(dir.path() / "home/broken").string()}, options);
  // Stops here if the count is off, because the next check indexes the list.
  ASSERT_EQ(broken.unread.size(), 1U);
  EXPECT_EQ(broken.unread[0],
            (dir.path() / "home/broken").string() + ":2: cannot find the included file calendar.missing");
  EXPECT_EQ(ReadCalendarFiles({(dir.path() / "none").string()}, options).unread,
            std::vector<std::string>{"cannot open " + (dir.path() / "none").string() + ": No such file or directory"});
  // Nothing of the format: empty, binary, or a vCard.
  for (const std::string& bytes : {std::string(), std::string("\x7f" "ELF\0\0junk", 9),
                                   std::string("BEGIN:VCARD\r\nFN:Ada\r\nEND:VCARD\r\n")}) {
    // One name is used for the three contents in turn. Each gives a single message about the whole
    // file, without a line number.
    dir.Write("other", bytes);
    const std::string other = (dir.path() / "other").string();
    EXPECT_EQ(ReadCalendarFiles({other}, options).unread,
              std::vector<std::string>{other + ": not a calendar file (no line has a date, a tab and a text)"});
  }
}

TEST(CalendarFile, TheEncodingAndMonthNamesOfTheLangLine) {
  // Month names in Russian and German come from the system's locales. On a machine without them
  // the rows would fail for a reason outside the reader, so the test is skipped.
  if (!platform::MonthNamesOf("ru_RU.KOI8-R") || !platform::MonthNamesOf("de_DE.ISO-8859-1")) {
    GTEST_SKIP() << "the locales of Debian's locales-all are not installed (make test installs them)";
  }
  struct EncodingCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> records;
    std::vector<std::string> skipped = {};
  };
  const std::vector<EncodingCase> cases = {
      {"KOI8-R, with Russian month names, whole and cut short",
       "LANG=ru_RU.KOI8-R\n12 \xD1\xCE\xD7.\t\xE4\xC5\xCE\xD8\n7 \xCE\xCF\xD1\xC2.\tx\nJan 2\ty\n",
       {"01-12 S \xD0\x94\xD0\xB5\xD0\xBD\xD1\x8C", "11-07 S x", "01-02 S y"}},
      {"Latin-1, with German month names",
       "LANG=de_DE.ISO8859-1\nM\xE4rz 5\tFr\xFChling\n",
       {"03-05 S Fr\xC3\xBChling"}},
      {"UTF-8 by default; bytes that are not UTF-8 are skipped",
       "01/01\tcaf\xC3\xA9\n01/02\tcaf\xE9\n",
       {"01-01 S caf\xC3\xA9"},
       {"f:2: note: skipped: bytes that are no text in UTF-8\n"}},
      {"the C locale, by either name, after another encoding: ASCII, read as UTF-8",
       "LANG=de_DE.ISO8859-1\n01/04\tM\xE4rz\nLANG=C\n01/05\tplain\nLANG=POSIX\n01/06\tcaf\xC3\xA9\n",
       {"01-04 S M\xC3\xA4rz", "01-05 S plain", "01-06 S caf\xC3\xA9"}},
      {"an encoding the system does not know",
       "LANG=xx_XX.NO-SUCH-CODE\n01/03\tx\n",
       {},
       {"f:2: note: skipped: the system cannot read the encoding NO-SUCH-CODE\n"}},
  };
  for (const EncodingCase& c : cases) {
    TempDir dir;
    const std::string file = (dir.path() / "f").string();
    dir.Write("f", c.bytes);
    const SourceReading reading = ReadCalendarFiles({file}, {.birthdays = false, .include_directories = {}});
    EXPECT_EQ(Shown(reading), c.records) << c.name;
    std::vector<std::string> skipped = Notes(reading.skipped);
    for (std::string& note : skipped) note.replace(0, file.size(), "f");
    EXPECT_EQ(skipped, c.skipped) << c.name;
  }
}

TEST(CalendarFile, OnlyBirthsAreBirthdaysAndTheRestIsCounted) {
  TempDir dir;
  // Two of the five entries speak of a birth, by "born" and by "Birthday". The others, with
  // "died", "baptised" and "dies", must become events although birthdays were asked for.
  dir.Write("f",
            "01/07\tNikola Tesla died in New York, 1943\n01/08\tElvis Presley born, 1935\n"
            "03/15\tJ.J. Robert's Birthday in Liberia\n04/26\tWilliam Shakespeare baptised, 1564\n"
            "10/16\tDr. Jonathan B. Postel dies at age 55, 1998\n");
  const std::string file = (dir.path() / "f").string();
  const SourceReading reading = ReadCalendarFiles({file}, {.birthdays = true, .include_directories = {}});
  EXPECT_EQ(Shown(reading), (std::vector<std::string>{"01-07 S Nikola Tesla died in New York, 1943",
                                                      "01-08 B Elvis Presley born, 1935",
                                                      "03-15 B J.J. Robert's Birthday in Liberia",
                                                      "04-26 S William Shakespeare baptised, 1564",
                                                      "10-16 S Dr. Jonathan B. Postel dies at age 55, 1998"}));
  // The three are counted in one note for the file, which therefore has no line number. None of
  // them is lost: they are in the records as S.
  EXPECT_EQ(Notes(reading.notes),
            std::vector<std::string>{
                file + ": note: 3 entries that tell of no birth (a death, say) went to the events, not the birthdays\n"});
}

TEST(CalendarFile, FilesAreToldApartByIdentityNotBySpelling) {
  TempDir dir;
  // The file includes itself under another spelling, and calendar.two includes it back through the
  // parent directory. Both are loops that a comparison of path strings would not catch.
  dir.Write("cal/calendar", "01/01\tone\n#include \"./calendar\"\n#include \"calendar.two\"\n01/02\tafter\n");
  dir.Write("cal/calendar.two", "02/01\ttwo\n#include \"../cal/calendar\"\n");
  // The link adds a third way to name the file, one that differs even after the dots in a path are
  // resolved.
  std::filesystem::create_symlink(dir.path() / "cal/calendar", dir.path() / "link");
  const std::string file = (dir.path() / "cal/calendar").string();
  const std::string link = (dir.path() / "link").string();
  const std::string again = (dir.path() / "cal/../cal/calendar").string();
  const SourceReading reading = ReadCalendarFiles({file, link, again}, {.birthdays = false, .include_directories = {}});
  // A loop costs just the include line: "01-02 S after" stands behind both includes and is still
  // read. The three arguments give one set of records.
  EXPECT_EQ(Shown(reading), (std::vector<std::string>{"01-01 S one", "02-01 S two", "01-02 S after"}));
  EXPECT_EQ(Notes(reading.skipped),
            (std::vector<std::string>{
                file + ":2: note: skipped: an include loop: ./calendar is a file that is being read already\n",
                (dir.path() / "cal/calendar.two").string() +
                    ":2: note: skipped: an include loop: ../cal/calendar is a file that is being read already\n"}));
  // Naming a file twice on the command line is told in `notes`, while an include loop goes to
  // `skipped`. Nothing is missing from the result in the first case.
  EXPECT_EQ(Notes(reading.notes), (std::vector<std::string>{link + ": note: the same file as " + file + ", read once\n",
                                                            again + ": note: the same file as " + file + ", read once\n"}));
  EXPECT_TRUE(reading.unread.empty());
}

// --- fortune files -------------------------------------------------------------------------

TEST(FortuneFile, FortunesAreTheirLinesJoinedWithTheAttributionLast) {
  // Line breaks, tabs and runs of blanks become one space. The separators in a row, one with a
  // blank line between and one ending in CR LF, make no empty fortunes.
  const std::vector<Fortune> fortunes = ReadFortunes(
      "A fortune\n  on two\tlines.\n\t\t-- Somebody\n%\n%\n\n%\r\nNext one.\r\n%\nLast, no final line feed", "f");
  ASSERT_EQ(fortunes.size(), 3U);
  EXPECT_EQ(fortunes[0].text, "A fortune on two lines. -- Somebody");
  EXPECT_EQ(fortunes[0].origin.line, 1);
  EXPECT_EQ(fortunes[1].text, "Next one.");
  EXPECT_EQ(fortunes[1].origin.line, 8);
  EXPECT_EQ(fortunes[2].text, "Last, no final line feed");
  // No text gives an empty list rather than an error; it is the import that refuses such a file.
  EXPECT_TRUE(ReadFortunes("", "f").empty());
  EXPECT_TRUE(ReadFortunes("%\n%\n", "f").empty());
}

// What col -bx makes of each line of `lines`: the terminal's view of them.
std::vector<std::string> ColumnFilter(const TempDir& dir, const std::vector<std::string>& lines) {
  std::string input;
  // Every line gets a line feed of its own, so that line i of the output answers to line i of the
  // input.
  for (const std::string& line : lines) input += line + "\n";
  dir.Write("overstruck", input);
  // The UTF-8 locale matters: col must take a character of two bytes as one column, or its result
  // for the accented case would be of no use.
  const testing::ProcessOutcome run =
      testing::RunProcess(dir.path(), {"/bin/sh", "-c", "col -bx < overstruck"}, {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"});
  EXPECT_EQ(run.status, 0) << run.errors;
  std::vector<std::string> out;
  std::string_view rest = run.output;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    // When no line feed is left, `feed` is npos and this takes the whole rest.
    std::string line(rest.substr(0, feed));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(std::move(line));
    // Without the check for npos, feed + 1 would wrap round to 0, `rest` would stay the same and
    // the loop would not end.
    rest = feed == std::string_view::npos ? std::string_view{} : rest.substr(feed + 1);
  }
  return out;
}

TEST(FortuneFile, OverstruckLinesReadAsATerminalShowsThem) {
  // The expected texts are not written down here; col(1) supplies them, so there is nothing to
  // compare with where it is missing.
  if (!std::filesystem::exists("/usr/bin/col")) GTEST_SKIP() << "col(1) is not installed";
  // Besides bold and underlined letters, the cases have backspaces at the start of a line, with no
  // column to go back to, four in a row that overwrite a whole word, and one over a character of
  // two bytes. The last has no backspace and has to come back unchanged.
  std::vector<std::string> lines = {"b\bbo\bol\bld\bd and _\bu_\bn_\bd_\be_\br", "x\b_ under", "\b\bat the start",
                                    "back\b\b\b\bBACK", "caf\xC3\xA9\b\xC3\xA8 wide", "no overstrike"};
  constexpr const char* kComputers = "/usr/share/games/fortunes/computers";
  // The installed file is a bonus: where it is absent the small cases run alone.
  if (std::filesystem::exists(kComputers)) {
    // Every overstruck line of Debian's file, next to the small cases.
    std::string_view bytes;
    const std::string file = testing::ReadWholeFile(kComputers);
    bytes = file;
    for (LineReader reader(bytes); reader.Next();) {
      // Stores copies, as `lines` holds strings. The views point into `file`, which is gone at the
      // end of this block.
      if (reader.line().find('\b') != std::string_view::npos) lines.emplace_back(reader.line());
    }
  }
  TempDir dir;
  const std::vector<std::string> shown = ColumnFilter(dir, lines);
  // Checked first because the loop uses one index for both lists.
  ASSERT_EQ(shown.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Blanks at the end are cut here because ColumnFilter cuts them from col's lines too; the
    // comparison is about what can be seen.
    std::string ours = WithoutOverstrike(lines[i]);
    while (!ours.empty() && ours.back() == ' ') ours.pop_back();
    EXPECT_EQ(ours, shown[i]) << lines[i];
  }
}

TEST(FortuneFile, ARotatedFileIsReadDecodedAndOneWithoutFortunesIsRefused) {
  TempDir dir;
  // Makes the output directory exist before the first import.
  dir.Write("out/.keep", "");
  // The letters are moved on by 13 places, so "Gur" stands for "The". Undoing it depends on the
  // header file written next, whose flags say that the text is rotated.
  dir.Write("rotated", "Gur dhvpx oebja sbk.\n%\nWhzcf bire gur ynml qbt!\n%\n");
  // strfile's header: version 2, 2 fortunes, longest, shortest, flags 4 (rotated), "%".
  dir.Write("rotated.dat", std::string("\0\0\0\x02\0\0\0\x02\0\0\0\x18\0\0\0\x14\0\0\0\x04%\0\0\0", 24));
  ImportOptions options;
  options.source = Source::kFortune;
  options.prefix = (dir.path() / "out").string() + "/";
  // Names just the text file. The import has to find rotated.dat beside it by itself.
  options.files = {(dir.path() / "rotated").string()};
  ImportOutcome outcome = RunImport(options);
  EXPECT_EQ(outcome.exit_status, kExitAllIn) << outcome.errors;
  const std::string wit = testing::ReadWholeFile(dir.path() / "out/wit.wit");
  // Searches for the text with the blank before it and the line feed after it, and leaves the key
  // open, since the seeded order decides on which date it falls.
  EXPECT_NE(wit.find(" The quick brown fox.\n"), std::string::npos) << wit;
  EXPECT_NE(wit.find(" Jumps over the lazy dog!\n"), std::string::npos) << wit;

  struct Refused {
    const char* name;
    std::string bytes;
    std::string error;
  };
  // The literal of the binary row is split after \x7f because E is a hexadecimal digit and would
  // be read as part of the escape. Its length of 13 is given so that the NULs do not cut it short.
  // The long row is one word of 400 letters, which is a proper fortune file but fits no record, so
  // it has another message.
  const std::vector<Refused> refused = {
      {"empty", "", "not a fortune file (no fortunes of text, separated by lines of \"%\")"},
      {"binary", std::string("\x7f" "ELF\x02\x01\0\0\0junk", 13),
       "not a fortune file (no fortunes of text, separated by lines of \"%\")"},
      {"long", std::string(400, 'x') + "\n%\n", "no fortune fits in 3 bulletin lines (--max-lines), so nothing was imported"},
  };
  for (const Refused& r : refused) {
    // The import before filled the dates in this file, and dates that have a witticism are not
    // filled again. Removing it makes each refusal depend on the source alone; where there is no
    // such file, remove just returns false.
    std::filesystem::remove(dir.path() / "out/wit.wit");
    dir.Write(r.name, r.bytes);
    options.files = {(dir.path() / r.name).string()};
    outcome = RunImport(options);
    EXPECT_EQ(outcome.exit_status, kExitTrouble) << r.name;
    // Compares the entire error output, so a second message would fail the test as well.
    EXPECT_EQ(outcome.errors, "yestral-import: " + options.files[0] + ": " + r.error + "\n") << r.name;
  }
}

// The first `count` dates of the year in order, so FirstDates(5) is 1 to 5 January. The loops run
// on to December and merely stop adding; a count beyond the dates of the year gives them all.
std::vector<platform::LocalDate> FirstDates(int count) {
  std::vector<platform::LocalDate> dates;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
      if (static_cast<int>(dates.size()) < count) dates.push_back({.month = month, .day = day});
    }
  }
  return dates;
}

// The chosen texts in date order, without keys, so that two choices can be compared as lists.
std::vector<std::string> Texts(const FortuneChoice& choice) {
  std::vector<std::string> out;
  for (const SourceRecord& record : choice.records) out.push_back(record.text);
  return out;
}

TEST(FortuneChoice, TheSeedAloneDecidesAndEveryDateGetsADifferentFortune) {
  std::vector<Fortune> fortunes;
  // The origins stay empty because the choice is checked by its texts.
  for (const char* text : {"one", "two", "three", "four", "five"}) fortunes.push_back({.text = text, .origin = {}});
  // The standard library's engine is the same everywhere, so this order is.
  const FortuneChoice choice = ChooseFortunes(fortunes, FirstDates(5), 7, 3, {});
  // A pinned order for seed 7. If it changes, the same seed would give users other fortunes than
  // before, so a change in how the random numbers are drawn shows here.
  EXPECT_EQ(Texts(choice), (std::vector<std::string>{"two", "four", "five", "three", "one"}));
  EXPECT_FALSE(choice.reused);
  // The fifth date is 5 January, which ties the order of the texts to the order of the dates.
  EXPECT_EQ(Show(choice.records[4]), "01-05 W one");
  EXPECT_EQ(Texts(ChooseFortunes(fortunes, FirstDates(5), 7, 3, {})), Texts(choice));
  // Another seed has to give another order, or the pinned list above could come from code that
  // ignores its seed.
  EXPECT_NE(Texts(ChooseFortunes(fortunes, FirstDates(5), 8, 3, {})), Texts(choice));

  std::vector<Fortune> twice = fortunes;
  // The repeat stands at the end of the list. The same result as before means that it is dropped
  // before the order is drawn, since a sixth entry would change the draw.
  twice.push_back({.text = "two", .origin = {}});
  EXPECT_EQ(Texts(ChooseFortunes(twice, FirstDates(5), 7, 3, {})), Texts(choice)) << "a repeated fortune counts once";

  const FortuneChoice reused = ChooseFortunes(fortunes, FirstDates(12), 7, 3, {});
  EXPECT_TRUE(reused.reused);
  // Five fortunes for twelve dates make two full rounds and two more: the order is drawn once and
  // repeated, so the same fortune comes back after exactly five dates.
  EXPECT_EQ(Texts(reused), (std::vector<std::string>{"two", "four", "five", "three", "one", "two", "four", "five",
                                                     "three", "one", "two", "four"}));
}

TEST(FortuneChoice, OnlyFortunesThatFitTheLinesAreTaken) {
  std::string long_text;
  // Forty words with their blanks come to 270 characters, too much for 3 bulletin lines and little
  // enough for 10.
  for (int i = 0; i < 40; ++i) long_text += "word" + std::to_string(i) + " ";
  const std::vector<Fortune> fortunes = {{.text = long_text, .origin = {}}, {.text = "short", .origin = {}}};
  const FortuneChoice choice = ChooseFortunes(fortunes, FirstDates(2), 1, 3, {});
  EXPECT_EQ(choice.too_long, 1U);
  EXPECT_EQ(choice.usable, 1U);
  // The one fortune that fits is used on both dates; the long one is counted and passed over.
  EXPECT_EQ(Texts(choice), (std::vector<std::string>{"short", "short"}));
  // The limit is the only thing changed from the first call, so the long text was refused for its
  // length alone.
  EXPECT_EQ(ChooseFortunes(fortunes, FirstDates(2), 1, 10, {}).usable, 2U);
}

// --- vCard ----------------------------------------------------------------------------------

struct VcardCase {
  // A vCard file in memory and what it should give. The expected notes count lines from the first
  // BEGIN:VCARD.
  const char* name;
  std::string bytes;
  std::vector<std::string> records;
  std::vector<std::string> skipped = {};
};

std::string Card(std::string_view lines) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + std::string(lines) + "END:VCARD\r\n";
}

TEST(Vcard, BirthdayFormsNamesFoldingAndEscapes) {
  // The year goes behind the name in parentheses when it is a real one. 1604 and earlier count as
  // placeholders, so 1500 is dropped and 1605 is kept. With X-APPLE-OMIT-YEAR=1604 a date in 1950
  // still keeps its year, as the parameter speaks of 1604. 29 February is checked against the
  // year: 19850229 is refused, but with the placeholder 0000 it is taken. Names in other character
  // sets come out as UTF-8, so E7 in Windows-1252 becomes C3 A7.
  const std::vector<VcardCase> cases = {
      {"full date", Card("FN:Ada Lovelace\r\nBDAY:1815-12-10\r\n"), {"12-10 B Ada Lovelace (1815)"}},
      {"basic date", Card("FN:Ada\r\nBDAY:18151210\r\n"), {"12-10 B Ada (1815)"}},
      {"no year", Card("FN:Ada\r\nBDAY:--1210\r\n"), {"12-10 B Ada"}},
      {"no year, dashes, a parameter", Card("FN:Ada\r\nBDAY;VALUE=date:--12-10\r\n"), {"12-10 B Ada"}},
      {"a time part", Card("FN:Ada\r\nBDAY:1815-12-10T08:30:00Z\r\n"), {"12-10 B Ada (1815)"}},
      {"29 February, a group, lower case names", Card("fn:Leap\r\nitem1.bday:2000-02-29\r\n"), {"02-29 B Leap (2000)"}},
      {"given and family names without FN",
       Card("N:Lovelace;Ada;Augusta;Lady;\r\nBDAY:--1210\r\n"),
       {"12-10 B Ada Lovelace"}},
      {"FN wins over N",
       Card("N:Lovelace;Ada;;;\r\nFN:Countess of Lovelace\r\nBDAY:--1210\r\n"),
       {"12-10 B Countess of Lovelace"}},
      {"folded lines, with a space or a tab",
       Card("FN:Ada Love\r\n lace\r\nBDAY:1815-\r\n\t12-10\r\n"),
       {"12-10 B Ada Lovelace (1815)"}},
      {"escapes", Card("FN:Smith\\, John\\nJr\\; \\\\ x\r\nBDAY:--0101\r\n"), {"01-01 B Smith, John Jr; \\ x"}},
      {"escaped separators in N", Card("N:O\\;Brien;Pat,Mary;;;\r\nBDAY:--0101\r\n"), {"01-01 B Pat Mary O;Brien"}},
      {"LF line ends and version 4.0", "BEGIN:VCARD\nVERSION:4.0\nFN:Four\nBDAY:--0704\nEND:VCARD\n", {"07-04 B Four"}},
      {"several cards, one without a birthday",
       Card("FN:First\r\nBDAY:--0102\r\n") + Card("FN:Quiet\r\n") + Card("FN:Third\r\nBDAY:--0103\r\n"),
       {"01-02 B First", "01-03 B Third"}},
      {"a birthday that cannot be read, and one without a name",
       Card("FN:Old\r\nBDAY:circa 1800\r\n") + Card("FN:Bad\r\nBDAY:1815-13-10\r\n") + Card("BDAY:--0101\r\n"),
       {},
       {"f:4: note: skipped: a birthday that cannot be read: \"circa 1800\"\n",
        "f:9: note: skipped: a birthday that cannot be read: \"1815-13-10\"\n",
        "f:13: note: skipped: a birthday without a name\n"}},
      {"malformed dates, and 29 February of a year that has none",
       Card("FN:A\r\nBDAY:198506-07\r\n") + Card("FN:B\r\nBDAY:--02-30\r\n") + Card("FN:C\r\nBDAY:19850229\r\n") +
           Card("FN:Leap\r\nBDAY:2000-02-29\r\n"),
       {"02-29 B Leap (2000)"},
       {"f:4: note: skipped: a birthday that cannot be read: \"198506-07\"\n",
        "f:9: note: skipped: a birthday that cannot be read: \"--02-30\"\n",
        "f:14: note: skipped: a birthday that cannot be read: \"19850229\"\n"}},
      {"Android's 2.1: quoted-printable names with a charset and soft line breaks",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
       "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller-Schl=\r\n=C3=B6sser\r\n"
       "BDAY:1970-05-04\r\nEND:VCARD\r\n",
       {"05-04 B J\xC3\xBCrgen M\xC3\xBCller-Schl\xC3\xB6sser (1970)"}},
      {"Outlook's 3.0: quoted-printable in Windows-1252, N alone",
       Card("N;ENCODING=QUOTED-PRINTABLE;CHARSET=windows-1252:Fran=E7ois;Ren=E9e\r\nBDAY:--0601\r\n"),
       {"06-01 B Ren\xC3\xA9" "e Fran\xC3\xA7ois"}},
      {"Apple's placeholder year, and 4.0's birthday without one",
       Card("FN:Ann Apple\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15\r\n") +
           Card("FN:Real Year\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1950-03-16\r\n") +
           Card("FN:Vera Four\r\nBDAY:--0315\r\n"),
       {"03-15 B Ann Apple", "03-16 B Real Year (1950)", "03-15 B Vera Four"}},
      {"placeholder years with no word of them: 0000, 1604 and earlier; 1605 is a year",
       Card("FN:Zero Year\r\nBDAY:0000-04-01\r\n") + Card("FN:Bare Apple\r\nBDAY:16040402\r\n") +
           Card("FN:Early\r\nBDAY:1500-04-03T000000Z\r\n") + Card("FN:Zero Leap\r\nBDAY:0000-02-29\r\n") +
           Card("FN:Late Enough\r\nBDAY:1605-04-04\r\n"),
       {"04-01 B Zero Year", "04-02 B Bare Apple", "04-03 B Early", "02-29 B Zero Leap", "04-04 B Late Enough (1605)"}},
      {"a byte order mark first, and a last card left open",
       "\xEF\xBB\xBF" + Card("FN:Bom\r\nBDAY:--0101\r\n") + "BEGIN:VCARD\r\nFN:Open\r\nBDAY:--0202\r\n",
       {"01-01 B Bom"},
       {"f:8: note: skipped: the card of this birthday has no END:VCARD\n"}},
  };
  for (const VcardCase& c : cases) {
    // ReadVcards takes bytes and a display name, so no temporary file is needed and the notes
    // start with "f" as they are.
    const SourceReading reading = ReadVcards(c.bytes, "f");
    EXPECT_EQ(Shown(reading), c.records) << c.name;
    EXPECT_EQ(Notes(reading.skipped), c.skipped) << c.name;
    // Cards with birthdays that cannot be read are skipped one by one; the file itself still
    // counts as read.
    EXPECT_TRUE(reading.unread.empty()) << c.name;
  }
  // A file without a card is no vCard file: empty, binary, or of another kind.
  for (const std::string& bytes : {std::string(), std::string("\x7f" "ELF\0\0junk", 9),
                                   std::string("01/01\tNew Year\n"), Card("").substr(0, 0) + "BEGIN:VCALENDAR\r\n"}) {
    // Here the file as a whole is refused, with a message that has no line number. A calendar that
    // merely starts like a card with "BEGIN:" is refused too.
    EXPECT_EQ(ReadVcards(bytes, "f").unread, std::vector<std::string>{"f: not a vCard file (no BEGIN:VCARD)"}) << bytes;
  }
}

// --- iCalendar ------------------------------------------------------------------------------

// The year from which the tests follow the events' rules.
constexpr int kFirstYear = 2024;

std::string Calendar(std::string_view events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//yestral tests//EN\r\n" + std::string(events) +
         "END:VCALENDAR\r\n";
}

// Makes six lines with a rule and five without, which the tests that compute line numbers depend
// on. An empty `rule` leaves the RRULE out, and the event then happens once. The summary also goes
// into the UID, so events with different summaries do not share one.
std::string Event(std::string_view summary, std::string_view start, std::string_view rule) {
  std::string out = "BEGIN:VEVENT\r\nUID:" + std::string(summary) +
                    "@example.org\r\nDTSTART;VALUE=DATE:" + std::string(start) + "\r\n";
  if (!rule.empty()) out += "RRULE:" + std::string(rule) + "\r\n";
  return out + "SUMMARY:" + std::string(summary) + "\r\nEND:VEVENT\r\n";
}

// One event "x" of `lines` (its DTSTART, RRULE and so on).
std::string EventOf(std::string_view lines) {
  return "BEGIN:VEVENT\r\nUID:x@example.org\r\nSUMMARY:x\r\n" + std::string(lines) + "END:VEVENT\r\n";
}

// "MM-DD S x" on the day `day` of every month that has it.
std::vector<std::string> EveryMonthOn(int day) {
  std::vector<std::string> out;
  for (int month = 1; month <= 12; ++month) {
    // Months that are too short are left out rather than given their last day, so for day 31 seven
    // dates remain.
    if (day > daydata::DaysInMonth(month)) continue;
    char date[8];
    std::snprintf(date, sizeof date, "%02d-%02d", month, day % 100);
    out.push_back(std::string(date) + " S x");
  }
  return out;
}

TEST(BirthdayName, ANameBeforeItsBirthdayIsTheName) {
  // The name is what stands before an apostrophe and "birthday", and the expected "" stands for no
  // name. Four apostrophes are tried, with the s in either letter case, and a bare apostrophe
  // after a name ending in s. "Happy birthday" and "Office birthday" have no possessive, and in
  // "Peter's birthday party" the word is not the last, so none of them names a person.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Peter Pan's Birthday", "Peter Pan"},
      {"Peter Pan\xE2\x80\x99s birthday", "Peter Pan"},
      {"  Peter Pan\xCA\xBCS BIRTHDAY ", "Peter Pan"},
      {"Peter Pan`s Birthday", "Peter Pan"},
      {"James' Birthday", "James"},
      {"James\xE2\x80\x99 birthday", "James"},
      {"Birthday", ""},
      {"Happy birthday", ""},
      {"Office birthday", ""},
      {"Peter's birthday party", ""},
      {"'s Birthday", ""},
      {"Ann's Birthdays", ""},
  };
  for (const auto& [summary, name] : cases) {
    EXPECT_EQ(BirthdayName(summary).value_or(""), name) << summary;
    // Without a name the summary comes back untouched and the year is dropped: "Office birthday"
    // does not become "Office birthday (1980)".
    EXPECT_EQ(BirthdayText(summary, 1980), name.empty() ? summary : name + " (1980)") << summary;
  }
}

// A calendar's birthday, with --birthdays or in the category BIRTHDAY, reads
// as a contact's birthday does; other events keep their summaries.
TEST(Icalendar, BirthdaysReadAsContactsBirthdays) {
  // `start` is added straight after "VALUE=DATE" and so brings its own punctuation: ":19800607"
  // for a plain date, or ";X-APPLE-OMIT-YEAR=1604:16040607" with one more parameter.
  const auto birthday = [](std::string_view uid, std::string_view start, std::string_view extra) {
    return "BEGIN:VEVENT\r\nUID:" + std::string(uid) + "\r\nDTSTART;VALUE=DATE" + std::string(start) +
           "\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Peter Pan\xE2\x80\x99s Birthday\r\n" + std::string(extra) +
           "END:VEVENT\r\n";
  };
  struct Case {
    const char* name;
    std::string event;
    bool birthdays;
    std::string record;
  };
  // The last row has a UID ending in @yestral. Its title is kept whole, and the 2000 of its start
  // is not shown as a year of birth, although the same title from another calendar becomes "Peter
  // Pan (1980)". The title Vitamins names no one, so it stays a birthday without the year 2021.
  const std::vector<Case> cases = {
      {"in the category, from 1980", birthday("a@example.org", ":19800607", "CATEGORIES:FAMILY,Birthday\r\n"), false,
       "06-07 B Peter Pan (1980)"},
      {"with --birthdays", birthday("a@example.org", ":19800607", ""), true, "06-07 B Peter Pan (1980)"},
      {"a year left out", birthday("a@example.org", ";X-APPLE-OMIT-YEAR=1604:16040607", ""), true,
       "06-07 B Peter Pan"},
      {"a year left out with no word of it", birthday("a@example.org", ":16040607", ""), true, "06-07 B Peter Pan"},
      {"a birthday that names no one keeps its title and has no year",
       "BEGIN:VEVENT\r\nUID:v@example.org\r\nDTSTART;VALUE=DATE:20210607\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Vitamins\r\n"
       "END:VEVENT\r\n",
       true, "06-07 B Vitamins"},
      {"no birthday", birthday("a@example.org", ":19800607", ""), false,
       "06-07 S Peter Pan\xE2\x80\x99s Birthday"},
      {"yestral-export's own birthday comes back as it went out",
       birthday("0123456789abcdef0123456789abcdef@yestral", ":20000607", "CATEGORIES:BIRTHDAY\r\n"), false,
       "06-07 B Peter Pan\xE2\x80\x99s Birthday"},
  };
  for (const Case& c : cases) {
    const SourceReading reading = ReadIcalendar(Calendar(c.event), "f", c.birthdays, kFirstYear);
    EXPECT_EQ(Shown(reading), std::vector<std::string>{c.record}) << c.name;
  }
}

// An event's own lines, the dates it should give and the one note it may bring.
struct RuleCase {
  const char* name;
  std::string lines;
  std::vector<std::string> records;
  std::string note = {};  // the note on the event, after "f:1: note: " and before its line end
};

TEST(Icalendar, EachEventGoesOnTheDatesItFallsOnInEveryYearAhead) {
  // The common start of the notes on events whose dates cannot be kept in files that repeat every
  // year.
  const std::string kNotHeld = "skipped: \"x\": not held by the day files: ";
  // February appears as the 29th. The 28th is the last day in some years only, so it is left out
  // and mentioned in the note for that row.
  std::vector<std::string> last_days = {"01-31 S x", "02-29 S x", "03-31 S x", "04-30 S x", "05-31 S x", "06-30 S x",
                                        "07-31 S x", "08-31 S x", "09-30 S x", "10-31 S x", "11-30 S x", "12-31 S x"};
  // A date is kept when the event falls on it in every year followed, counted from 2024. An UNTIL
  // in 2030 ends too early, while a COUNT of 20 from 2020 runs to 2039 and is enough. An exception
  // in 2021 lies before those years and does no harm; one in 2027 leaves a gap, so the event is
  // refused. A start in 2025 would make 2024 wrong. 29 February counts as every year when it is
  // there in every leap year.
  const std::vector<RuleCase> cases = {
      {"yearly", "DTSTART;VALUE=DATE:18151210\r\nRRULE:FREQ=YEARLY\r\n", {"12-10 S x"}},
      {"29 February, in the leap years", "DTSTART;VALUE=DATE:20000229\r\nRRULE:FREQ=YEARLY;INTERVAL=1\r\n",
       {"02-29 S x"}},
      {"a month and day named", "DTSTART;VALUE=DATE:20200704\r\nRRULE:FREQ=YEARLY;BYMONTH=7;BYMONTHDAY=4\r\n",
       {"07-04 S x"}},
      {"months listed", "DTSTART;VALUE=DATE:20200310\r\nRRULE:FREQ=YEARLY;BYMONTH=9,3\r\n", {"03-10 S x", "09-10 S x"}},
      {"monthly", "DTSTART;VALUE=DATE:20200115\r\nRRULE:FREQ=MONTHLY\r\n", EveryMonthOn(15)},
      {"every month's 15th by a yearly rule", "DTSTART;VALUE=DATE:20200115\r\nRRULE:FREQ=YEARLY;BYMONTHDAY=15\r\n",
       EveryMonthOn(15)},
      {"the 31st of the months that have one", "DTSTART;VALUE=DATE:20200131\r\nRRULE:FREQ=MONTHLY\r\n",
       EveryMonthOn(31)},
      {"an UNTIL beyond the years", "DTSTART;VALUE=DATE:20200601\r\nRRULE:FREQ=YEARLY;UNTIL=20990601\r\n",
       {"06-01 S x"}},
      {"a COUNT beyond the years", "DTSTART;VALUE=DATE:20200601\r\nRRULE:FREQ=YEARLY;COUNT=20\r\n", {"06-01 S x"}},
      {"a time in UTC, in the local zone (UTC here)", "DTSTART:20200115T233000Z\r\nRRULE:FREQ=YEARLY\r\n",
       {"01-15 S x"}},
      {"an UNTIL within the years", "DTSTART;VALUE=DATE:20200601\r\nRRULE:FREQ=YEARLY;UNTIL=20300601\r\n", {},
       kNotHeld + "its recurrence ends"},
      {"a COUNT within the years", "DTSTART;VALUE=DATE:20200601\r\nRRULE:FREQ=YEARLY;COUNT=3\r\n", {},
       kNotHeld + "its recurrence ends"},
      {"every other year", "DTSTART;VALUE=DATE:20200101\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\n", {},
       kNotHeld + "its date moves from year to year"},
      {"the second Sunday of May", "DTSTART;VALUE=DATE:20200510\r\nRRULE:FREQ=YEARLY;BYMONTH=5;BYDAY=2SU\r\n", {},
       kNotHeld + "its date moves from year to year"},
      {"weekly", "DTSTART;VALUE=DATE:20200106\r\nRRULE:FREQ=WEEKLY\r\n", {},
       kNotHeld + "its date moves from year to year"},
      {"the 100th day of the year", "DTSTART;VALUE=DATE:20200409\r\nRRULE:FREQ=YEARLY;BYYEARDAY=100\r\n", {},
       kNotHeld + "its date moves from year to year"},
      {"once", "DTSTART;VALUE=DATE:20250301\r\n", {}, kNotHeld + "it does not recur"},
      {"a start after this year", "DTSTART;VALUE=DATE:20250301\r\nRRULE:FREQ=YEARLY\r\n", {},
       kNotHeld + "it begins after this year"},
      {"an occurrence left out", "DTSTART;VALUE=DATE:20200301\r\nRRULE:FREQ=YEARLY\r\nEXDATE;VALUE=DATE:20270301\r\n",
       {}, kNotHeld + "its date moves from year to year"},
      {"an occurrence left out before the years",
       "DTSTART;VALUE=DATE:20200301\r\nRRULE:FREQ=YEARLY\r\nEXDATE;VALUE=DATE:20210301\r\n", {"03-01 S x"}},
      {"the last day of every month", "DTSTART;VALUE=DATE:20200131\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n",
       last_days,
       "skipped in part: \"x\": imported on 12 dates; not held by the day files on 1 date more, where it falls in "
       "some years only"},
      {"cancelled", "DTSTART;VALUE=DATE:20200301\r\nRRULE:FREQ=YEARLY\r\nSTATUS:CANCELLED\r\n", {},
       "skipped: \"x\": it is cancelled"},
      {"no start", "RRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=1\r\n", {}, "skipped: \"x\": it has no start date"},
      {"a rule that cannot be read", "DTSTART;VALUE=DATE:20200301\r\nRRULE:FREQ=SOMETIMES\r\n", {},
       "skipped: \"x\": its RRULE cannot be read"},
      {"a month no year has", "DTSTART;VALUE=DATE:20200301\r\nRRULE:FREQ=YEARLY;BYMONTH=13\r\n", {},
       "skipped: \"x\": its RRULE cannot be read"},
      {"a leap month of another calendar",
       "DTSTART;VALUE=DATE:20200301\r\nRRULE:RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L\r\n", {},
       kNotHeld + "its date moves from year to year"},
      {"29 February, or the day before in other years",
       "DTSTART;VALUE=DATE:20200229\r\nRRULE:RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=BACKWARD\r\n", {"02-29 S x"},
       "skipped in part: \"x\": imported on 1 date; not held by the day files on 1 date more, where it falls in "
       "some years only"},
      {"a start that cannot be read", "DTSTART:2020XX01\r\nRRULE:FREQ=YEARLY\r\n", {},
       "skipped: \"x\": its DTSTART cannot be read"},
      {"every minute", "DTSTART:20200301T000000Z\r\nRRULE:FREQ=MINUTELY\r\n", {},
       "skipped: \"x\": it recurs more often than every hour"},
      {"more occurrences than are followed", "DTSTART:20000301T000000Z\r\nRRULE:FREQ=HOURLY;COUNT=500000\r\n", {},
       "skipped: \"x\": it has too many occurrences to follow"},
      {"an EXRULE", "DTSTART;VALUE=DATE:20200301\r\nRRULE:FREQ=YEARLY\r\nEXRULE:FREQ=YEARLY;INTERVAL=3\r\n", {},
       "skipped: \"x\": it has an EXRULE, which is not read"},
  };
  // Local dates depend on the zone of the process. With the start at 23:30 UTC, a zone east of UTC
  // would turn the expected 15 January into the 16th.
  const testing::ScopedEnvironment utc("TZ", "UTC");
  ::tzset();
  for (const RuleCase& c : cases) {
    const SourceReading reading = ReadIcalendar(Calendar(EventOf(c.lines)), "f", false, kFirstYear);
    EXPECT_EQ(Shown(reading), c.records) << c.name;
    EXPECT_EQ(Notes(reading.skipped), c.note.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"f:4: note: " + c.note + "\n"})
        << c.name;
    EXPECT_TRUE(reading.unread.empty()) << c.name;
  }
}

TEST(Icalendar, AnOccurrenceStoodInForIsMovedRetitledOrCancelled) {
  // A yearly event on 1 March that the day files could hold if nothing stood in for one of its
  // occurrences.
  const std::string master = EventOf("DTSTART;VALUE=DATE:20200301\r\nRRULE:FREQ=YEARLY\r\n");
  const auto instead = [](std::string_view lines) {
    return "BEGIN:VEVENT\r\nUID:x@example.org\r\nRECURRENCE-ID;VALUE=DATE:20280301\r\n" + std::string(lines) +
           "END:VEVENT\r\n";
  };
  const std::string moved = "skipped: \"x\": not held by the day files: its date moves from year to year";
  // Before the years, a stand-in changes nothing the day files hold.
  EXPECT_EQ(Shown(ReadIcalendar(Calendar(master + "BEGIN:VEVENT\r\nUID:x@example.org\r\nRECURRENCE-ID;VALUE=DATE:"
                                                  "20210301\r\nDTSTART;VALUE=DATE:20210305\r\nEND:VEVENT\r\n"),
                                "f", false, kFirstYear)),
            std::vector<std::string>{"03-01 S x"});
  for (const std::string& stand_in : {instead("DTSTART;VALUE=DATE:20280305\r\n"),
                                      instead("DTSTART;VALUE=DATE:20280301\r\nSUMMARY:x, this once\r\n"),
                                      instead("DTSTART;VALUE=DATE:20280301\r\nSTATUS:CANCELLED\r\n")}) {
    const SourceReading reading = ReadIcalendar(Calendar(master + stand_in), "f", false, kFirstYear);
    EXPECT_TRUE(reading.records.empty()) << stand_in;
    EXPECT_EQ(Notes(reading.skipped), std::vector<std::string>{"f:4: note: " + moved + "\n"}) << stand_in;
    EXPECT_EQ(Notes(reading.notes), std::vector<std::string>{"f: note: 1 of 1 events skipped\n"}) << stand_in;
  }
  // One that names no occurrence of its UID is an event of its own.
  const SourceReading alone =
      ReadIcalendar(Calendar(instead("DTSTART;VALUE=DATE:20280305\r\nSUMMARY:y\r\n")), "f", false, kFirstYear);
  // With no event of that UID beside it, the same VEVENT is judged by itself and is found to
  // happen once.
  EXPECT_EQ(Notes(alone.skipped),
            std::vector<std::string>{"f:4: note: skipped: \"y\": not held by the day files: it does not recur\n"});
}

TEST(Icalendar, TimesAreShownOnTheirLocalDate) {
  // x is given in UTC, y with the zone of Tokyo, where 06:30 on 10 June is 21:30 UTC on the 9th,
  // and z without a zone.
  const std::string bytes = Calendar(EventOf("DTSTART:20200115T233000Z\r\nRRULE:FREQ=YEARLY\r\n") +
                                     "BEGIN:VEVENT\r\nUID:y@example.org\r\nSUMMARY:y\r\n"
                                     "DTSTART;TZID=Asia/Tokyo:20200610T063000\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
                                     "BEGIN:VEVENT\r\nUID:z@example.org\r\nSUMMARY:z\r\n"
                                     "DTSTART:20200301T233000\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n");
  struct ZoneCase {
    const char* zone;
    std::vector<std::string> records;
  };
  // x at 23:30 UTC is past midnight in Berlin and Tokyo, hence the 16th there. y is still on 9
  // June in Berlin, at 23:30 summer time. z has no zone and stays on 1 March everywhere. In
  // POSIX's own notation the sign is turned round, so "<+14>-14" lies 14 hours ahead of UTC.
  for (const ZoneCase& c : std::vector<ZoneCase>{
           {"UTC", {"01-15 S x", "06-09 S y", "03-01 S z"}},
           {"Europe/Berlin", {"01-16 S x", "06-09 S y", "03-01 S z"}},
           {"Asia/Tokyo", {"01-16 S x", "06-10 S y", "03-01 S z"}},
           {"America/Los_Angeles", {"01-15 S x", "06-09 S y", "03-01 S z"}},
           {"<+14>-14", {"01-16 S x", "06-10 S y", "03-01 S z"}},  // a rule of POSIX's own, as TZ may hold
       }) {
    // Setting the variable is not enough: the C library takes up a new TZ when tzset is called,
    // which is why a call follows here and again after the loop.
    const testing::ScopedEnvironment zone("TZ", c.zone);
    ::tzset();
    EXPECT_EQ(Shown(ReadIcalendar(bytes, "f", false, kFirstYear)), c.records) << c.zone;
  }
  ::tzset();

  // A zone that neither the file nor the system knows leaves its times as written.
  const SourceReading unknown = ReadIcalendar(
      Calendar(EventOf("DTSTART;TZID=Mars/Olympus:20200115T233000\r\nRRULE:FREQ=YEARLY\r\n")), "f", false,
      kFirstYear);
  // Read as local time, 23:30 stays on 15 January. The event is imported and the unknown zone goes
  // to `notes`, not to `skipped`.
  EXPECT_EQ(Shown(unknown), std::vector<std::string>{"01-15 S x"});
  EXPECT_EQ(Notes(unknown.notes),
            std::vector<std::string>{
                "f:4: note: \"x\": the time zone \"Mars/Olympus\" is not known; its times are read as local times\n"});
}

TEST(Icalendar, NotesOfOneKindAreCountedWithTwoExamples) {
  std::string events;
  for (const char* name : {"a", "b", "c", "d"}) {
    events += "BEGIN:VEVENT\r\nUID:" + std::string(name) + "@example.org\r\nSUMMARY:" + name +
              "\r\nDTSTART;VALUE=DATE:20200106\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
  }
  events += EventOf("DTSTART;VALUE=DATE:20200131\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n");
  const SourceReading reading = ReadIcalendar(Calendar(events), "f", false, kFirstYear);
  // `false` asks for the short form. Of the four notes that differ only in the title, two are
  // printed and a line with the total takes the place of the rest; the single note of the other
  // kind is printed in full.
  EXPECT_EQ(FormatNotes(reading.skipped, false) + FormatNotes(reading.notes, false),
            "f:4: note: skipped: \"a\": not held by the day files: its date moves from year to year\n"
            "f:10: note: skipped: \"b\": not held by the day files: its date moves from year to year\n"
            "f: note: skipped: not held by the day files: its date moves from year to year: 4 in all, the first two"
            " above (--verbose lists every one)\n"
            "f:28: note: skipped in part: \"x\": imported on 12 dates; not held by the day files on 1 date more, "
            "where it falls in some years only\n"
            "f: note: 4 of 5 events skipped, 1 in part\n");
  // The shortening happens in the printing. The reading itself still holds a note for each of the
  // five events.
  EXPECT_EQ(Notes(reading.skipped).size(), 5U);
  // Here birthdays are asked for. The title "x" names no one, so the record is a B without the
  // year 1815.
  EXPECT_EQ(Shown(ReadIcalendar(Calendar(EventOf("DTSTART;VALUE=DATE:18151210\r\nRRULE:FREQ=YEARLY\r\n")), "f", true,
                                kFirstYear)),
            std::vector<std::string>{"12-10 B x"});
  EXPECT_EQ(ReadIcalendar("", "f", false, kFirstYear).unread, std::vector<std::string>{"f: not an iCalendar file"});
}

TEST(Icalendar, EventsInTheCategoryBirthdayAreBirthdays) {
  const auto with = [](std::string_view summary, std::string_view categories) {
    std::string event = Event(summary, "20000607", "FREQ=YEARLY");
    if (!categories.empty()) {
      // Inserted before END:VEVENT so that the line belongs to this event. Adding it at the end
      // would put it between two events.
      event.insert(event.find("END:VEVENT"), "CATEGORIES:" + std::string(categories) + "\r\n");
    }
    return event;
  };
  // Bob has the category in a list and in lower case, and Flo has it on the second of two
  // CATEGORIES lines. Cy's "Birthdays" is another word and must not count.
  const std::string bytes =
      Calendar(with("Ada", "BIRTHDAY") + with("Bob", "family,birthday") + with("Cy", "Birthdays") + with("Di", "") +
               with("Ed", "WORK") + "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20000607\r\nRRULE:FREQ=YEARLY\r\n"
               "CATEGORIES:WORK\r\nCATEGORIES:BIRTHDAY\r\nSUMMARY:Flo\r\nEND:VEVENT\r\n");
  EXPECT_EQ(Shown(ReadIcalendar(bytes, "f", false, kFirstYear)),
            (std::vector<std::string>{"06-07 B Ada", "06-07 B Bob", "06-07 S Cy", "06-07 S Di", "06-07 S Ed",
                                      "06-07 B Flo"}));
}

TEST(Icalendar, VeryLongLinesReadWhole) {
  // Far longer than the pieces the parser takes a line in, folded in two
  // places, with LF line ends as well as CR LF, and a NUL after the end.
  std::string summary;
  // Numbered words make every stretch of the text different, so a piece that is lost, repeated or
  // out of place changes the result.
  for (int word = 0; summary.size() < 300000; ++word) summary += "w" + std::to_string(word) + " ";
  // Takes off the blank after the last word, so that the comparison does not hang on what becomes
  // of a blank at the end of a line.
  summary.pop_back();
  // A fold is a line break and one blank, and both go when the line is put together again. The
  // folds are after 1,000 and after 151,000 characters, the first with CR LF and a space, the
  // second with LF and a tab.
  const std::string folded = summary.substr(0, 1000) + "\r\n " + summary.substr(1000, 150000) + "\n\t" +
                             summary.substr(151000);
  // Event also puts its summary into the UID, so this event has two very long folded lines. The
  // NUL and the BEGIN:VEVENT behind the calendar must bring neither a record nor a note.
  const std::string bytes =
      Calendar(Event("Short", "19850607", "FREQ=YEARLY") + Event(folded, "19850608", "FREQ=YEARLY")) +
      std::string(1, '\0') + "BEGIN:VEVENT\r\n";
  const SourceReading events = ReadIcalendar(bytes, "f", false, kFirstYear);
  EXPECT_EQ(Shown(events), (std::vector<std::string>{"06-07 S Short", "06-08 S " + summary}));
  EXPECT_TRUE(events.skipped.empty());
  EXPECT_TRUE(events.unread.empty());
}

TEST(Icalendar, DeepNestingIsRefusedAndANestedEventIsNotedWithTheLinesAfterItRight) {
  std::string deep = "BEGIN:VCALENDAR\r\n";
  for (int i = 0; i < 300000; ++i) deep += "BEGIN:X-NESTED\r\n";
  const SourceReading refused = ReadIcalendar(deep, "deep.ics", false, kFirstYear);
  EXPECT_EQ(refused.unread,
            std::vector<std::string>{"deep.ics:65: components nested more than 64 deep; the file was not read"});
  // A refused file gives nothing, not the part before the place where it was given up.
  EXPECT_TRUE(refused.records.empty());

  // Line 4 opens an event, line 7 one inside it; the next event begins at 14.
  const std::string bytes = Calendar(
      "BEGIN:VEVENT\r\nUID:outer@example.org\r\nDTSTART;VALUE=DATE:20000101\r\n"
      "BEGIN:VEVENT\r\nUID:inner@example.org\r\nSUMMARY:Inner\r\nEND:VEVENT\r\n"
      "SUMMARY:Outer\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n" +
      Event("Once", "20000301", ""));
  const SourceReading reading = ReadIcalendar(bytes, "f", false, kFirstYear);
  // The title of the outer event comes after the inner one has ended. Finding "Outer" shows that
  // the inner SUMMARY did not take its place and that the lines after END:VEVENT went back to the
  // outer event.
  EXPECT_EQ(Shown(reading), std::vector<std::string>{"01-01 S Outer"});
  EXPECT_EQ(Notes(reading.skipped), (std::vector<std::string>{"f:7: note: skipped: a VEVENT inside another VEVENT\n",
                                                              "f:14: note: skipped: \"Once\": not held by the day "
                                                              "files: it does not recur\n"}));
  // The nested event counts among the file's events as among those skipped.
  EXPECT_EQ(Notes(reading.notes), std::vector<std::string>{"f: note: 2 of 3 events skipped\n"});
}

TEST(Icalendar, AStandInIsAppliedWhereverItStandsInTheFile) {
  const std::string moved = "skipped: \"x\": not held by the day files: its date moves from year to year";
  const std::string master = EventOf("DTSTART;VALUE=DATE:20200301\r\nRRULE:FREQ=YEARLY\r\n");
  const std::string stand_in =
      "BEGIN:VEVENT\r\nUID:x@example.org\r\nRECURRENCE-ID;VALUE=DATE:20280301\r\nDTSTART;VALUE=DATE:20280305\r\n"
      "END:VEVENT\r\n";
  std::string others;
  for (int i = 0; i < 500; ++i) others += Event("e" + std::to_string(i), "20000101", "FREQ=YEARLY");
  struct Order {
    const char* name;
    std::string events;
    int master_line;
  };
  for (const Order& order : {Order{"before its event", stand_in + others + master, 4 + 5 + 500 * 6},
                             Order{"long after it", master + others + stand_in, 4}}) {
    const SourceReading reading = ReadIcalendar(Calendar(order.events), "f", false, kFirstYear);
    EXPECT_EQ(reading.records.size(), 500U) << order.name;
    EXPECT_EQ(Notes(reading.skipped),
              std::vector<std::string>{"f:" + std::to_string(order.master_line) + ": note: " + moved + "\n"})
        << order.name;
    EXPECT_EQ(Notes(reading.notes), std::vector<std::string>{"f: note: 1 of 501 events skipped\n"}) << order.name;
  }
}

// A record with the line it was read from.
std::vector<std::string> ShownWithLines(const SourceReading& reading) {
  std::vector<std::string> out;
  for (const SourceRecord& record : reading.records) {
    // Adds the origin, so that a record whose text is right but whose line is wrong does not pass.
    out.push_back(std::to_string(record.origin.line) + ": " + Show(record));
  }
  return out;
}

TEST(Icalendar, ALargeFileGivesEveryRecordAndNoteInFileOrder) {
  // Events of six shapes over and over: yearly; at a time in a VTIMEZONE
  // given at the end of the file; with an occurrence moved by a VEVENT
  // before it or long after it; a stand-in for no event of the file;
  // cancelled; monthly. Each note and record is written down as the
  // event is.
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  // The next line to be written: the head above has two. It has to be kept in step with `text`, so
  // all further text goes through `add`.
  int line = 3;
  // Returns the line on which the added text begins and moves the count on by its line feeds. The
  // expected lines thus come from the writing, not from the reader under test.
  const auto add = [&text, &line](const std::string& lines) {
    const int at = line;
    text += lines;
    line += static_cast<int>(std::ranges::count(lines, '\n'));
    return at;
  };
  std::vector<std::string> records;
  std::vector<std::string> skipped;
  std::vector<std::string> late;  // stand-ins put in 300 events later
  std::size_t events = 0;
  // Called as each event is written, so `skipped` grows in file order, which is the order expected
  // from the reader.
  const auto note = [&skipped](int at, const std::string& summary, const std::string& why) {
    skipped.push_back("f:" + std::to_string(at) + ": note: skipped: \"" + summary + "\": " + why + "\n");
  };
  constexpr int kEvents = 3000;
  for (int i = 0; i < kEvents; ++i) {
    const std::string summary = "Event " + std::to_string(i);
    const std::string uid = "UID:e" + std::to_string(i) + "@example.org\r\n";
    const int month = i % 12 + 1;
    // Runs from 2 to 28. Every month has such a day, and the day before it is still in the same
    // month, which the time zone case needs.
    const int day = i % 27 + 2;
    char date[16];
    std::snprintf(date, sizeof date, "%02d%02d", month, day);
    char shown[8];
    std::snprintf(shown, sizeof shown, "%02d-%02d", month, day);
    char day_before[8];
    std::snprintf(day_before, sizeof day_before, "%02d-%02d", month, day - 1);
    // Names the same date as the occurrence it replaces and changes just the title, which is
    // enough to keep the yearly event out of the day files.
    const std::string stand_in = "BEGIN:VEVENT\r\n" + uid + "RECURRENCE-ID;VALUE=DATE:2028" + date +
                                 "\r\nDTSTART;VALUE=DATE:2028" + date + "\r\nSUMMARY:" + summary +
                                 ", this once\r\nEND:VEVENT\r\n";
    const std::string yearly = "BEGIN:VEVENT\r\n" + uid + "DTSTART;VALUE=DATE:2000" + date +
                               "\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
    // The six shapes take turns, so the 3,000 events have 500 of each. Three shapes are skipped,
    // which makes 1,500 notes; the yearly and zoned ones give one record each and the monthly ones
    // twelve.
    switch (i % 6) {
      case 0:
        records.push_back(std::to_string(add(yearly)) + ": " + shown + " S " + summary);
        ++events;
        break;
      case 1:
        // 08:00 in a zone 14 hours ahead is 18:00 UTC on the day before, hence `day_before`. The
        // zone is defined at the very end of the file, so it has to be found after the events that
        // use it.
        records.push_back(std::to_string(add("BEGIN:VEVENT\r\n" + uid + "DTSTART;TZID=Test/Far-East:2000" + date +
                                             "T080000\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:" + summary +
                                             "\r\nEND:VEVENT\r\n")) +
                          ": " + day_before + " S " + summary);
        ++events;
        break;
      case 2:
        if (i % 4 == 0) add(stand_in);
        note(add(yearly), summary, "not held by the day files: its date moves from year to year");
        if (i % 4 != 0) late.push_back(stand_in);
        ++events;
        break;
      case 3:
        // No event in the file has this UID, so the VEVENT is an event of its own, on one date in
        // 2028.
        note(add("BEGIN:VEVENT\r\nUID:nowhere" + std::to_string(i) + "@example.org\r\nRECURRENCE-ID;VALUE=DATE:2028" +
                 date + "\r\nDTSTART;VALUE=DATE:2028" + date + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n"),
             summary, "not held by the day files: it does not recur");
        ++events;
        break;
      case 4:
        note(add("BEGIN:VEVENT\r\n" + uid + "DTSTART;VALUE=DATE:2000" + date +
                 "\r\nRRULE:FREQ=YEARLY\r\nSTATUS:CANCELLED\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n"),
             summary, "it is cancelled");
        ++events;
        break;
      default: {
        const int at = add("BEGIN:VEVENT\r\n" + uid + "DTSTART;VALUE=DATE:2000" + date +
                           "\r\nRRULE:FREQ=MONTHLY\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n");
        // One event gives twelve records, January to December, all with the line of the one
        // VEVENT. No month is missing, as the day is 28 at most.
        for (int each = 1; each <= 12; ++each) {
          char in_month[8];
          std::snprintf(in_month, sizeof in_month, "%02d-%02d", each, day);
          records.push_back(std::to_string(at) + ": " + in_month + " S " + summary);
        }
        ++events;
      }
    }
    if (late.size() > 50) {
      add(late.front());
      late.erase(late.begin());
    }
  }
  // The 50 that are still held back go after the last event, so that every expected note has its
  // cause in the file.
  for (const std::string& stand_in : late) add(stand_in);
  // The zone has one offset throughout and a name no system knows, so its hours can come from this
  // definition alone.
  add("BEGIN:VTIMEZONE\r\nTZID:Test/Far-East\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+1400\r\nTZOFFSETTO:+1400\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nEND:VCALENDAR\r\n");

  const testing::ScopedEnvironment utc("TZ", "UTC");
  ::tzset();
  const SourceReading reading = ReadIcalendar(text, "f", false, kFirstYear);
  ::tzset();
  // Compares order, line and text of all 7,000 records at once.
  EXPECT_EQ(ShownWithLines(reading), records);
  EXPECT_EQ(Notes(reading.skipped), skipped);
  EXPECT_EQ(Notes(reading.notes), std::vector<std::string>{"f: note: " + std::to_string(skipped.size()) + " of " +
                                                           std::to_string(events) + " events skipped\n"});
  EXPECT_TRUE(reading.unread.empty());
}

TEST(Icalendar, ABeginLineFoldedOrSpacedOpensItsEventAndTheLinesAfterItStayRight) {
  // libical unfolds lines before it reads them, and reads a name without
  // the blanks before its colon, in any letter case.
  const std::string bytes = Calendar(
      "BEGIN:VEV\r\n ENT\r\nUID:a@example.org\r\nDTSTART;VALUE=DATE:20000301\r\nRRULE:FREQ=YEARLY\r\n"
      "SUMMARY:Folded\r\nEND:VEVENT\r\n"
      "begin :vevent\r\nUID:c@example.org\r\nDTSTART;VALUE=DATE:20000303\r\nRRULE:FREQ=YEARLY\r\n"
      "SUMMARY:Spaced\r\nend\t:vevent\r\n" +
      Event("Once", "20000302", ""));
  const SourceReading reading = ReadIcalendar(bytes, "f", false, kFirstYear);
  EXPECT_EQ(ShownWithLines(reading), (std::vector<std::string>{"4: 03-01 S Folded", "11: 03-03 S Spaced"}));
  EXPECT_EQ(Notes(reading.skipped),
            std::vector<std::string>{"f:17: note: skipped: \"Once\": not held by the day files: it does not recur\n"});
}

}  // namespace
}  // namespace yestral::import
