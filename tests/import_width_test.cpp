// Imported texts fit the bulletin's 80 columns as a terminal counts them: the
// record writer's wrap by columns in each encoding, and every line of the
// year's previews after importing Debian's calendar and fortune files.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <filesystem>
#include <locale.h>
#include <string>
#include <vector>

#include "daydata/daydata.h"
#include "import/import.h"
#include "test_support.h"

namespace yestral {
namespace {

using daydata::Encoding;
using testing::ProcessOutcome;
using testing::RunProcess;
using testing::TempDir;

// The columns a terminal gives a line of UTF-8 text, from the C library's
// wcwidth under C.UTF-8: tab stops every 8 columns; a byte that is no UTF-8,
// or a character it cannot show, one column.
std::size_t Utf8Columns(std::string_view line) {
  static const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  const locale_t previous = uselocale(utf8);
  std::size_t columns = 0;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '\t') {
      columns = (columns / 8 + 1) * 8;
      ++at;
      continue;
    }
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, line.data() + at, line.size() - at, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) || length == 0) {
      state = {};
      ++columns;
      ++at;
      continue;
    }
    const int width = wcwidth(character);
    columns += width < 0 ? 1 : static_cast<std::size_t>(width);
    at += length;
  }
  uselocale(previous);
  return columns;
}

// One-byte encodings: one column a byte, tabs at their stops.
std::size_t ByteColumns(std::string_view line) {
  std::size_t columns = 0;
  for (const char byte : line) columns = byte == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
  return columns;
}

// The bulletin line of a piece: the key's indent, then the piece (which
// begins with its separating space).
std::size_t LineColumns(std::string_view key, std::string_view piece, Encoding encoding) {
  const std::string line = std::string(key.front() == 'W' ? 3 : 7, ' ') + std::string(piece);
  return encoding == Encoding::kUtf8 ? Utf8Columns(line) : ByteColumns(line);
}

// Whether the UTF-8 character at the start of `bytes` is a combining mark.
bool StartsWithCombiningMark(std::string_view bytes) {
  if (bytes.empty() || static_cast<unsigned char>(bytes.front()) < 0x80) return false;
  static const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  const locale_t previous = uselocale(utf8);
  std::mbstate_t state{};
  wchar_t character = 0;
  const std::size_t length = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
  const bool combining = length <= 4 && length > 0 && wcwidth(character) == 0;
  uselocale(previous);
  return combining;
}

// The text without its blanks and joining no-break spaces: what must come
// back, in order, from the pieces.
std::string Ink(std::string_view text, Encoding encoding) {
  const std::string_view no_break_space = daydata::NoBreakSpaceBytes(encoding);
  std::string ink;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with(no_break_space)) {
      at += no_break_space.size();
    } else if (text[at] == ' ' || text[at] == '\t') {
      ++at;
    } else {
      ink += text[at++];
    }
  }
  return ink;
}

struct WidthCase {
  const char* name;
  std::string key;
  std::string text;
  Encoding encoding = Encoding::kUtf8;
  bool blanks_are_spaces = true;  // the fullness check below assumes it
};

void PrintTo(const WidthCase& width_case, std::ostream* out) { *out << width_case.name; }

std::string Repeated(std::string_view part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

const std::vector<WidthCase> kWidthCases = {
    {"PlainWordsOfAnEvent", "S07", Repeated("history repeats ", 20)},
    {"PlainWordsOfAWitticism", "W0607", Repeated("history repeats ", 20)},
    {"ALongWord", "B07", std::string(300, 'x')},
    {"WideCharacters", "S07", Repeated("\xE6\x97\xA5\xE6\x9C\xAC ", 40)},
    {"AWideLongWord", "W0607", Repeated("\xE6\x97\xA5", 90)},
    // Thai: consonants with vowel and tone marks that take no column.
    {"ThaiMarksStayWithTheirBase", "S07", Repeated("\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88", 80)},
    {"CombiningAccentsInWords", "S07", Repeated("cafe\xCC\x81 ", 30)},
    {"Tabs", "S07", Repeated("a\tbb\tccc ", 30), Encoding::kUtf8, false},
    {"ZWordsJoined", "S07", Repeated("the zoo S12 ", 30)},
    {"Latin1", "S07", Repeated("caf\xE9 cr\xE8me ", 20), Encoding::kLatin1},
    {"Latin1LongWord", "S07", std::string(200, '\xE9'), Encoding::kLatin1},
    {"Cp437", "W0607", Repeated("\x82l\x82ve zoo ", 20), Encoding::kCp437},
};

class WrapToColumns : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WrapToColumns, EveryLineFitsAndEachButTheLastIsFull) {
  const WidthCase& c = GetParam();
  const daydata::WrittenRecords written =
      daydata::WriteRecord(c.key, c.text, {.no_break_space = c.encoding, .columns = daydata::kBulletinColumns});
  ASSERT_GT(written.pieces.size(), 1U);
  std::string ink;
  for (std::size_t i = 0; i < written.pieces.size(); ++i) {
    const std::string& piece = written.pieces[i];
    EXPECT_LE(LineColumns(c.key, piece, c.encoding), daydata::kBulletinColumns) << i << ": " << piece;
    EXPECT_LE(piece.size(), daydata::kTextLimit) << i;
    if (c.encoding == Encoding::kUtf8) {
      EXPECT_FALSE(StartsWithCombiningMark(piece.substr(1))) << i;
    }
    ink += Ink(piece, c.encoding);
    if (i + 1 == written.pieces.size() || !c.blanks_are_spaces) continue;
    // Full: the next piece's first word would not have fitted after a space.
    // (After a word cut, the rest of the word.)
    const std::string& next = written.pieces[i + 1];
    const bool in_word = daydata::ContinuationOf(next) == daydata::Continuation::kInWord;
    const std::string words = next.substr(next.find_first_not_of(' '));
    const std::string longer = piece + (in_word ? "" : " ") + words.substr(0, words.find_first_of(" \t"));
    const bool fits = LineColumns(c.key, longer, c.encoding) <= daydata::kBulletinColumns &&
                      longer.size() <= daydata::kTextLimit;
    EXPECT_FALSE(fits) << i << ": " << longer;
  }
  EXPECT_EQ(ink, Ink(c.text, c.encoding));
}

INSTANTIATE_TEST_SUITE_P(RecordWriter, WrapToColumns, ::testing::ValuesIn(kWidthCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(WrapToColumnsLines, FillEachKindsLineToTheLastColumn) {
  // 72 columns after an event's indent and separator, 76 after a witticism's.
  const std::string words = Repeated("ab ", 40);
  const auto first = [&](const std::string& key) {
    return daydata::WriteRecord(key, words, {.columns = daydata::kBulletinColumns}).pieces.front();
  };
  EXPECT_EQ(first("S07"), " " + Repeated("ab ", 23) + "ab");
  EXPECT_EQ(first("W0607"), " " + Repeated("ab ", 24) + "ab");
  // Without a width, only the bytes count, as for a hand-written file.
  EXPECT_EQ(daydata::WriteRecord("S07", words).pieces.front(), " " + Repeated("ab ", 25) + "ab");
  // A tab goes on to the next stop of 8 columns, counted from the line's
  // start: each "abcde" and its tab take 8 columns of an event's line.
  EXPECT_EQ(daydata::WriteRecord("S07", Repeated("abcde\t", 20), {.columns = daydata::kBulletinColumns}).pieces.front(),
            " " + Repeated("abcde\t", 8) + "abcde");
  // A Thai word: each piece ends after a whole syllable of base and marks.
  const std::string syllable = "\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88";
  for (const std::string& piece :
       daydata::WriteRecord("S07", Repeated(syllable, 40), {.columns = daydata::kBulletinColumns}).pieces) {
    EXPECT_EQ((piece.size() - piece.find_first_not_of(' ')) % syllable.size(), 0U) << piece;
  }
}

TEST(WrapToColumnsLines, ATextWrappedByAnEarlierImportIsThereAlready) {
  // As an import wrapped texts before their continuations were marked: by
  // bytes alone, and later to the columns.
  const std::string text = Repeated("a long history of it ", 8);
  for (const std::size_t columns : {std::size_t{0}, daydata::kBulletinColumns}) {
    const std::string old =
        daydata::WriteRecord("S07", text, {.columns = columns, .mark_continuations = false}).lines + "z\n";
    ASSERT_EQ(old.find("S07  "), std::string::npos);
    const import::MergedFile merged = import::MergeRecords(
        "yest.jun", old, {{.kind = daydata::KeyKind::kEvent, .month = 6, .day = 7, .text = text, .origin = {}}}, {});
    EXPECT_EQ(merged.added, 0U) << columns;
    EXPECT_EQ(merged.present, 1U);
    EXPECT_EQ(merged.bytes, old);
  }
}

// --- The year's previews after importing Debian's files ----------------------------

constexpr const char* kHistory = "/usr/share/calendar/calendar.history";
constexpr const char* kBirthdays = "/usr/share/calendar/calendar.birthday";
constexpr const char* kComputers = "/usr/share/games/fortunes/computers";

TEST(ImportWidth, EveryPreviewLineFitsAfterImportingCalendarsAndFortunes) {
  for (const char* file : {kHistory, kBirthdays, kComputers}) {
    if (!std::filesystem::exists(file)) {
      GTEST_SKIP() << file << " is missing: Debian's calendar and fortunes packages (make test installs them)";
    }
  }
  const TempDir dir;
  dir.Write("yestral.cfg", "data/\ntoday.txt\n");
  dir.Write("data/.keep", "");
  const std::vector<std::string> environment = {"PATH=", "HOME=" + dir.path().string()};
  const std::vector<std::vector<std::string>> imports = {
      {YESTRAL_IMPORT_PROGRAM, "calendar", kHistory},
      {YESTRAL_IMPORT_PROGRAM, "calendar", "--birthdays", kBirthdays},
      {YESTRAL_IMPORT_PROGRAM, "fortune", kComputers},
  };
  for (const std::vector<std::string>& words : imports) {
    const ProcessOutcome imported = RunProcess(dir.path(), words, environment);
    ASSERT_LE(imported.status, 1) << imported.errors;
  }
  std::size_t lines = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
      const auto two_digits = [](int value) { return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10); };
      const std::string date = two_digits(month) + "-" + two_digits(day);
      const ProcessOutcome preview =
          RunProcess(dir.path(), {YESTRAL_CHECK_PROGRAM, "--date", date, "--plain"}, environment);
      ASSERT_EQ(preview.status, 0) << date << ": " << preview.errors;
      EXPECT_NE(preview.output.find("Todays Witticism"), std::string::npos) << date;
      std::size_t begin = 0;
      for (std::size_t end = preview.output.find('\n'); end != std::string::npos;
           begin = end + 1, end = preview.output.find('\n', begin)) {
        const std::string_view line = std::string_view(preview.output).substr(begin, end - begin);
        ++lines;
        EXPECT_LE(Utf8Columns(line), daydata::kBulletinColumns) << date << ": " << line;
      }
    }
  }
  // The three files fill the year's bulletins with thousands of lines.
  EXPECT_GT(lines, 4000U);
}

}  // namespace
}  // namespace yestral
