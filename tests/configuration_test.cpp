// Reading the configuration file's prefix and bulletin name, with their limits.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "config/config.h"
#include "test_support.h"

namespace yestral::config {
namespace {

// One input with the two values expected from it. The name becomes part of the generated test's
// name, so it must be unique among the cases and hold only characters that GoogleTest accepts
// there.
struct ConfigurationCase {
  const char* name;
  std::string bytes;
  std::string path;
  std::string outfile;
};

// GoogleTest finds this overload by argument-dependent lookup and shows a case by its name, where
// it would otherwise dump the struct's bytes.
void PrintTo(const ConfigurationCase& c, std::ostream* out) { *out << c.name; }

// The second parameter is the stream's buffer capacity. The expected values don't depend on it, so
// a difference between capacities points at the refilling of the buffer.
class ReadConfigurationTest : public ::testing::TestWithParam<std::tuple<ConfigurationCase, std::size_t>> {};

TEST_P(ReadConfigurationTest, TakesBothValuesVerbatimWithinTheirLimits) {
  const auto& [c, capacity] = GetParam();
  daydata::DosTextStream input(capacity);
  input.OpenBytes(c.bytes);
  const Configuration configuration = ReadConfiguration(input);
  EXPECT_EQ(configuration.path, c.path);
  EXPECT_EQ(configuration.outfile, c.outfile);
}

// The path takes at most 23 characters and the name at most 31, and a read that reaches its limit
// leaves the rest for the next one. Of 30 characters, 23 become the path and 7 the name, so "out"
// is never reached. With exactly 23, the line feed is still unread, so the name's read meets it at
// once and stays empty.
const ConfigurationCase kCases[] = {
    {"TwoLines", "C:\\DATA\\\nC:\\TODAY.TXT\n", "C:\\DATA\\", "C:\\TODAY.TXT"},
    {"LaterLinesNeverRead", "data/\nout.txt\nthird line\n", "data/", "out.txt"},
    {"SpacesKept", " data/ \n out.txt \n", " data/ ", " out.txt "},
    {"CarriageReturnsDropped", "data/\r\nout.txt\r\n", "data/", "out.txt"},
    {"LongFirstLineSpillsIntoSecondValue", std::string(30, 'p') + "\nout\n", std::string(23, 'p'),
     std::string(7, 'p')},
    {"FirstLineOfExactlyTheLimitLeavesOutfileEmpty", std::string(23, 'p') + "\nout\n", std::string(23, 'p'), ""},
    {"SecondValueCutAtItsLimit", "d/\n" + std::string(40, 'o') + "\n", "d/", std::string(31, 'o')},
    {"EmptyFile", "", "", ""},
    {"OneLineOnly", "data/", "data/", ""},
    {"EmptyFirstLine", "\nout.txt\n", "", "out.txt"},
    {"CtrlZEndsTheFile", "data/\x1a\nout.txt\n", "data/", ""},
};

// Each case runs with the default buffer and with buffers of 1 and 4 bytes, which put refills
// inside values and next to line ends.
INSTANTIATE_TEST_SUITE_P(Cases, ReadConfigurationTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(daydata::DosTextStream::kDefaultCapacity, 1, 4)),
                         [](const auto& test_info) {
                           // The capacity in the suffix keeps the names of one case apart, as in
                           // TwoLines_buffer1 and TwoLines_buffer4.
                           return std::string(std::get<0>(test_info.param).name) + "_buffer" +
                                  std::to_string(std::get<1>(test_info.param));
                         });

// Where each read began and why it stopped: what the configuration check
// reports from, through any buffer size.
TEST(ReadConfigurationTest, TellsWhereEachReadBeganAndWhyItStopped) {
  using enum ReadStop;
  // Exactly as long as the path's limit, so its read stops with kLimit even where a line feed or
  // the end of the file comes next.
  const std::string prefix23(23, 'p');
  const struct {
    const char* what;
    std::string bytes;
    ReadStop path_stop;
    ValueRead outfile;  // begin, line, column, stop, rest_of_line
    // The length of the line from where the read began, past any limit. For 60 characters the path
    // has 60; the name begins at 23 and has 37, of which it takes 31.
    std::size_t path_rest;
    std::optional<std::string> third_line;
    // Stays 0 unless the third line has the exact look-ahead form.
    int ahead;
  } cases[] = {
      {"two lines", "d/\r\nout\r\n", kLineFeed, {3, 2, 1, kLineFeed, 3}, 2, "", 0},
      {"no line feed after the prefix", "d/", kEnd, {2, 1, 3, kEnd, 0}, 2, std::nullopt, 0},
      {"a prefix that fills its limit", prefix23 + "\nout\n", kLimit, {23, 1, 24, kLineFeed, 0}, 23, "", 0},
      {"a prefix at its limit, then the end", prefix23, kLimit, {23, 1, 24, kEnd, 0}, 23, std::nullopt, 0},
      {"a long first line", prefix23 + "1234567\nout\nahead 3\n", kLimit, {23, 1, 24, kLineFeed, 7}, 30, "ahead 3", 3},
      {"a name cut at its limit", "\n" + std::string(40, 'n') + "\nahead 31", kLineFeed, {1, 2, 1, kLimit, 40}, 0,
       "ahead 31", 31},
      {"one line cut twice", std::string(60, 'x') + "\nline 2\nahead 7\n", kLimit, {23, 1, 24, kLimit, 37}, 60,
       "ahead 7", 7},
      {"a name cut at its limit, the file's last line", "\n" + std::string(44, 'n'), kLineFeed,
       {1, 2, 1, kLimit, 44}, 0, std::nullopt, 0},
      {"another third line", "\nout\nahead of time\n", kLineFeed, {1, 2, 1, kLineFeed, 3}, 0, "ahead of time", 0},
  };
  for (const auto& c : cases) {
    // Positions and stops must be the same when a refill falls in the middle of a line, which the
    // capacities 1 and 5 force.
    for (const std::size_t capacity : {daydata::DosTextStream::kDefaultCapacity, std::size_t{1}, std::size_t{5}}) {
      daydata::DosTextStream input(capacity);
      input.OpenBytes(c.bytes);
      const Configuration read = ReadConfiguration(input);
      const std::string where = std::string(c.what) + ", buffer " + std::to_string(capacity);
      EXPECT_EQ(read.path_read.stop, c.path_stop) << where;
      EXPECT_EQ(read.path_read.rest_of_line, c.path_rest) << where;
      EXPECT_EQ(read.outfile_read.begin, c.outfile.begin) << where;
      EXPECT_EQ(read.outfile_read.line, c.outfile.line) << where;
      EXPECT_EQ(read.outfile_read.column, c.outfile.column) << where;
      EXPECT_EQ(read.outfile_read.stop, c.outfile.stop) << where;
      EXPECT_EQ(read.outfile_read.rest_of_line, c.outfile.rest_of_line) << where;
      EXPECT_EQ(read.third_line, c.third_line) << where;
      EXPECT_EQ(read.ahead, c.ahead) << where;
    }
  }
}

TEST(AheadDaysTest, TakesOnlyTheOneForm) {
  EXPECT_EQ(AheadDays("ahead 1"), 1);
  EXPECT_EQ(AheadDays("ahead 31"), 31);
  // Each of these breaks the form in one way or another: a number outside 1 to 31, a leading zero,
  // a second or trailing space, a tab, a capital letter, or no number at all.
  for (const std::string_view other : {"ahead 0", "ahead 32", "ahead 07", "ahead  7", "ahead 7 ", "Ahead 7", "ahead",
                                       "ahead of time", "ahead\t7", "ahead -1", ""}) {
    EXPECT_EQ(AheadDays(other), std::nullopt) << '"' << other << '"';
  }
}

// The writer is the reader's inverse: what it writes reads back as it was
// given, and it refuses what would not.
TEST(ConfigurationTextTest, ReadsBackAsWritten) {
  // The loop ends at kPrefixMost because a prefix of kPrefixLimit characters is refused below: its
  // read would stop before the line feed, and the name would read back empty. A name may fill its
  // own limit, since the third line is found by its line and not by where the name's read stopped.
  for (std::size_t prefix_length = 0; prefix_length <= kPrefixMost; ++prefix_length) {
    for (const std::size_t name_length : {std::size_t{1}, std::size_t{9}, kBulletinNameLimit}) {
      for (const int ahead : {0, 1, 7, kAheadMost}) {
        const std::string prefix(prefix_length, 'p');
        const std::string name(name_length, 'n');
        const std::optional<std::string> text = ConfigurationText(prefix, name, ahead);
        ASSERT_TRUE(text.has_value());
        daydata::DosTextStream input(1);
        input.OpenBytes(*text);
        const Configuration read = ReadConfiguration(input);
        EXPECT_EQ(read.path, prefix);
        EXPECT_EQ(read.outfile, name);
        EXPECT_EQ(read.ahead, ahead);
      }
    }
  }
  // A look-ahead of 0 writes no third line, and a missing third line reads back as 0.
  EXPECT_EQ(ConfigurationText("d/", "out", 0), "d/\nout\n");
  EXPECT_EQ(ConfigurationText("d/", "out", 7), "d/\nout\nahead 7\n");
  EXPECT_EQ(ConfigurationText(std::string(kPrefixLimit, 'p'), "out"), std::nullopt);
  EXPECT_EQ(ConfigurationText("d/", std::string(kBulletinNameLimit + 1, 'n')), std::nullopt);
  // The reader drops a carriage return and takes Ctrl-Z as the end of the file, so neither value
  // could come back as given.
  EXPECT_EQ(ConfigurationText("d\r/", "out"), std::nullopt);
  EXPECT_EQ(ConfigurationText("d/", "o\x1aut"), std::nullopt);
  EXPECT_EQ(ConfigurationText("d/", "out", kAheadMost + 1), std::nullopt);
}

// One line changed, every other byte kept: the line's own line end, the
// file's for a line added, the lines after it, a last line without a line feed.
TEST(WithLineTest, ChangesOneLineAndKeepsEveryOtherByte) {
  using enum ConfigurationLine;
  const struct {
    std::string bytes;
    ConfigurationLine line;
    // The line's whole text without its line end; for kAhead that is "ahead 7" and not the bare
    // number. An empty value removes the look-ahead line.
    std::string value;
    std::optional<std::string> changed;
  } cases[] = {
      {"mine/\nbull.txt\n", kAhead, "ahead 7", "mine/\nbull.txt\nahead 7\n"},
      {"mine/\r\nbull.txt\r\n", kAhead, "ahead 7", "mine/\r\nbull.txt\r\nahead 7\r\n"},
      {"mine/\nbull.txt", kAhead, "ahead 7", "mine/\nbull.txt\nahead 7\n"},
      // A line added ends as daydata's rule ends the records added to a file.
      {"mine/\r\nbull.txt", kAhead, "ahead 7", "mine/\r\nbull.txt\r\nahead 7\r\n"},
      {"mine/\r\nbull.txt\r\nahead 3\r\nmy notes\r\n", kAhead, "ahead 12", "mine/\r\nbull.txt\r\nahead 12\r\nmy notes\r\n"},
      {"mine/\nbull.txt\nahead 3", kAhead, "ahead 7", "mine/\nbull.txt\nahead 7"},
      // The look-ahead line removed: gone at the end, left empty before others.
      {"mine/\nbull.txt\nahead 3\n", kAhead, "", "mine/\nbull.txt\n"},
      {"mine/\nbull.txt\nahead 3", kAhead, "", "mine/\nbull.txt\n"},
      {"mine/\nbull.txt\nahead 3\nmy notes\n", kAhead, "", "mine/\nbull.txt\n\nmy notes\n"},
      {"mine/\nbull.txt\n", kAhead, "", "mine/\nbull.txt\n"},
      {"mine/\r\nbull.txt\r\nahead 3\r\n", kPrefix, "/home/ann/d/", "/home/ann/d/\r\nbull.txt\r\nahead 3\r\n"},
      {"mine/\nbull.txt\nahead 3\n", kBulletin, "b.txt", "mine/\nb.txt\nahead 3\n"},
      {"mine/\n", kBulletin, "b.txt", "mine/\nb.txt\n"},
      // What would not read back as meant is refused.
      {"mine/\nbull.txt\n", kPrefix, std::string(kPrefixLimit, 'p'), std::nullopt},
      {"mine/\nbull.txt\n", kBulletin, std::string(kBulletinNameLimit + 1, 'b'), std::nullopt},
      {"mine/\nbull.txt\n", kBulletin, "b\r.txt", std::nullopt},
      {"mine/\nbull.txt\n", kAhead, "ahead 32", std::nullopt},
      {"mine/\nbull.txt\n\x1a", kAhead, "ahead 7", "mine/\nbull.txt\nahead 7"},
      {"mine/\x1a\nbull.txt\n", kAhead, "ahead 7", std::nullopt},
      {std::string(30, 'p') + "\nbull.txt\n", kBulletin, "b.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithLine(c.bytes, c.line, c.value), c.changed) << ::testing::PrintToString(c.bytes) << " " << c.value;
  }
  // AheadLine makes the values that WithLine takes for kAhead; for 0 it gives the empty one, which
  // removes the line.
  EXPECT_EQ(AheadLine(7), "ahead 7");
  EXPECT_EQ(AheadLine(0), "");
}

#if YESTRAL_FAULT_SEAM  // faults can be injected in the test builds only
TEST(FindConfigurationTest, ReadErrorCountsAsAFileThatCannotBeOpened) {
  const testing::TempDir dir;
  dir.Write("yestral.cfg", "data/\nout.txt\n");
  // The search is for a relative name, so it depends on the current directory. This guard is
  // declared after the directory and is therefore destroyed before it.
  const testing::ScopedCurrentDirectory cd(dir.path());
  const testing::ScopedEnvironment path("PATH", "");
  daydata::DosTextStream input;
  platform::InjectFault(platform::Fault::kRead);
  const ConfigurationSearch failed = FindConfiguration(input);
  // The fault isn't tied to the stream, so it must be cleared before the second search, which has
  // to succeed.
  platform::ClearFaults();
  // The place is told even though the reading failed, so a caller can name the file it could not
  // read.
  EXPECT_EQ(failed.place, "yestral.cfg");
  EXPECT_FALSE(failed.configuration.has_value());
  EXPECT_FALSE(input.IsOpen());
  // The same stream is used again, which shows that the failed read left it closed and fit for
  // another search.
  const ConfigurationSearch read = FindConfiguration(input);
  ASSERT_TRUE(read.configuration.has_value());
  EXPECT_EQ(read.configuration->outfile, "out.txt");
}
#endif  // YESTRAL_FAULT_SEAM

}  // namespace
}  // namespace yestral::config

// --- What may be the bulletin ------------------------------------------------------

namespace yestral::config {
namespace {

TEST(BulletinRuleTest, EachNameGetsItsReason) {
  const testing::TempDir dir;
  dir.Write("data/yest.jun", "z\n");
  dir.Write("read-only.txt", "");
  dir.Write("old.txt", "an earlier bulletin");
  std::filesystem::permissions(dir.path() / "read-only.txt", std::filesystem::perms(0444));
  std::filesystem::create_directory(dir.path() / "out");
  std::filesystem::create_symlink("out", dir.path() / "outlink");
  // The target doesn't exist, so the rule has to follow the link by name and cannot compare
  // existing files.
  std::filesystem::create_symlink("data/yest.feb", dir.path() / "dangling.txt");
  // A link's relative target counts from the link's own directory, so this one leads to
  // data/elsewhere.txt, the name refused below.
  std::filesystem::create_symlink("elsewhere.txt", dir.path() / "data/yest.mar");  // a dangling day file
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const testing::ScopedCurrentDirectory cd(dir.path());
  using enum BulletinRefusal;
  // The names count from the current directory. The order of the checks shows too: etc does not
  // exist, yet etc/yestral.cfg is refused as an input and not for its missing directory. /dev/null
  // is accepted although it is no regular file, while the fifo is not.
  const struct {
    const char* outfile;
    std::optional<BulletinRefusal> refusal;
  } cases[] = {
      {"today.txt", std::nullopt},
      {"old.txt", std::nullopt},
      {"out/today.txt", std::nullopt},
      {"outlink/today.txt", std::nullopt},
      {"/dev/null", std::nullopt},
      {"", kNoName},
      {"data/yest.jun", kNamesAnInput},
      {"data/YEST.NOV", kNamesAnInput},     // not there yet, another letter case
      {"out/../data/wit.wit", kNamesAnInput},
      {"dangling.txt", kNamesAnInput},      // creating it would create data/yest.feb
      {"data/elsewhere.txt", kNamesAnInput},  // where the dangling day file leads
      {"etc/yestral.cfg", kNamesAnInput},   // the configuration, though named from here
      {"out/YESTRAL.CFG", kNamesAConfiguration},
      {"missing/today.txt", kNoDirectory},
      {"out", kDirectory},
      {"read-only.txt", kReadOnly},
      {"fifo", kNoFile},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefuseBulletin(c.outfile, "data/", "etc/yestral.cfg"), c.refusal) << '"' << c.outfile << '"';
  }
}

// A directory the user may not write to takes no new bulletin. Root may
// write anywhere, so as root the rule is asked by an unused user id.
TEST(BulletinRuleTest, DirectoryThatTakesNoNewFile) {
  const testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "locked");
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms(0555));
  // The other user must be able to pass through the temporary directory; otherwise the locked one
  // could not even be reached, and the answer would not be about its own permissions.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const std::string bulletin = (dir.path() / "locked/today.txt").string();
  if (::geteuid() != 0) {
    EXPECT_EQ(RefuseBulletin(bulletin, "", std::nullopt), BulletinRefusal::kDirectoryNotWritable);
    return;
  }
  // Giving up all three user ids cannot be undone, so only a child process does it and the test
  // itself stays root.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status alone. It leaves by _exit, which runs no
  // destructors, so the temporary directory remains the parent's to clean up.
  if (child == 0) {
    constexpr uid_t kUnusedId = 64919;
    // The groups go first and the user id last, because without root's rights the group calls
    // would fail. Supplementary groups left in place could still grant access.
    const bool as_user = ::setgroups(0, nullptr) == 0 && ::setresgid(kUnusedId, kUnusedId, kUnusedId) == 0 &&
                         ::setresuid(kUnusedId, kUnusedId, kUnusedId) == 0;
    ::_exit(!as_user ? 2 : RefuseBulletin(bulletin, "", std::nullopt) == BulletinRefusal::kDirectoryNotWritable ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status means something only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused; 2: could not become another user";
}

}  // namespace
}  // namespace yestral::config
