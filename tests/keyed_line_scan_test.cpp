// The keyed line scan: which records a key finds, with which texts, and where
// the scan stops. Every case runs with buffers small enough that each word,
// key and text is split at every possible place, and the fast chunked search
// is held to a plain byte-at-a-time reading of the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "daydata/daydata.h"
#include "daydata/file_scan.h"
#include "daydata/processor_features.h"
#include "daydata/word_starts.h"
#include "scan_reference.h"

namespace yestral::testing {

// Failures show the texts and where the scan stopped.
void PrintTo(const ScanResult& result, std::ostream* out) {
  *out << ::testing::PrintToString(result.texts)
       << (result.end == daydata::ScanEnd::kEndWord ? " then the end word" : " then the end of the file")
       << ", unread " << ::testing::PrintToString(result.unread);
}

}  // namespace yestral::testing

namespace yestral::daydata {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using testing::ReferenceScan;
using testing::ScanResult;
using testing::ScanWithBuffer;
// Small buffers cross every border; 67, 100 and 131 bytes also leave whole
// blocks of the exact vector test inside a chunk, with a border after them,
// and 300 and 700 bytes whole blocks of the looser test before it.
const std::size_t kCapacities[] = {daydata::DosTextStream::kDefaultCapacity, 1, 2, 3, 5, 64, 67, 100, 131, 300, 700};

struct ScanCase {
  const char* name;
  std::string bytes;
  std::string key;
  std::vector<std::string> texts;
  ScanEnd end;
};

// A text of exactly the limit: the separator and 78 more bytes.
const std::string k79 = " " + std::string(77, 'x') + "y";

void PrintTo(const ScanCase& scan_case, std::ostream* out) { *out << scan_case.name; }

const std::vector<ScanCase> kCases = {
    {"RecordsInFileOrder", "S07 first\nB07 born\nS08 other\nS07 second\nz\n", "S07", {" first", " second"},
     ScanEnd::kEndWord},
    {"BirthdaysBetweenEvents", "S07 first\nB07 born\nS07 second\nB07 also\nz\n", "B07", {" born", " also"},
     ScanEnd::kEndWord},
    {"KeyAtEndOfLineGivesEmptyText", "S07\nS07 next\nz\n", "S07", {"", " next"}, ScanEnd::kEndWord},
    {"TabSeparatorStaysInText", "S07\tTabbed\nz\n", "S07", {"\tTabbed"}, ScanEnd::kEndWord},
    {"RecordsAfterEndWordAreNeverRead", "S07 shown\nz\nS07 hidden\n", "S07", {" shown"}, ScanEnd::kEndWord},
    {"AnyWordStartingWithZEndsTheScan", "S01 a zebra walks\nS07 hidden\nz\n", "S07", {}, ScanEnd::kEndWord},
    {"ZWordInsideTakenTextDoesNotEnd", "S07 a zebra\nS07 next\nz\n", "S07", {" a zebra", " next"},
     ScanEnd::kEndWord},
    {"ZInsideAWordIsNoEndWord", "S01 pizza\nS07 shown\nz\n", "S07", {" shown"}, ScanEnd::kEndWord},
    {"CapitalZIsNoEndWord", "S01 Zebra\nS07 shown\nz\n", "S07", {" shown"}, ScanEnd::kEndWord},
    {"LowerCaseKeyDoesNotMatch", "s07 lower\nz\n", "S07", {}, ScanEnd::kEndWord},
    {"KeyGluedToPunctuationDoesNotMatch", "S07, comma\nS07: colon\nz\n", "S07", {}, ScanEnd::kEndWord},
    {"LongerWordDoesNotMatch", "W06071 longer\nW607 shorter\nW0607 exact\nz\n", "W0607", {" exact"},
     ScanEnd::kEndWord},
    {"KeyInsideAnotherTextMakesARecord", "S01 see S07 here\nz\n", "S07", {" here"}, ScanEnd::kEndWord},
    {"WordComparedUpToItsFirstNul", "S07\0tail text\nz\n"s, "S07", {" text"}, ScanEnd::kEndWord},
    {"NulBeforeKeyEndMakesItShorter", "S0\0" "7 text\nz\n"s, "S07", {}, ScanEnd::kEndWord},
    {"NulInTextIsKept", "S07 a\0b\nz\n"s, "S07", {" a\0b"s}, ScanEnd::kEndWord},
    {"CarriageReturnsDropped", "S07 dos\r\nS\r07 split\r\nz\r\n", "S07", {" dos", " split"}, ScanEnd::kEndWord},
    {"CtrlZEndsTheFile", "S07 before\n\x1aS07 after\nz\n", "S07", {" before"}, ScanEnd::kEndOfFile},
    {"NoEndWord", "S07 only", "S07", {" only"}, ScanEnd::kEndOfFile},
    {"KeyAtEndOfFile", "S01 x\nS07", "S07", {""}, ScanEnd::kEndOfFile},
    {"EmptyFile", "", "S07", {}, ScanEnd::kEndOfFile},
    {"OnlyLineFeeds", "\n\n\n", "S07", {}, ScanEnd::kEndOfFile},
    {"TextOf79BytesTakenWhole", "S07" + k79 + "\nS07 next\nz\n", "S07", {k79, " next"}, ScanEnd::kEndWord},
    {"RestOfLongTextReadAsWords", "S07" + k79 + "S07 again\nz\n", "S07", {k79, " again"}, ScanEnd::kEndWord},
    {"RestOfLongTextCanEndTheScan", "S07" + k79 + "zap\nS07 hidden\nz\n", "S07", {k79}, ScanEnd::kEndWord},
    {"RestOfLongTextInMidWordIsANewWord", "S07" + k79 + "extra S07 x\nz\n", "S07", {k79, " x"},
     ScanEnd::kEndWord},
    {"KeyAfterVerticalTabAndFormFeed", "x\vS07 vt\fS07 ff\nz\n", "S07", {" vt\fS07 ff"}, ScanEnd::kEndWord},
    {"HighBytesAreNotWhitespace", "\xa0S07 no\n\xffz\nS07 yes\nz\n", "S07", {" yes"}, ScanEnd::kEndWord},
    {"EndWordAtStartOfFile", "zz\nS07 hidden\n", "S07", {}, ScanEnd::kEndWord},
    // Past the first blocks of bytes that the scan tests at once.
    {"RecordsFarIntoTheFile", std::string(100, 'a') + " S0 S08 S07 deep\n" + std::string(70, ' ') + "S07 far\nz\n",
     "S07", {" deep", " far"}, ScanEnd::kEndWord},
    {"EndWordFarIntoTheFile", std::string(200, '.') + " zz\nS07 hidden\n", "S07", {}, ScanEnd::kEndWord},
    // Control bytes are whitespace to the looser test that passes over most
    // bytes, but not to the scan.
    {"ControlByteBeforeKeyFarIntoTheFile",
     std::string(300, 'a') + " \x01S07 no\x02zz\x1fz S07 yes\n" + std::string(300, '\n') + "z\n", "S07", {" yes"},
     ScanEnd::kEndWord},
};

class KeyedLineScanTest : public ::testing::TestWithParam<std::tuple<ScanCase, std::size_t>> {};

TEST_P(KeyedLineScanTest, FindsTheRecordsOfTheKey) {
  const auto& [scan_case, capacity] = GetParam();
  const ScanResult result = ScanWithBuffer(scan_case.bytes, scan_case.key, capacity);
  EXPECT_EQ(result.texts, scan_case.texts);
  EXPECT_EQ(result.end, scan_case.end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedLineScanTest,
    ::testing::Combine(::testing::ValuesIn(kCases),
                       ::testing::ValuesIn(kCapacities)),
    [](const auto& test_info) {
      return std::string(std::get<0>(test_info.param).name) + "_buffer" + std::to_string(std::get<1>(test_info.param));
    });

TEST(KeyedLineScan, LeavesEverythingAfterTheEndWordUnread) {
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{4}, daydata::DosTextStream::kDefaultCapacity}) {
    const ScanResult result = ScanWithBuffer("S07 a\nzed rest\nS07 b\n", "S07", capacity);
    EXPECT_EQ(result.unread, "zed rest\nS07 b\n") << "buffer " << capacity;
  }
}

TEST(KeyedLineScan, HugeWordIsPassedOverWithoutMatching) {
  const std::string bytes = "S07" + std::string(3'000'000, 'x') + " S07 after\nz\n";
  EXPECT_EQ(ScanWithBuffer(bytes, "S07", daydata::DosTextStream::kDefaultCapacity).texts,
            std::vector<std::string>{" after"});
  const std::string nul_tail = "S07\0"s + std::string(1'000'000, 'x') + " text\nz\n";
  EXPECT_EQ(ScanWithBuffer(nul_tail, "S07", 7).texts, std::vector<std::string>{" text"});
}

// A CR is dropped wherever it stands: one or two of them are put at every
// place of every case, in DOS line ends and around them, inside keys, words
// and texts, and next to the text limit.
TEST(KeyedLineScan, CarriageReturnsAnywhereGiveWhatAPlainReadingGives) {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const ScanCase& scan_case : kCases) inputs.emplace_back(scan_case.bytes, scan_case.key);
  const std::string k78 = k79.substr(0, 78);
  inputs.emplace_back("S07" + k78 + "\nS07" + k79 + "\nS07" + k79 + "x\nz\n", "S07");
  inputs.emplace_back("W0607 a\nW06071 b\nW0607\0c d\nz"s, "W0607");
  for (const auto& [bytes, key] : inputs) {
    for (const std::string_view crs : {"\r", "\r\r"}) {
      for (std::size_t at = 0; at <= bytes.size(); ++at) {
        std::string with_crs = bytes;
        with_crs.insert(at, crs);
        const ScanResult expected = ReferenceScan(with_crs, key);
        for (const std::size_t capacity : kCapacities) {
          ASSERT_EQ(ScanWithBuffer(with_crs, key, capacity), expected)
              << ::testing::PrintToString(with_crs) << " buffer " << capacity;
        }
      }
    }
    std::string dos;  // every line feed as CR LF
    for (const char byte : bytes) dos += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    for (const std::size_t capacity : kCapacities) {
      EXPECT_EQ(ScanWithBuffer(dos, key, capacity), ReferenceScan(bytes, key)) << ::testing::PrintToString(dos);
    }
  }
}

// Random files over the bytes that matter to the scan, and a few that do
// not, with every key length the scan can be given; some long enough for
// the blocks of the looser vector test.
TEST(KeyedLineScan, RandomFilesGiveWhatAPlainReadingGives) {
  constexpr std::string_view kAlphabet = "S07zB \n\r\r\n\t\vx\0\x1a\x01"sv;
  const std::string_view keys[] = {"S07", "S0", "S", "W0607"};
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % (round % 4 == 0 ? 1500 : 200), ' ');
    for (char& byte : bytes) byte = kAlphabet[random() % kAlphabet.size()];
    if (round % 2 == 0) bytes.erase(std::remove(bytes.begin(), bytes.end(), daydata::kCtrlZ), bytes.end());
    if (round % 4 == 0) {
      // A long file reaches far only with its end word, if any, far in.
      bytes.erase(std::remove(bytes.begin(), bytes.end(), daydata::kEndWordInitial), bytes.end());
      if (round % 8 == 0) bytes.insert(random() % (bytes.size() + 1), " z");
    }
    const std::string_view key = keys[random() % std::size(keys)];
    const ScanResult expected = ReferenceScan(bytes, key);
    for (const std::size_t capacity : kCapacities) {
      ASSERT_EQ(ScanWithBuffer(bytes, key, capacity), expected) << ::testing::PrintToString(bytes) << " key " << key
                                                      << " buffer " << capacity;
    }
  }
}

// What two scans of one read found, each on its own.
struct TwoScans {
  std::vector<std::string> events;
  std::vector<std::string> births;
  bool events_end_word = false;
  bool births_end_word = false;
  bool operator==(const TwoScans&) const = default;
};

// The scans of S07 and B07 handed the same chunks, as the run reads its day
// file for events and birthdays at once, each searching a chunk on its own
// or both sharing one search of it.
TwoScans ScanTogether(std::string_view bytes, std::size_t capacity, bool shared) {
  daydata::DosTextStream input(capacity);
  input.OpenBytes(bytes);
  TwoScans found;
  std::string event_text;
  std::string birth_text;
  KeyedLineScanner events("S07", event_text, [&found](const std::string& text) { found.events.push_back(text); });
  KeyedLineScanner births("B07", birth_text, [&found](const std::string& text) { found.births.push_back(text); });
  const std::string_view keys[] = {"S07", "B07"};
  SharedWordStarts starts(keys);
  for (;;) {
    // The shared search looks for what the DOS text rules change in its own
    // pass, as the run reads.
    const std::span<const char> chunk = shared ? starts.FindInNextChunk(input) : input.LookKeepingLineEndCrs();
    if (chunk.empty()) break;
    for (KeyedLineScanner* scan : {&events, &births}) {
      if (scan->FoundEndWord()) continue;
      (void)(shared ? scan->Feed(chunk, starts) : scan->Feed(chunk));
    }
    input.Consume(chunk.size());
  }
  found.events_end_word = events.FoundEndWord();
  found.births_end_word = births.FoundEndWord();
  if (!found.events_end_word) events.Finish();
  if (!found.births_end_word) births.Finish();
  return found;
}

// Each finds what it finds alone, though one's texts hold the other's keys
// and end words, and each stops at its own end word.
TEST(KeyedLineScan, TwoScansOfOneReadEachGiveWhatAPlainReadingGives) {
  constexpr std::string_view kAlphabet = "S07zB07 \n\r\r\n\tx\0\x1a"sv;
  std::mt19937 random(11);
  for (int round = 0; round < 1500; ++round) {
    std::string bytes(random() % (round % 4 == 0 ? 1500 : 200), ' ');
    for (char& byte : bytes) byte = kAlphabet[random() % kAlphabet.size()];
    if (round % 2 == 0) bytes.erase(std::remove(bytes.begin(), bytes.end(), daydata::kEndWordInitial), bytes.end());
    const ScanResult events_alone = ReferenceScan(bytes, "S07");
    const ScanResult births_alone = ReferenceScan(bytes, "B07");
    const TwoScans expected{.events = events_alone.texts,
                            .births = births_alone.texts,
                            .events_end_word = events_alone.end == ScanEnd::kEndWord,
                            .births_end_word = births_alone.end == ScanEnd::kEndWord};
    for (const std::size_t capacity : kCapacities) {
      for (const bool shared : {false, true}) {
        ASSERT_EQ(ScanTogether(bytes, capacity, shared), expected)
            << ::testing::PrintToString(bytes) << " buffer " << capacity << (shared ? ", one search shared" : "");
      }
    }
  }
}

// Each build of the vector word-start search compiled into the program is
// a test of its own: where this processor cannot run it, the test is
// skipped and says so, so that a machine that leaves a build untried shows
// it in the results.
class WordStartSearchBuildTest : public ::testing::TestWithParam<WordStartSearchBuild> {};

// Every build finds what a byte-by-byte reading finds, and tells the same of
// the DOS text rules, on chunks long enough for several vectors of every
// width and with the bytes that matter at both ends.
TEST_P(WordStartSearchBuildTest, GivesWhatAPlainReadingGives) {
  const WordStartSearchBuild& build = GetParam();
  if (!build.usable) GTEST_SKIP() << "this processor cannot run the " << build.name << " build";
  const auto reference = [](std::string_view chunk, const WordStartPattern& pattern) {
    std::vector<std::vector<std::uint32_t>> offsets(pattern.initials.size());
    for (std::size_t at = 1; at < chunk.size(); ++at) {
      if (!IsWordSpace(chunk[at - 1])) continue;
      for (std::size_t key = 0; key < pattern.initials.size(); ++key) {
        const std::string_view rest = chunk.substr(at + 1, pattern.tail.size());
        if (chunk[at] == kEndWordInitial ||
            (chunk[at] == pattern.initials[key] && pattern.tail.substr(0, rest.size()) == rest)) {
          offsets[key].push_back(static_cast<std::uint32_t>(at));
        }
      }
    }
    bool dos_text_changes = false;
    for (std::size_t at = 0; at < chunk.size(); ++at) {
      const bool lone_cr = chunk[at] == '\r' && (at + 1 == chunk.size() || chunk[at + 1] != '\n');
      dos_text_changes = dos_text_changes || lone_cr || chunk[at] == daydata::kCtrlZ;
    }
    return std::pair(offsets, dos_text_changes);
  };
  constexpr std::string_view kAlphabet = "SB07z \n\r\r\n\t\v\x1f\x80x\0"sv;
  const WordStartPattern patterns[] = {{.initials = "SB", .tail = "07"}, {.initials = "W", .tail = "0607"}};
  std::mt19937 random(23);
  for (int round = 0; round < 4000; ++round) {
    std::string chunk(random() % 400 + 1, ' ');
    for (char& byte : chunk) byte = kAlphabet[random() % kAlphabet.size()];
    // Most chunks have no CR and no Ctrl-Z but where they are put, so that
    // the one byte that changes everything is found wherever it stands.
    if (round % 3 != 0) {
      std::replace(chunk.begin(), chunk.end(), '\r', ' ');
      if (round % 3 == 1) chunk[random() % chunk.size()] = (round % 2 == 0) ? '\r' : daydata::kCtrlZ;
    }
    const WordStartPattern& pattern = patterns[static_cast<std::size_t>(round) % std::size(patterns)];
    const auto expected = reference(chunk, pattern);
    std::vector<std::vector<std::uint32_t>> offsets(pattern.initials.size());
    const bool dos_text_changes = build.search(chunk.data(), chunk.size(), pattern, offsets);
    ASSERT_EQ(std::pair(offsets, dos_text_changes), expected) << ::testing::PrintToString(chunk);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCompiledBuild, WordStartSearchBuildTest,
                         ::testing::ValuesIn(CompiledWordStartSearches()),
                         [](const ::testing::TestParamInfo<WordStartSearchBuild>& build) {
                           std::string name(build.param.name);
                           std::erase(name, '-');
                           return name;
                         });

// The search the program uses is one this processor runs, and the build
// for the baseline processor is always among those compiled.
TEST(WordStartSearch, TheProgramUsesTheBestBuildTheProcessorRuns) {
  const std::vector<WordStartSearchBuild> builds = CompiledWordStartSearches();
  ASSERT_FALSE(builds.empty());
  EXPECT_TRUE(builds.back().usable);
  const auto best = std::find_if(builds.begin(), builds.end(), [](const auto& build) { return build.usable; });
  ASSERT_NE(best, builds.end());
  EXPECT_EQ(BestWordStartSearch(), best->search);
}

#if defined(__x86_64__)
// The program asks the processor itself, so that a run that needs no
// vector loop asks nothing; the compiler's own asking agrees with it.
TEST(WordStartSearch, ProcessorFeaturesAreTheCompilersReading) {
  __builtin_cpu_init();
  const bool sse4 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1") &&
                    __builtin_cpu_supports("sse4.2");
  const bool avx2 = sse4 && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
  const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
  EXPECT_EQ(Processor().ssse3, static_cast<bool>(__builtin_cpu_supports("ssse3")));
  EXPECT_EQ(Processor().sse4, sse4);
  EXPECT_EQ(Processor().avx2, avx2);
  EXPECT_EQ(Processor().avx512, avx512);
}
#endif

// --- The positional scan ---------------------------------------------------------------

TEST(ParseWord, TellsWhatAWordIsToTheScan) {
  struct Case {
    std::string word;
    WordShape shape;
    std::string key;  // for kKey
    bool exact = false;
    KeyTail tail = KeyTail::kNone;
  };
  const Case cases[] = {
      {"S07", WordShape::kKey, "S07", true},
      {"S07\0tail"s, WordShape::kKey, "S07", true},  // compared up to its NUL
      {"s07", WordShape::kKey, "S07"},
      {"S07,", WordShape::kKey, "S07", false, KeyTail::kPunctuation},
      {"S07:30", WordShape::kKey, "S07", false, KeyTail::kGlued},
      {"S02Gandhi", WordShape::kKey, "S02", false, KeyTail::kRunIn},
      {"W0607", WordShape::kKey, "W0607", true},
      {"S7", WordShape::kDigitCount, ""},
      {"W607", WordShape::kDigitCount, ""},
      {"s7", WordShape::kNone, ""},
      {"zebra", WordShape::kEndWord, ""},
      {"z\0"s, WordShape::kEndWord, ""},
      {"Zebra", WordShape::kNone, ""},
      {"\0zebra"s, WordShape::kNone, ""},
      {"\xEF\xBB\xBFS01", WordShape::kNone, ""},
      {"", WordShape::kNone, ""},
  };
  for (const Case& c : cases) {
    const WordReading reading = ParseWord(c.word);
    EXPECT_EQ(reading.shape, c.shape) << ::testing::PrintToString(c.word);
    if (c.shape != WordShape::kKey) continue;
    EXPECT_EQ(reading.Key(), c.key) << c.word;
    EXPECT_EQ(reading.IsExactKey(), c.exact) << c.word;
    EXPECT_EQ(reading.tail, c.tail) << c.word;
  }
}

// What the scan reports for each line, as a line of text: the line's span,
// its first word, and each match and end word, offsets counted in the
// file's own bytes.
std::string Report(std::string_view bytes, DataFileKind kind = DataFileKind::kDay) {
  const DataFileText text(bytes);
  const ScanKeys keys(kind);
  std::string out;
  const FileScanEnd end = ScanFileLines(text, keys, [&](const ScannedLine& line) {
    out += std::to_string(line.number) + ":" + std::to_string(line.begin) + "-" + std::to_string(line.end);
    if (line.word < line.word_end) out += " first " + std::to_string(line.meant_word);
    for (const KeyMatch& match : line.matches) {
      out += " " + keys[match.key].key + "@" + std::to_string(match.word) + "[" + std::to_string(match.text_begin) +
             "," + std::to_string(match.text_end) + ")" + (match.cut ? " cut" : "") + " \"" +
             std::string(ShownText(text, match)) + "\"";
    }
    for (const EndWordMet& met : line.end_words) {
      out += " end@" + std::to_string(met.word) + " for " + std::to_string(met.keys.size());
    }
    out += "\n";
  });
  if (end.ctrl_z) out += "ctrl-z@" + std::to_string(*end.ctrl_z) + "\n";
  return out;
}

TEST(FileScan, ReportsEachLineWithOffsetsInTheFilesOwnBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string report;
  };
  const Case cases[] = {
      {"records and the end word", "S01 a\nB02 b\nz\n",
       "1:0-5 first 0 S01@0[3,5) \" a\"\n2:6-11 first 6 B02@6[9,11) \" b\"\n3:12-13 first 12 end@12 for 62\n4:14-14\n"},
      {"CR LF: offsets count the CRs, texts leave them out", "S01 a\r\nS02 b\r\n",
       "1:0-6 first 0 S01@0[3,6) \" a\"\n2:7-13 first 7 S02@7[10,13) \" b\"\n3:14-14\n"},
      {"a CR inside a word is dropped", "S0\r1 a\n", "1:0-6 first 0 S01@0[4,6) \" a\"\n2:7-7\n"},
      {"a text cut at the limit; its rest begins with z and ends that scan alone",
       "S05 " + std::string(75, 'w') + " Mozart\nS05 b\n",
       "1:0-86 first 0 S05@0[3,82) cut \" " + std::string(75, 'w') + " Mo\" end@82 for 1\n2:87-92 first 87\n3:93-93\n"},
      {"a key inside a text", "S01 at B05 noon\n", "1:0-15 first 0 S01@0[3,15) \" at B05 noon\" B05@7[10,15) \" noon\"\n2:16-16\n"},
      {"a byte order mark: the author's first word begins after it", "\xEF\xBB\xBFS01 a\nS02 b\n",
       "1:0-8 first 3\n2:9-14 first 9 S02@9[12,14) \" b\"\n3:15-15\n"},
      {"a Ctrl-Z ends what the scan reads", "S01 a\x1aS02 b\nS03 c\n",
       "1:0-11 first 0 S01@0[3,5) \" a\"\n2:12-17 first 12\n3:18-18\nctrl-z@5\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Report(c.bytes), c.report) << c.what;
}

TEST(FileScan, NewRecordsGoWhereEveryScanReadsThem) {
  struct Case {
    const char* what;
    std::string bytes;
    InsertionPoint point;
  };
  const Case cases[] = {
      {"before the end word's line", "S01 a\nz\n", {6, false, false}},
      {"before the line of an end word inside a text", "S01 a\nS02 the zoo\nS03 c\nz\n", {6, false, false}},
      {"before a text cut before \"zart\"", "S01 a\nS05 " + std::string(75, 'w') + " Mozart\nz\n", {6, false, false}},
      {"before a Ctrl-Z, on a line of their own", "S01 a\x1a", {5, true, true}},
      {"at the end of a file without an end word", "S01 a\n", {6, false, true}},
      {"at the end of a last line without its line feed", "S01 a", {5, true, true}},
      {"in an empty file", "", {0, false, true}},
  };
  for (const Case& c : cases) {
    const ShownRecords shown = ReadShownRecords(c.bytes, DataFileKind::kDay);
    EXPECT_EQ(shown.insertion.offset, c.point.offset) << c.what;
    EXPECT_EQ(shown.insertion.needs_line_end_before, c.point.needs_line_end_before) << c.what;
    EXPECT_EQ(shown.insertion.needs_end_word_after, c.point.needs_end_word_after) << c.what;
  }
}

}  // namespace
}  // namespace yestral::daydata
