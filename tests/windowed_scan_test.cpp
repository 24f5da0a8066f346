// The big run read in windows on several threads gives the bulletin of the
// run that reads in turn, byte for byte: on random files full of the
// format's traps, at every key's date, with windows, blocks and rooms small
// enough that every kind of window end is met in a small file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/run.h"
#include "run/windowed_scan.h"
#include "test_support.h"
#include "trap_files.h"

namespace yestral::run {
namespace {

using testing::ReadWholeFile;
using testing::ScopedCurrentDirectory;
using testing::ScopedEnvironment;
using testing::TempDir;
using testing::TrapFile;
using testing::TrapFileKind;

// The sizes of every run in the scope, put back after it.
class ScopedWindowSizes {
 public:
  explicit ScopedWindowSizes(const WindowSizes& sizes) : kept_(CurrentWindowSizes()) { CurrentWindowSizes() = sizes; }
  ~ScopedWindowSizes() { CurrentWindowSizes() = kept_; }
  ScopedWindowSizes(const ScopedWindowSizes&) = delete;
  ScopedWindowSizes& operator=(const ScopedWindowSizes&) = delete;

 private:
  WindowSizes kept_;
};

// Windows of a few lines each; a file of any size is read in them.
WindowSizes SmallWindows(std::uint32_t seed) {
  static constexpr std::size_t kWindows[] = {1, 16, 61, 300};
  static constexpr std::size_t kBlocks[] = {1, 7, 64, 500};
  static constexpr std::size_t kLongestLines[] = {1, 20, 100, 200};
  // Below one record line, every window that finds a word is read in turn.
  static constexpr std::size_t kRooms[] = {50, 400, 3000, 100000};
  WindowSizes sizes;
  sizes.smallest_file = 0;
  sizes.window = kWindows[seed % 4];
  sizes.read_block = kBlocks[(seed / 4) % 4];
  sizes.longest_line = kLongestLines[(seed / 16) % 4];
  sizes.lines_room = kRooms[(seed / 64) % 4];
  sizes.forced_workers = 1 + static_cast<int>(seed % 3);
  sizes.slots_per_worker = 1 + static_cast<int>(seed % 2);
  return sizes;
}

// Lines of traps, with fewer end words and Ctrl-Zs than the generator puts
// in (in every other file none of either but the last line), so that the
// scans run on through many windows.
std::string LongTrapFile(std::uint32_t seed) {
  std::string bytes;
  for (std::uint32_t part = 0; part < 6; ++part) bytes += TrapFile(seed * 7 + part, TrapFileKind::kDay, 60) + "\n";
  if (seed % 2 == 0) {
    std::replace(bytes.begin(), bytes.end(), 'z', 'q');
    std::replace(bytes.begin(), bytes.end(), '\x1a', '#');
    bytes += "z\n";
  }
  return bytes;
}

class WindowedScanTest : public ::testing::Test {
 protected:
  WindowedScanTest() : cd_(dir_.path()), path_("PATH", "") {
    dir_.Write("yestral.cfg", "\nout.txt\n");
    dir_.Write("wit.wit", "W0607 Quip\nz\n");
  }

  // The bulletin of a run at 1 to 10 June (the traps' keys are of days 1 to
  // 9), plain or coloured, with the sizes given.
  std::string Bulletin(const WindowSizes& sizes, int day, bool plain) {
    const ScopedWindowSizes scoped(sizes);
    EXPECT_EQ(RunBulletin({.month = 6, .day = day, .year = 2026}, BulletinTarget::kConfiguredFile, plain),
              kExitComplete);
    return ReadWholeFile(dir_.path() / "out.txt");
  }

  TempDir dir_;
  ScopedCurrentDirectory cd_;
  ScopedEnvironment path_;
};

TEST_F(WindowedScanTest, GivesTheBulletinOfTheRunInTurnOnEveryKey) {
  WindowSizes in_turn;
  in_turn.smallest_file = UINT64_MAX;
  for (std::uint32_t seed = 0; seed < 48; ++seed) {
    const std::string bytes = LongTrapFile(seed);
    dir_.Write("yest.jun", bytes);
    const WindowSizes windows = SmallWindows(seed * 5 + 3);
    for (int day = 1; day <= 10; ++day) {
      const bool plain = (seed + static_cast<std::uint32_t>(day)) % 4 == 0;
      const std::string expected = Bulletin(in_turn, day, plain);
      ASSERT_EQ(Bulletin(windows, day, plain), expected)
          << "seed " << seed << ", 6-" << day << ", window " << windows.window << ", block " << windows.read_block
          << ", longest line " << windows.longest_line << ", room " << windows.lines_room << ", "
          << windows.forced_workers << " workers; " << ::testing::PrintToString(bytes);
    }
  }
}

// The edges a window can meet: lines that end exactly at its end, a file
// of one line, a last line without its LF, CR LF split by a block, lines
// longer than a worker holds, a file of line feeds alone.
TEST_F(WindowedScanTest, WindowEdgesGiveTheBulletinOfTheRunInTurn) {
  WindowSizes in_turn;
  in_turn.smallest_file = UINT64_MAX;
  const std::string long_line = "S07 " + std::string(500, 'w') + " S07 after a long line\n";
  const std::vector<std::string> files = {
      "S07 a\nS07 b\nB07 c\nS07 d\n",
      "S07 only line",
      "S07 one\r\nB07 two\r\nS07 three\r\nz\r\nS07 after\r\n",
      "\n\n\n\n\n\n\n\n\n\n\n\nS07 late\n\n\n",
      long_line + long_line + "B07 born\n" + long_line,
      "S07 a\nB07 b\x1aS07 after the end\n",
      "B07 b\nS07 cut by the end\x1aS07 no\n",
      "S07 a\nS07\x1a",
      "S07 x\rS07 y\r\nB07 z\r\rS07 w\n",
  };
  for (std::size_t file = 0; file < files.size(); ++file) {
    dir_.Write("yest.jun", files[file]);
    const std::string expected = Bulletin(in_turn, 7, false);
    for (std::uint32_t seed = 0; seed < 256; seed += 3) {
      const WindowSizes windows = SmallWindows(seed);
      ASSERT_EQ(Bulletin(windows, 7, false), expected) << "file " << file << ", sizes of seed " << seed;
    }
  }
}

}  // namespace
}  // namespace yestral::run
