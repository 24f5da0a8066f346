// DOS text files: opening, the letter-case fallback, the bytes handed up as
// they stand and read by the DOS text rules, CR LF on writing, and every way
// a bulletin file can fail to be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "daydata/dos_text.h"
#include "platform/platform.h"
#include "test_support.h"

namespace yestral::platform {
namespace {

using daydata::DosTextStream;
using daydata::kCtrlZ;
using testing::ReadWholeFile;
using testing::TempDir;

std::string ReadAll(DosTextStream& input) {
  std::string bytes;
  for (auto chunk = input.Look(); !chunk.empty(); chunk = input.Look()) {
    bytes.append(chunk.data(), chunk.size());
    input.Consume(chunk.size());
  }
  return bytes;
}

TEST(DosTextStream, DropsCarriageReturnsAndEndsAtCtrlZ) {
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{3}, DosTextStream::kDefaultCapacity}) {
    DosTextStream input(capacity);
    input.OpenBytes("a\r\nb\r\r\rc\rd\n\x1atail");
    EXPECT_EQ(ReadAll(input), "a\nbcd\n") << "buffer " << capacity;
  }
}

// The bytes with CRs dropped and the file ended at a Ctrl-Z, one at a time.
std::string PlainReading(std::string_view bytes) {
  std::string plain;
  for (const char byte : bytes) {
    if (byte == kCtrlZ) break;
    if (byte != '\r') plain += byte;
  }
  return plain;
}

// Inputs with CRs before, after and between line feeds and words, alone and
// in runs, at the start and at the end; and Unix text without a CR, with a
// Ctrl-Z inside and at the end.
const std::string kCrInputs[] = {
    "one\r\ntwo\r\n", "\r\n\r\n", "\r", "\r\r\n", "a\rb\r\nc", "\n\r", "x\r\n\r", "tail\r",
    "S\r07 a\r\r\nz\r\n", "\r\n\x1a\r\nafter", "ab\r\ncd\r\n\r\ref\r\n", "", "unix\nab\x1a\ncd\n", "unix\x1a",
};

TEST(DosTextStream, KeepsOnlyCrsThatStandBeforeALineFeed) {
  for (const std::string& bytes : kCrInputs) {
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                       DosTextStream::kDefaultCapacity}) {
      DosTextStream input(capacity);
      input.OpenBytes(bytes);
      std::string read;
      for (auto chunk = input.LookKeepingLineEndCrs(); !chunk.empty(); chunk = input.LookKeepingLineEndCrs()) {
        const std::string_view view(chunk.data(), chunk.size());
        for (std::size_t at = view.find('\r'); at != std::string_view::npos; at = view.find('\r', at + 1)) {
          ASSERT_EQ(view.substr(at, 2), "\r\n") << ::testing::PrintToString(bytes) << " buffer " << capacity;
        }
        read.append(view);
        // Taking one byte at a time also crosses the place between CR and LF.
        input.Consume(1);
        read.resize(read.size() - view.size() + 1);
      }
      std::erase(read, '\r');
      EXPECT_EQ(read, PlainReading(bytes)) << ::testing::PrintToString(bytes) << " buffer " << capacity;
    }
  }
}

// A reader of the bytes as read applies the rules only where a byte would
// change, as it finds one; what it reads is then what the plain reading
// gives, CRs before LFs aside.
TEST(DosTextStream, RulesAppliedOnlyWhereAByteWouldChangeGiveThePlainReading) {
  const auto changed_by_rules = [](std::string_view chunk) {
    for (std::size_t at = 0; at < chunk.size(); ++at) {
      if (chunk[at] == kCtrlZ) return true;
      if (chunk[at] == '\r' && (at + 1 == chunk.size() || chunk[at + 1] != '\n')) return true;
    }
    return false;
  };
  for (const std::string& bytes : kCrInputs) {
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                       DosTextStream::kDefaultCapacity}) {
      DosTextStream input(capacity);
      input.OpenBytes(bytes);
      std::string read;
      for (;;) {
        std::span<const char> chunk = input.LookBeforeDosRules();
        if (changed_by_rules({chunk.data(), chunk.size()})) {
          chunk = input.ApplyDosRules();
          ASSERT_FALSE(changed_by_rules({chunk.data(), chunk.size()})) << ::testing::PrintToString(bytes);
        }
        if (chunk.empty()) break;
        read.append(chunk.data(), chunk.size());
        input.Consume(chunk.size());
      }
      std::erase(read, '\r');
      EXPECT_EQ(read, PlainReading(bytes)) << ::testing::PrintToString(bytes) << " buffer " << capacity;
    }
  }
}

TEST(DosTextStream, LookDropsTheCrsThatLookKeepingLineEndCrsKept) {
  for (const std::size_t capacity : {std::size_t{4}, DosTextStream::kDefaultCapacity}) {
    DosTextStream input(capacity);
    input.OpenBytes("ab\r\ncd\r\nef");
    ASSERT_FALSE(input.LookKeepingLineEndCrs().empty());
    input.Consume(1);
    EXPECT_EQ(ReadAll(input), "b\ncd\nef") << "buffer " << capacity;
  }
}

// ReadBoundedLine reads what the plain reading holds up to the line feed or
// the limit, with a CR put at every place, and leaves the rest unread.
TEST(DosTextStream, BoundedLinesDropCrsWhereverTheyStand) {
  const std::string base = "abc\ndefgh\n\nij";
  for (const std::string_view crs : {"\r", "\r\r"}) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      std::string bytes = base;
      bytes.insert(at, crs);
      const std::string plain = PlainReading(bytes);
      for (const std::size_t limit :
           {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{79}}) {
        const std::size_t line_feed = std::min(plain.find('\n'), plain.size());
        const std::string expected_line = plain.substr(0, std::min(line_feed, limit));
        const bool line_feed_taken = line_feed < plain.size() && line_feed < limit;
        const std::string expected_rest = plain.substr(expected_line.size() + (line_feed_taken ? 1 : 0));
        for (const std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                           DosTextStream::kDefaultCapacity}) {
          DosTextStream input(capacity);
          input.OpenBytes(bytes);
          std::string line;
          input.ReadBoundedLine(line, limit);
          EXPECT_EQ(line, expected_line) << ::testing::PrintToString(bytes) << " limit " << limit << " buffer "
                                         << capacity;
          EXPECT_EQ(ReadAll(input), expected_rest) << ::testing::PrintToString(bytes) << " limit " << limit
                                                   << " buffer " << capacity;
        }
      }
    }
  }
}

// A file of a few MiB of DOS text with lone CRs here and there and a Ctrl-Z
// far in, so that a read ahead crosses many blocks before it.
std::string LargeDosText() {
  std::string bytes;
  for (int line = 0; bytes.size() < std::size_t{3} << 20; ++line) {
    bytes += "S07 line " + std::to_string(line) + (line % 5000 == 17 ? "\r lone" : "") + "\r\n";
  }
  bytes.insert(std::size_t{5} << 19, "\x1a");
  return bytes;
}

// Reading ahead in a second thread offers what reading in turn offers: the
// same bytes with the same rules applied, up to the Ctrl-Z; closed half-way,
// the stream stops its thread and opens the next file as usual.
TEST(DosTextStream, ReadingAheadGivesWhatReadingInTurnGives) {
  const TempDir dir;
  const std::string bytes = LargeDosText();
  const std::string name = dir.Write("yest.jun", bytes).string();
  DosTextStream in_turn;
  ASSERT_TRUE(in_turn.Open(name));
  const std::string expected = ReadAll(in_turn);
  ASSERT_EQ(expected, PlainReading(bytes));

  DosTextStream ahead;
  ahead.SetReadAhead(true);
  ASSERT_TRUE(ahead.Open(name));
  EXPECT_EQ(ReadAll(ahead), expected);
  EXPECT_FALSE(ahead.ReadFailed());
  ahead.Close();

  ASSERT_TRUE(ahead.Open(name));
  ASSERT_FALSE(ahead.Look().empty());
  ahead.Close();
  ASSERT_TRUE(ahead.Open(dir.Write("wit.wit", "W0607 a line\r\n").string()));
  EXPECT_EQ(ReadAll(ahead), "W0607 a line\n");
}

#if YESTRAL_FAULT_SEAM  // faults can be injected in the test builds only
// A read that fails ahead of the reader ends the stream where it failed:
// what came before it is offered, then the failure is told.
TEST(DosTextStream, AReadErrorAheadEndsTheStreamWhereItStruck) {
  const TempDir dir;
  const std::string bytes = LargeDosText();
  const std::string name = dir.Write("yest.jun", bytes).string();
  DosTextStream ahead;
  ahead.SetReadAhead(true);
  ASSERT_TRUE(ahead.Open(name));
  InjectFault(Fault::kRead, 3);
  const std::string read = ReadAll(ahead);
  ClearFaults();
  EXPECT_TRUE(ahead.ReadFailed());
  EXPECT_FALSE(read.empty());
  EXPECT_LT(read.size(), PlainReading(bytes).size());
  EXPECT_EQ(read, PlainReading(bytes).substr(0, read.size())) << "the bytes before the failure, in order";
}

TEST(DosTextStream, AReadErrorEndsTheStreamAndIsRemembered) {
  const TempDir dir;
  const std::string name = dir.Write("day.txt", "ab\r\ncd\r\nef\r\n").string();
  DosTextStream input(4);
  ASSERT_TRUE(input.Open(name));
  InjectFault(Fault::kRead, 1);
  EXPECT_EQ(ReadAll(input), "ab\n") << "what came before the error is kept";
  EXPECT_TRUE(input.ReadFailed());
  ClearFaults();
  input.Close();
  ASSERT_TRUE(input.Open(name));
  EXPECT_EQ(ReadAll(input), "ab\ncd\nef\n");
  EXPECT_FALSE(input.ReadFailed()) << "a new open starts afresh";
}
#endif  // YESTRAL_FAULT_SEAM

// The platform's stream knows nothing of the DOS text rules: every CR and
// Ctrl-Z comes up as it stands, in chunks of at most the capacity, read
// ahead or not.
TEST(ByteInput, HandsUpTheBytesAsTheyStand) {
  const TempDir dir;
  const std::string bytes = LargeDosText() + "S07 a\rb\x1a after\r";
  const std::string name = dir.Write("yest.jun", bytes).string();
  for (const bool ahead : {false, true}) {
    ByteInput input(3);
    input.SetReadAhead(ahead);
    ASSERT_TRUE(input.Open(name));
    std::string read;
    for (std::span<char> chunk = input.ReadChunk(); !chunk.empty(); chunk = input.ReadChunk()) {
      if (!ahead) {
        ASSERT_LE(chunk.size(), 3U);
      }
      read.append(chunk.data(), chunk.size());
    }
    EXPECT_FALSE(input.ReadFailed());
    EXPECT_EQ(read, bytes) << (ahead ? "read ahead" : "read in turn");
  }
  ByteInput memory(2);
  memory.OpenBytes("a\r\x1a");
  std::string read;
  for (std::span<char> chunk = memory.ReadChunk(); !chunk.empty(); chunk = memory.ReadChunk()) {
    read.append(chunk.data(), chunk.size());
  }
  EXPECT_EQ(read, "a\r\x1a");
}

TEST(DosTextStream, OpensFilesButNotDirectoriesOrMissingNames) {
  const TempDir dir;
  dir.Write("data/file.txt", "one\r\ntwo\n");
  std::filesystem::create_directory(dir.path() / "adir");
  DosTextStream input;
  EXPECT_FALSE(input.Open((dir.path() / "missing").string()));
  EXPECT_FALSE(input.Open((dir.path() / "adir").string()));
  ASSERT_TRUE(input.Open((dir.path() / "data/file.txt").string()));
  EXPECT_FALSE(input.Open((dir.path() / "data/file.txt").string())) << "a stream that is open cannot open again";
  EXPECT_EQ(ReadAll(input), "one\ntwo\n");
  input.Close();
  ASSERT_TRUE(input.Open((dir.path() / "data/file.txt").string()));
  EXPECT_EQ(ReadAll(input), "one\ntwo\n") << "a new open starts at the beginning";
}

TEST(DosTextStream, FindsANameThatDiffersOnlyInLetterCase) {
  const TempDir dir;
  dir.Write("DATA/YEST.JUN", "upper");
  dir.Write("DATA/Wit.Wit", "mixed");
  dir.Write("DATA/yest.jul", "exact");
  dir.Write("DATA/YEST.JUL", "variant");
  DosTextStream input;
  ASSERT_TRUE(input.Open((dir.path() / "DATA/yest.jun").string()));
  EXPECT_EQ(ReadAll(input), "upper");
  input.Close();
  ASSERT_TRUE(input.Open((dir.path() / "DATA/wit.wit").string()));
  EXPECT_EQ(ReadAll(input), "mixed");
  input.Close();
  ASSERT_TRUE(input.Open((dir.path() / "DATA/yest.jul").string()));
  EXPECT_EQ(ReadAll(input), "exact") << "the exact name comes first";
  input.Close();
  EXPECT_FALSE(input.Open((dir.path() / "data/yest.jun").string())) << "the directory part is taken verbatim";
}

TEST(OutputStream, WritesEveryLineFeedAsCrLf) {
  const TempDir dir;
  const std::string name = (dir.path() / "out.txt").string();
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{2}, OutputStream::kDefaultCapacity}) {
    OutputStream out(capacity);
    ASSERT_TRUE(out.Create(name));
    out.Write("\n\na\nb\r\n");
    out.Write("c\n");
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(ReadWholeFile(name), "\r\n\r\na\r\nb\r\r\nc\r\n") << "buffer " << capacity;
  }
}

// An existing file is emptied at the open: it holds only what was written
// since, whether nothing was, a little, or more than the buffer holds
// (written out in several flushes), also before the close.
TEST(OutputStream, EmptiesAnExistingLongerFile) {
  const TempDir dir;
  for (const std::size_t written : {std::size_t{0}, std::size_t{4}, std::size_t{700}}) {
    const auto file = dir.Write("out.txt", std::string(1000, 'x'));
    OutputStream out(64);
    ASSERT_TRUE(out.Create(file.string()));
    EXPECT_EQ(ReadWholeFile(file), "") << "emptied at the open";
    out.Write(std::string(written, 'n'));
    const std::string before_close = ReadWholeFile(file);
    EXPECT_EQ(before_close, std::string(before_close.size(), 'n')) << written << " bytes written";
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(ReadWholeFile(file), std::string(written, 'n')) << written << " bytes written";
  }
}

TEST(OutputStream, LineFeedsOnlyKeepsLineFeedsAsTheyAre) {
  const TempDir dir;
  const std::string name = (dir.path() / "out.txt").string();
  OutputStream out(3);
  ASSERT_TRUE(out.Create(name));
  out.SetLineFeedsOnly(true);
  out.Write("\n\033[1;35;40m Events\n");
  out.Write("   text\n");
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(ReadWholeFile(name), "\n\033[1;35;40m Events\n   text\n");
}

// A line written in one step gives the bytes of its three parts written one
// by one, wherever the buffer fills, with an LF inside a part or none.
TEST(OutputStream, WriteLineGivesTheBytesOfItsPartsWrittenOneByOne) {
  const TempDir dir;
  const std::string one_step = (dir.path() / "one-step.txt").string();
  const std::string by_parts = (dir.path() / "by-parts.txt").string();
  const std::pair<std::string_view, std::string_view> kLines[] = {
      {"\033[1;36;40m   ", "a text"}, {"", ""}, {"prefix ", "a\nb"}, {"a\n", ""}, {"x", "\r"}, {"", "long text of a line"}};
  for (const bool line_feeds_only : {false, true}) {
    for (std::size_t capacity = 1; capacity <= 40; ++capacity) {
      OutputStream line(capacity);
      OutputStream parts(capacity);
      ASSERT_TRUE(line.Create(one_step));
      ASSERT_TRUE(parts.Create(by_parts));
      line.SetLineFeedsOnly(line_feeds_only);
      parts.SetLineFeedsOnly(line_feeds_only);
      for (int round = 0; round < 3; ++round) {
        for (const auto& [first, second] : kLines) {
          line.WriteLine(first, second);
          parts.Write(first);
          parts.Write(second);
          parts.Write("\n");
        }
      }
      ASSERT_TRUE(line.Close());
      ASSERT_TRUE(parts.Close());
      EXPECT_EQ(ReadWholeFile(one_step), ReadWholeFile(by_parts))
          << "buffer " << capacity << (line_feeds_only ? ", line feeds only" : "");
    }
  }
}

TEST(OutputStream, CreateFailsWhereNoFileCanBeWritten) {
  const TempDir dir;
  std::filesystem::create_directory(dir.path() / "adir");
  const char* const unwritable[] = {"", "missing/out.txt", "adir"};
  for (const char* relative : unwritable) {
    const std::string name = *relative == '\0' ? std::string() : (dir.path() / relative).string();
    OutputStream out;
    EXPECT_FALSE(out.Create(name)) << relative;
    EXPECT_TRUE(out.Failed());
    out.Write("dropped\n");
    EXPECT_FALSE(out.Close());
  }
}

TEST(OutputStream, ReadOnlyFileIsLeftAsItWas) {
  const TempDir dir;
  const auto file = dir.Write("out.txt", "keep me");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  OutputStream out;
  EXPECT_FALSE(out.Create(file.string()));
  EXPECT_EQ(ReadWholeFile(file), "keep me");
}

TEST(OutputStream, FullDiskIsFoundAtTheLatestOnClose) {
  OutputStream out;
  ASSERT_TRUE(out.Create("/dev/full"));
  out.Write("small\n");
  EXPECT_FALSE(out.Failed()) << "still in the buffer";
  EXPECT_FALSE(out.Close());

  OutputStream small(4);
  ASSERT_TRUE(small.Create("/dev/full"));
  small.Write("more than four bytes\n");
  EXPECT_TRUE(small.Failed());
  EXPECT_FALSE(small.Close());
}

// --- Replacing files ----------------------------------------------------------------

// A replaced file keeps its mode; through a symbolic link its target is
// replaced and the link stays; nothing is left beside it.
TEST(StagedFile, ReplacesTheFileALinkNamesAndKeepsItsMode) {
  const TempDir dir;
  const auto target = dir.Write("real/yest.jan", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  std::filesystem::create_symlink("real/yest.jan", dir.path() / "yest.jan");
  const std::optional<StagedFile> staged = StageFile((dir.path() / "yest.jan").string(), "new");
  ASSERT_TRUE(staged.has_value());
  EXPECT_EQ(ReadWholeFile(target), "old") << "nothing replaced before the commit";
  ASSERT_TRUE(CommitStagedFile(*staged));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "yest.jan"));
  EXPECT_EQ(ReadWholeFile(target), "new");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"),
                          std::filesystem::directory_iterator{}),
            1);
}

}  // namespace
}  // namespace yestral::platform
