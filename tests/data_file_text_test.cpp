// Where the bytes of a data file stand with and without its CRs: asked in
// any order, the offsets and indexes are those a plain count of the CRs
// gives.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "daydata/file_scan.h"

namespace yestral::daydata {
namespace {

TEST(DataFileText, OffsetsAndIndexesInAnyOrderAreThoseACountOfTheCrsGives) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    std::string raw(random() % 300, 'x');
    for (char& byte : raw) {
      if (random() % 3 == 0) byte = '\r';
    }
    // For every index of the text without CRs, its offset in the raw bytes
    // (CRs right before it passed over); the end maps to the raw end.
    std::vector<std::size_t> offset_of;
    for (std::size_t at = 0; at < raw.size(); ++at) {
      if (raw[at] != '\r') offset_of.push_back(at);
    }
    offset_of.push_back(raw.size());
    const DataFileText text(raw);
    ASSERT_EQ(text.all(), std::string(offset_of.size() - 1, 'x'));
    // In order, backwards, and at random, as the checker's callers jump.
    std::vector<std::size_t> indexes(offset_of.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    std::vector<std::size_t> order = indexes;
    order.insert(order.end(), indexes.rbegin(), indexes.rend());
    for (int i = 0; i < 100; ++i) order.push_back(random() % indexes.size());
    for (const std::size_t index : order) {
      ASSERT_EQ(text.Offset(index), offset_of[index]) << "index " << index << " of round " << round;
    }
    std::vector<std::size_t> offsets;
    for (std::size_t offset = 0; offset <= raw.size(); ++offset) offsets.push_back(offset);
    for (int i = 0; i < 100; ++i) offsets.push_back(random() % (raw.size() + 1));
    for (const std::size_t offset : offsets) {
      // The first byte at or after `offset` that is not a CR.
      std::size_t expected = 0;
      while (offset_of[expected] < offset) ++expected;
      ASSERT_EQ(text.Index(offset), expected) << "offset " << offset << " of round " << round;
    }
  }
}

// Made only on demand, the text gives the same bytes and words as the
// whole copy, for ranges that begin or end inside a CR LF pair, hold lone
// CRs, or reach a Ctrl-Z; and a scan of it never needs the copy.
TEST(DataFileText, BytesAndWordsWithoutTheWholeCopyAreThoseOfIt) {
  std::mt19937 random(11);
  static constexpr std::string_view kAlphabet = "ab z\r\n\r\n\t\x1A";
  for (int round = 0; round < 300; ++round) {
    std::string raw(random() % 60, 'x');
    for (char& byte : raw) byte = kAlphabet[random() % kAlphabet.size()];
    const DataFileText whole(raw);
    const DataFileText on_demand(raw, DataFileText::Copy::kOnDemand);
    ASSERT_EQ(on_demand.size(), whole.all().size());
    ASSERT_EQ(on_demand.seen_size(), whole.seen().size());
    ASSERT_EQ(on_demand.ctrl_z(), whole.ctrl_z());
    for (std::size_t begin = 0; begin <= raw.size(); ++begin) {
      for (std::size_t end = begin; end <= raw.size(); ++end) {
        ASSERT_EQ(on_demand.Bytes(begin, end), whole.Bytes(begin, end)) << begin << " to " << end << " of round " << round;
      }
      const std::size_t index = whole.Index(begin);
      if (index >= whole.seen().size()) continue;
      const std::string_view seen = whole.seen();
      std::size_t word_end = index;
      while (word_end < seen.size() && !IsWordSpace(seen[word_end])) ++word_end;
      ASSERT_EQ(on_demand.Word(begin), seen.substr(index, word_end - index)) << begin << " of round " << round;
    }
    // The scan hands on the same lines, whichever way the text is kept.
    const ScanKeys keys(DataFileKind::kDay, 6);
    std::vector<std::string> lines[2];
    for (int kept = 0; kept < 2; ++kept) {
      const DataFileText& text = kept == 0 ? whole : on_demand;
      ScanFileLines(text, keys, [&](const ScannedLine& line) {
        lines[kept].push_back(std::to_string(line.begin) + " " + std::to_string(line.end) + " " +
                              std::to_string(line.word) + " " + std::string(line.meant_bytes));
      });
    }
    ASSERT_EQ(lines[0], lines[1]);
  }
}

// Reading only the lines gives every line as the scan hands it on, with
// nothing matched; a run of lines from inside a file has no byte order mark.
TEST(DataFileText, TheLinesAloneAreThoseTheScanHandsOn) {
  std::mt19937 random(17);
  static constexpr std::string_view kAlphabet = "S01 B2z\r\n\r\n\t\x1A\xEF\xBB\xBF";
  const ScanKeys keys(DataFileKind::kDay, 6);
  const auto described = [](const ScannedLine& line) {
    return std::to_string(line.number) + " " + std::to_string(line.begin) + " " + std::to_string(line.end) + " " +
           std::to_string(line.content_end) + " " + std::to_string(line.word) + " " + std::to_string(line.word_end) +
           " " + std::to_string(line.meant_word) + " " + std::string(line.meant_bytes) + " " +
           std::to_string(static_cast<int>(line.meant.shape)) + (line.lone_crs ? " lone CRs" : "");
  };
  for (int round = 0; round < 300; ++round) {
    std::string raw(random() % 80, 'x');
    for (char& byte : raw) byte = kAlphabet[random() % kAlphabet.size()];
    if (round % 3 == 0) raw.insert(0, kByteOrderMark);
    const DataFileText text(raw, DataFileText::Copy::kOnDemand);
    std::vector<std::string> scanned;
    std::vector<std::string> read;
    ScanFileLines(text, keys, [&](const ScannedLine& line) {
      scanned.push_back(described(line));
      const std::string_view content = std::string_view(raw).substr(line.begin, line.content_end - line.begin);
      ASSERT_EQ(line.lone_crs, content.find('\r') != std::string_view::npos) << round;
    });
    ReadFileLines(text, true, [&](const ScannedLine& line) {
      read.push_back(described(line));
      ASSERT_TRUE(line.matches.empty() && line.end_words.empty()) << round;
    });
    ASSERT_EQ(read, scanned) << round;
    // Away from the file's start only invisible bytes before a key are passed over.
    ReadFileLines(text, false, [&](const ScannedLine& line) {
      ASSERT_FALSE(line.meant_after_file_mark) << round;
      if (line.meant_word != line.word) {
        ASSERT_TRUE(line.meant.shape == WordShape::kKey || line.meant.shape == WordShape::kDigitCount) << round;
      }
    });
  }
}

// The one rule that --fix and the importer write records by.
TEST(DataFileLineEnd, CrLfWhereAnyLineEndsSoLfWhereOnlyLfsEndThem) {
  struct Case {
    const char* what;
    std::string raw;
    std::optional<std::string_view> line_end;
  };
  const std::vector<Case> cases = {
      {"a file of LFs", "S01 a\nz\n", kLineFeed},
      {"a file of CR LFs", "S01 a\r\nz\r\n", kCrLf},
      {"an LF first, a CR LF later: the CR LF decides", "S01 a\nS02 b\r\nz\n", kCrLf},
      {"a CR LF first, LFs later", "S01 a\r\nS02 b\nz\n", kCrLf},
      {"lines ended by CRs alone", "S01 a\rz\r", kCrLf},
      {"a CR inside a line of an LF file", "S01 a\rb\nz\n", kLineFeed},
      {"no line end at all: the writer's choice", "S01 a", std::nullopt},
      {"an empty file", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LineEndOf(c.raw), c.line_end) << c.what;
}

TEST(DataFileNames, TheThirteenFilesUnderAPrefixWithTheirRoles) {
  const DataFileNames files = DataFilesUnder("data/");
  EXPECT_EQ(files.front().name, "data/yest.jan");
  EXPECT_EQ(files.at(5).name, "data/yest.jun");
  EXPECT_EQ(files.at(5).role.month, 6);
  EXPECT_EQ(files.at(kWitticismFileIndex).name, "data/wit.wit");
  EXPECT_EQ(files.at(kWitticismFileIndex).role.kind, DataFileKind::kWitticism);
  for (const DataFileName& file : files) {
    const std::optional<DataFileRole> role = RoleFromName(file.name);
    ASSERT_TRUE(role) << file.name;
    EXPECT_EQ(role->kind, file.role.kind) << file.name;
    EXPECT_EQ(role->month, file.role.month) << file.name;
  }
  EXPECT_EQ(RoleFromName("data/YEST.JUN")->month, 6);
  EXPECT_FALSE(RoleFromName("data/yest.jun~"));
}

}  // namespace
}  // namespace yestral::daydata
