// The record writer: exact lines for each rule, and the writer as the inverse
// of the real scan on random texts for every date, with yestral-check finding
// nothing in what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "check/check.h"
#include "daydata/daydata.h"

namespace yestral::daydata {
namespace {

using namespace std::string_literals;

}  // namespace

void PrintTo(const RecordChanges& changes, std::ostream* out) {
  *out << "{wrapped " << changes.wrapped << ", joined " << changes.joined << ", replaced " << changes.replaced
       << ", cut " << changes.cut << ", trimmed " << changes.trimmed << "}";
}

namespace {

// --- Rules, one a row --------------------------------------------------------------

struct WriteCase {
  const char* name;
  std::string text;
  std::string lines;  // written for key S07
  RecordChanges changes;
  RecordWriteOptions options = {};
};

void PrintTo(const WriteCase& write_case, std::ostream* out) { *out << write_case.name; }

const std::string k38 = std::string(38, 'a');
const std::string k39 = std::string(39, 'b');  // k38, a space and k39 fill a piece exactly

const std::vector<WriteCase> kWriteCases = {
    {"PlainText", "Dentist at ten", "S07 Dentist at ten\n", {}},
    {"EmptyTextWritesNothing", "", "", {}},
    {"WhitespaceOnlyWritesNothing", " \t\r\n", "", {.trimmed = true}},
    {"EndsTrimmed", "  Lunch with Ann \t", "S07 Lunch with Ann\n", {.trimmed = true}},
    {"TrailingCarriageReturnIsTrimmedNotReplaced", "Lunch\r", "S07 Lunch\n", {.trimmed = true}},
    {"ControlBytesBecomeSpaces", "a\rb\nc\x1a"s + "d\0e\x1b[1m\vf\fg"s, "S07 a b c d e [1m f g\n",
     {.replaced = true}},
    {"TabsAndSpaceRunsStay", "Tea\tat  four", "S07 Tea\tat  four\n", {}},
    {"ZWordJoinedToTheWordBefore", "Visit the zoo", "S07 Visit the\xC2\xA0zoo\n", {.joined = true}},
    {"ZWordFirstGetsNoBreakSpaceInFront", "zumba class", "S07 \xC2\xA0zumba class\n", {.joined = true}},
    {"DateKeyJoined", "Take the S12 bus", "S07 Take the\xC2\xA0S12 bus\n", {.joined = true}},
    {"OwnKeyJoinedToo", "S07 again", "S07 \xC2\xA0S07 again\n", {.joined = true}},
    {"KeyBeforeAJoinedWordIsAlreadyPartOfALongerWord", "the S12 zoo trip", "S07 the S12\xC2\xA0zoo trip\n",
     {.joined = true}},
    {"KeyUpToNulJoinedOnceTheNulIsASpace", "bus S12\0x"s, "S07 bus\xC2\xA0S12 x\n",
     {.joined = true, .replaced = true}},
    {"OnlyKeysThatDatesUseAreJoined", "S32 W0230 S00 B7 s07 W1301 W0229", "S07 S32 W0230 S00 B7 s07 W1301\xC2\xA0W0229\n",
     {.joined = true}},
    {"TabBeforeTrapStaysAndNoBreakSpaceFollows", "Feed\tzebras", "S07 Feed\t\xC2\xA0zebras\n", {.joined = true}},
    {"OnlyTheLastOfSeveralSpacesBecomesNoBreak", "Feed  zebras", "S07 Feed \xC2\xA0zebras\n", {.joined = true}},
    {"Cp437NoBreakSpace", "Visit the zoo", "S07 Visit the\xFFzoo\n", {.joined = true},
     {.no_break_space = Encoding::kCp437}},
    {"Latin1NoBreakSpace", "Visit the zoo", "S07 Visit the\xA0zoo\n", {.joined = true},
     {.no_break_space = Encoding::kLatin1}},
    {"PieceOfExactlyTheLimitIsOneLine", k38 + " " + k39, "S07 " + k38 + " " + k39 + "\n", {}},
    {"LongerTextWrapsAtASpace", k38 + " " + k39 + " c", "S07 " + k38 + " " + k39 + "\nS07   c\n", {.wrapped = true}},
    {"WhitespaceAtWrapPointDropped", k38 + " " + k39 + "  \t c d", "S07 " + k38 + " " + k39 + "\nS07   c d\n",
     {.wrapped = true}},
    {"DosLineEnds", k38 + " " + k39 + " c", "S07 " + k38 + " " + k39 + "\r\nS07   c\r\n", {.wrapped = true},
     {.line_end = "\r\n"}},
    {"JoinedWordsWrapTogether", k38 + " " + k39 + " zoo", "S07 " + k38 + "\nS07   " + k39 + "\xC2\xA0zoo\n",
     {.wrapped = true, .joined = true}},
    {"NoBreakSpaceInFrontCountsAgainstTheLimit", "zoo " + std::string(74, 'y'),
     "S07 \xC2\xA0zoo\nS07   " + std::string(74, 'y') + "\n", {.wrapped = true, .joined = true}},
    {"LongWordCut", std::string(100, 'x'), "S07 " + std::string(78, 'x') + "\nS07    " + std::string(22, 'x') + "\n",
     {.wrapped = true, .cut = true}},
    {"CutNeverInsideUtf8Character", std::string(77, 'x') + "\xC3\xA9yy",
     "S07 " + std::string(77, 'x') + "\nS07    \xC3\xA9yy\n", {.wrapped = true, .cut = true}},
    {"CutNeverInsideFourByteCharacter", std::string(76, 'x') + "\xF0\x9F\x98\x80y",
     "S07 " + std::string(76, 'x') + "\nS07    \xF0\x9F\x98\x80y\n", {.wrapped = true, .cut = true}},
    {"OneByteCodePageCutAnywhere", std::string(77, 'x') + "\xC3\xA9yy",
     "S07 " + std::string(77, 'x') + "\xC3\nS07    \xA9yy\n", {.wrapped = true, .cut = true},
     {.no_break_space = Encoding::kCp437}},
    {"CutOffZWordProtected", std::string(78, 'x') + "zoo",
     "S07 " + std::string(78, 'x') + "\nS07    \xC2\xA0zoo\n", {.wrapped = true, .joined = true, .cut = true}},
    {"CutOffKeyProtected", std::string(78, 'x') + "S07",
     "S07 " + std::string(78, 'x') + "\nS07    \xC2\xA0S07\n", {.wrapped = true, .joined = true, .cut = true}},
    {"JoinedWordsSplitBeforeTheirNoBreakSpace", std::string(70, 'x') + " zap zip",
     "S07 " + std::string(70, 'x') + "\xC2\xA0zap\nS07   \xC2\xA0zip\n", {.wrapped = true, .joined = true}},
    {"KeyLeftAloneBySplitProtected", "S12 " + std::string(80, 'z'),
     "S07 \xC2\xA0S12\nS07   \xC2\xA0" + std::string(74, 'z') + "\nS07    \xC2\xA0zzzzzz\n",
     {.wrapped = true, .joined = true, .cut = true}},
};

class WriteRecordCase : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteRecordCase, WritesExactLines) {
  const WriteCase& write_case = GetParam();
  const WrittenRecords written = WriteRecord("S07", write_case.text, write_case.options);
  EXPECT_EQ(written.lines, write_case.lines);
  EXPECT_EQ(written.changes, write_case.changes);
  std::string from_pieces;
  for (const std::string& piece : written.pieces) {
    from_pieces += "S07" + piece + std::string(write_case.options.line_end);
  }
  EXPECT_EQ(from_pieces, written.lines);
}

INSTANTIATE_TEST_SUITE_P(RecordWriter, WriteRecordCase, ::testing::ValuesIn(kWriteCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RecordWriter, DateKeysAreThoseSomeDateScansFor) {
  for (const char* key : {"S01", "S31", "B01", "B31", "W0101", "W0229", "W0430", "W1231"}) {
    EXPECT_TRUE(IsDateKey(key)) << key;
  }
  for (const char* word : {"", "S", "S00", "S32", "S1", "S001", "s07", "B00", "W0230", "W0431", "W1301", "W0001",
                           "W0100", "W010", "W01011", "X07", "S0a", "S07,"}) {
    EXPECT_FALSE(IsDateKey(word)) << word;
  }
}

TEST(RecordWriter, WordsThatActOnTheirOwn) {
  EXPECT_TRUE(NeedsJoining("z"));
  EXPECT_TRUE(NeedsJoining("zebra"));
  EXPECT_TRUE(NeedsJoining("S07"));
  EXPECT_TRUE(NeedsJoining("S07\0tail"s));  // compared up to its NUL
  EXPECT_FALSE(NeedsJoining(""));
  EXPECT_FALSE(NeedsJoining("Zebra"));
  EXPECT_FALSE(NeedsJoining("\0zebra"s));
  EXPECT_FALSE(NeedsJoining("S07x"));
  EXPECT_FALSE(NeedsJoining("\xC2\xA0S07"));
}

// --- The inverse of the scan, on random texts ------------------------------------------

// The keys that a scan of each kind of file looks for on some date; a day
// file's are the same in every month, and January has all 31 days.
std::vector<std::string> KeysOfKind(daydata::DataFileKind kind) {
  std::vector<std::string> keys;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= check::DaysInMonth(month); ++day) {
      const KeyDigits digits = FormKeyDigits(day, month);
      if (kind == daydata::DataFileKind::kWitticism) {
        keys.push_back(FormKey(KeyKind::kWitticism, digits));
      } else if (month == 1) {
        keys.push_back(FormKey(KeyKind::kEvent, digits));
        keys.push_back(FormKey(KeyKind::kBirthday, digits));
      }
    }
  }
  return keys;
}

// Texts built to hit every rule: key words, near keys, z-words, long words
// ending in a trap, UTF-8, control bytes, no-break spaces, runs of spaces and
// tabs, and words glued to control bytes.
class TextMaker {
 public:
  explicit TextMaker(std::mt19937& random) : random_(random) {}

  std::string Text(std::string_view no_break_space, bool utf8) {
    std::string text;
    const int words = Below(20);
    for (int i = 0; i < words; ++i) {
      text += Word(no_break_space, utf8);
      text += Separator();
    }
    return text;
  }

 private:
  int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
  const std::string& Pick(const std::vector<std::string>& choices) {
    return choices[static_cast<std::size_t>(Below(static_cast<int>(choices.size())))];
  }

  std::string Plain(int longest) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzSBW0123456789";
    std::string word;
    for (int length = 1 + Below(longest); length > 0; --length) {
      word += kLetters[static_cast<std::size_t>(Below(static_cast<int>(kLetters.size())))];
    }
    return word;
  }

  std::string DateKey() {
    const int month = 1 + Below(12);
    const KeyDigits digits = FormKeyDigits(1 + Below(check::DaysInMonth(month)), month);
    return FormKey(static_cast<KeyKind>(Below(3)), digits);
  }

  std::string Character(bool utf8) {
    static const std::vector<std::string> kUtf8 = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3\x9F"};
    if (!utf8) return std::string(1, static_cast<char>(0x80 + Below(0x7F)));
    return Pick(kUtf8);
  }

  std::string Word(std::string_view no_break_space, bool utf8) {
    static const std::vector<std::string> kNearKeys = {"S32", "S00", "W0230", "W1301", "s07", "S7", "S07,", "B311"};
    static const std::vector<std::string> kControls = {"\0"s, "\n", "\r", "\x1a", "\v", "\f", "\x1b", "\x01", "\x7f"};
    switch (Below(12)) {
      case 0:
        return "z" + Plain(5);
      case 1:
      case 2:
        return DateKey();
      case 3:
        return Pick(kNearKeys);
      case 4: {  // longer than a piece, maybe with characters and a trap at the end
        std::string word;
        for (int length = 60 + Below(150); length > 0; --length) word += Below(8) == 0 ? Character(utf8) : "x";
        if (Below(2) == 0) word += Below(2) == 0 ? DateKey() : "z" + Plain(3);
        return word;
      }
      case 5:
        return Plain(3) + Character(utf8) + Plain(3) + Character(utf8);
      case 6:
        return DateKey() + Pick(kControls) + Plain(4);
      case 7:
        return Pick(kControls);
      case 8:
        return std::string(no_break_space) + (Below(2) == 0 ? DateKey() : Plain(4));
      default:
        return Plain(10);
    }
  }

  std::string Separator() {
    switch (Below(10)) {
      case 0:
        return "";
      case 1:
        return "\t";
      case 2:
        return std::string(static_cast<std::size_t>(2 + Below(3)), ' ');
      case 3:
        return " \t ";
      default:
        return " ";
    }
  }

  std::mt19937& random_;
};

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// The text as it should come back: control bytes as spaces, ends trimmed.
std::string Expected(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x20 && byte != '\t'; },
                  ' ');
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

// Whether the pieces give `expected` back, when no-break spaces the writer
// added read as the space they replaced (or as nothing after a tab or at a
// piece's start), and whitespace at a wrap point is dropped. Every no-break
// space it added must stand before a word that would act on its own there.
::testing::AssertionResult GiveTextBack(const std::vector<std::string>& pieces, std::string_view expected,
                                        std::string_view no_break_space) {
  std::size_t at = 0;  // in `expected`
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const Continuation continuation = ContinuationOf(pieces[p]);
    if ((continuation == Continuation::kNone) != (p == 0)) {
      return ::testing::AssertionFailure() << "piece " << p << " has not the mark it needs";
    }
    const std::size_t mark = continuation == Continuation::kNone     ? 1
                             : continuation == Continuation::kInWord ? 1 + kCutWordIndent.size()
                                                                     : 1 + kContinuationIndent.size();
    const std::string_view body = std::string_view(pieces[p]).substr(mark);
    const std::size_t blanks_from = at;
    while (at < expected.size() && IsBlank(expected[at])) ++at;  // dropped at the wrap point
    // Between words, or before a no-break space that stands for a space.
    const bool between_words =
        at > blanks_from || (body.starts_with(no_break_space) &&
                             (expected.substr(at).starts_with(no_break_space) || expected.substr(at).starts_with(' ')));
    if (p > 0 && between_words != (continuation == Continuation::kAfterSpace)) {
      return ::testing::AssertionFailure() << "piece " << p << " is marked as going on after a space wrongly: "
                                           << ::testing::PrintToString(pieces[p]) << " after "
                                           << ::testing::PrintToString(pieces[p - 1]);
    }
    for (std::size_t i = 0; i < body.size();) {
      if (body.substr(i).starts_with(no_break_space) && !expected.substr(at).starts_with(no_break_space)) {
        // Added: in place of a space, or after a tab or at a piece's start.
        if (at < expected.size() && expected[at] == ' ') ++at;
        i += no_break_space.size();
        const std::string_view rest = body.substr(i);
        if (!NeedsJoining(rest.substr(0, rest.find_first_of(" \t")))) {
          return ::testing::AssertionFailure() << "piece " << p << ": a no-break space before a harmless word";
        }
        continue;
      }
      if (at >= expected.size() || body[i] != expected[at]) {
        return ::testing::AssertionFailure() << "piece " << p << " differs from the text at byte " << i;
      }
      ++i;
      ++at;
    }
  }
  if (at != expected.size()) return ::testing::AssertionFailure() << "the text is lost from byte " << at;
  return ::testing::AssertionSuccess();
}

// Whether a UTF-8 character is cut: a piece that begins inside one or ends
// before its last byte.
bool CutsACharacter(std::string_view body) {
  const auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < body.size();) {
    const auto lead = static_cast<unsigned char>(body[i]);
    if (continuation(lead)) return true;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > body.size()) return true;
    for (std::size_t k = 1; k < length; ++k) {
      if (!continuation(static_cast<unsigned char>(body[i + k]))) return true;
    }
    i += length;
  }
  return false;
}

std::vector<std::string> ScanFor(daydata::DosTextStream& input, std::string_view file, std::string_view key) {
  input.OpenBytes(file);
  std::vector<std::string> found;
  std::string text;
  ScanKeyedLines(input, key, text, [&found](const std::string& taken) { found.push_back(taken); });
  input.Close();
  return found;
}

// Each month's day file and a witticism file with that month's dates hold
// random records for every key of their dates, in random order. The
// scan for each key of the file's kind then finds its own pieces in file
// order and nothing else, and the checker has nothing to say but its note
// on 29 February.
TEST(RecordWriter, ScanReadsBackExactlyWhatWasWrittenForEveryDate) {
  std::mt19937 random(20261222);
  TextMaker maker(random);
  daydata::DosTextStream input(61);  // small, so that words and texts cross buffer borders
  for (int month = 1; month <= 12; ++month) {
    for (const daydata::DataFileKind kind : {daydata::DataFileKind::kDay, daydata::DataFileKind::kWitticism}) {
      const check::FileRole role{.kind = kind, .month = kind == daydata::DataFileKind::kDay ? std::optional(month) : std::nullopt};
      const int variant = month + (kind == daydata::DataFileKind::kDay ? 0 : 1);
      const auto encoding = static_cast<Encoding>(variant % 3);
      const RecordWriteOptions options{.line_end = variant % 2 == 0 ? "\r\n" : "\n", .no_break_space = encoding};
      const std::string_view no_break_space = NoBreakSpaceBytes(encoding);

      std::vector<std::string> record_keys;
      for (int day = 1; day <= check::DaysInMonth(month); ++day) {
        const KeyDigits digits = FormKeyDigits(day, month);
        const std::vector<KeyKind> key_kinds = kind == daydata::DataFileKind::kDay
                                                   ? std::vector{KeyKind::kEvent, KeyKind::kBirthday}
                                                   : std::vector{KeyKind::kWitticism};
        // Each witticism file is scanned for all 366 keys: one record a key
        // there keeps this quick.
        const std::size_t records = kind == daydata::DataFileKind::kDay ? 2 : 1;
        for (const KeyKind key_kind : key_kinds) record_keys.insert(record_keys.end(), records, FormKey(key_kind, digits));
      }
      std::shuffle(record_keys.begin(), record_keys.end(), random);

      std::string file;
      std::map<std::string, std::vector<std::string>> pieces;  // by key, in file order
      std::size_t leap_day_lines = 0;
      for (const std::string& key : record_keys) {
        const std::string text = maker.Text(no_break_space, encoding == Encoding::kUtf8);
        SCOPED_TRACE(key + " " + ::testing::PrintToString(text));
        const WrittenRecords written = WriteRecord(key, text, options);
        ASSERT_TRUE(GiveTextBack(written.pieces, Expected(text), no_break_space));
        for (std::size_t p = 0; p < written.pieces.size(); ++p) {
          const std::string_view piece = std::string_view(written.pieces[p]).substr(written.pieces[p].find_first_not_of(' ') - 1);
          ASSERT_FALSE(encoding == Encoding::kUtf8 && CutsACharacter(piece)) << piece;
          // What the writer wrote needs nothing more: a second fix changes nothing.
          const WrittenRecords again = WriteRecord(key, piece.substr(1), options);
          ASSERT_EQ(again.pieces, std::vector{std::string(piece)});
          ASSERT_EQ(again.changes, RecordChanges{});
        }
        file += written.lines;
        std::vector<std::string>& of_key = pieces[key];
        of_key.insert(of_key.end(), written.pieces.begin(), written.pieces.end());
        if (key.ends_with("0229") || (month == 2 && key.ends_with("29"))) leap_day_lines += written.pieces.size();
      }
      file += "z" + std::string(options.line_end);
      SCOPED_TRACE(::testing::PrintToString(file));

      for (const std::string& key : KeysOfKind(kind)) {
        const auto written = pieces.find(key);
        ASSERT_EQ(ScanFor(input, file, key), written == pieces.end() ? std::vector<std::string>{} : written->second)
            << key;
      }
      const check::FileReport report = check::CheckDataFile(file, role);
      ASSERT_EQ(report.findings.size(), leap_day_lines)
          << (report.findings.empty() ? "" : check::FormatFinding("file", report.findings.front()));
      for (const check::Finding& finding : report.findings) ASSERT_EQ(finding.severity, check::Severity::kNote);
    }
  }
}

}  // namespace
}  // namespace yestral::daydata
