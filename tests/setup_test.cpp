// yestral-setup as its users run it, in a home directory of its own: what it
// writes for homes of any length, the limits of the configuration file, its
// refusal to overwrite, taking back a failed setup, and the login block.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <stdlib.h>  // mkdtemp
#include <unistd.h>  // geteuid

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.h"
#include "setup/setup.h"
#include "test_support.h"

namespace yestral {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::Snapshot;

const std::vector<std::string> kDataFiles = {"yest.jan", "yest.feb", "yest.mar", "yest.apr", "yest.may",
                                             "yest.jun", "yest.jul", "yest.aug", "yest.sep", "yest.oct",
                                             "yest.nov", "yest.dec", "wit.wit"};

// A directory of 13 bytes (so that its yestral/ has exactly the 22 bytes a
// prefix may hold), in /tmp whatever TMPDIR says; a home directory is this
// or one below it, made up to a length.
class ShortDirectory {
 public:
  ShortDirectory() {
    std::string pattern = "/tmp/ysXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
  }
  ~ShortDirectory() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  ShortDirectory(const ShortDirectory&) = delete;
  ShortDirectory& operator=(const ShortDirectory&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }
  // A home directory of exactly `bytes` bytes below this one.
  [[nodiscard]] std::string HomeOf(std::size_t bytes) const {
    if (bytes == path_.size()) return path_;
    std::string home = path_ + "/" + std::string(bytes - path_.size() - 1, 'h');
    fs::create_directory(home);
    return home;
  }

 private:
  std::string path_;
};

testing::ProcessOutcome RunSetup(const std::string& home, const std::vector<std::string>& arguments,
                                 const std::string& search_path = "/usr/bin:/bin") {
  std::vector<std::string> words = {YESTRAL_SETUP_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return testing::RunProcess(fs::exists(home) ? fs::path(home) : fs::path("/"), words,
                             {"HOME=" + home, "PATH=" + search_path, "YESTRAL_EXAMPLES_DIR=" YESTRAL_EXAMPLES});
}

// yestral run in `directory` with a PATH of the system's directories only,
// as in a new login's shell before ~/.local/bin is on it.
testing::ProcessOutcome RunYestral(const std::string& directory, const std::string& search_path = "/usr/bin:/bin") {
  return testing::RunProcess(directory, {YESTRAL_PROGRAM}, {"PATH=" + search_path, "TZ=UTC"});
}

const std::string kEventsHeading = "\r\n\r\n\x1b[1;35;40m Events on this day...";

std::string Advice(const std::string& bulletin) {
  return "\nWrite today's bulletin and show it:\n"
         "    cd && yestral && cat " + bulletin + "; printf '\\033[0m\\n'\n"
         "(the bulletin leaves its last colour set; the printf resets the terminal's colours)\n"
         "Run yestral once a day, in either of two ways:\n"
         "  - the systemd timer, at midnight and at every login:\n"
         "        systemctl --user enable --now yestral.timer\n"
         "  - a block in ~/.profile that writes and shows the bulletin at every login:\n"
         "        yestral-setup --login\n";
}

// The last lines: what makes yestral work in any directory.
const std::string kOnPathNote = "\nyestral works in any directory: it finds ~/.local/bin/yestral.cfg along PATH\n";
const std::string kPathNote =
    "\nyestral works in any directory once ~/.local/bin is on PATH; in this shell, now:\n"
    "    PATH=\"$HOME/.local/bin:$PATH\"\n"
    "and that line in ~/.profile does it at every login. Until then, start it in the home directory\n";
const std::string kProfileNote =
    "\nyestral works in any directory once ~/.local/bin is on PATH, as ~/.profile puts it at every login; in this"
    " shell, now:\n"
    "    . ~/.profile\n"
    "Until then, start it in the home directory\n";
const std::string kHomeOnlyNote =
    "\nyestral reads its configuration from the home directory: start it there, as the timer and the login block do\n";

std::string HomeConfigurationLine(const std::string& home, const std::string& prefix, const std::string& bulletin) {
  return "Wrote " + home + "/yestral.cfg (names relative to the home directory): data in " + prefix + ", bulletin " +
         bulletin + "\n";
}

TEST(SetupTest, WritesTheSamplesAndConfigurationsThatYestralRunsWith) {
  const ShortDirectory directory;
  const std::string& h = directory.path();
  const testing::ProcessOutcome outcome = RunSetup(h, {"--examples"}, h + "/.local/bin/:/usr/bin");
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(outcome.output, "Wrote 13 data files (the samples) to " + h + "/yestral/\n" +
                                HomeConfigurationLine(h, "yestral/", "today.txt") + "Wrote " + h +
                                "/.local/bin/yestral.cfg: data in " + h + "/yestral/, bulletin " + h +
                                "/today.txt\n" + Advice("today.txt") + kOnPathNote);
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), "yestral/\ntoday.txt\n");
  EXPECT_EQ(ReadWholeFile(h + "/.local/bin/yestral.cfg"), h + "/yestral/\n" + h + "/today.txt\n");
  for (const std::string& name : kDataFiles) {
    EXPECT_EQ(ReadWholeFile(h + "/yestral/" + name), ReadWholeFile(fs::path(YESTRAL_EXAMPLES) / name)) << name;
  }
  // In the home directory with the login's PATH, and from anywhere along
  // ~/.local/bin: the same bulletin.
  testing::ProcessOutcome run = RunYestral(h);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 0);
  const std::string bulletin = ReadWholeFile(h + "/today.txt");
  EXPECT_TRUE(bulletin.starts_with(kEventsHeading));
  fs::remove(h + "/today.txt");
  run = RunYestral("/", h + "/.local/bin");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadWholeFile(h + "/today.txt"), bulletin);
}

// However long the home directory, its configuration holds names relative to
// it; the absolute ones go to ~/.local/bin only where they fit.
TEST(SetupTest, AHomeOfAnyLengthGetsNamesThatFit) {
  struct Case {
    std::size_t home_bytes;
    bool along_search_path;  // whether ~/.local/bin/yestral.cfg is written
  };
  for (const Case& c : {Case{13, true}, Case{15, false}, Case{22, false}, Case{48, false}, Case{200, false}}) {
    const ShortDirectory directory;
    const std::string h = directory.HomeOf(c.home_bytes);
    const testing::ProcessOutcome outcome = RunSetup(h, {"--examples"});
    EXPECT_EQ(outcome.status, 0) << c.home_bytes << outcome.errors;
    EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), "yestral/\ntoday.txt\n");
    EXPECT_EQ(fs::exists(h + "/.local"), c.along_search_path) << c.home_bytes;
    EXPECT_EQ(outcome.output.find(kHomeOnlyNote) != std::string::npos, !c.along_search_path) << outcome.output;
    const testing::ProcessOutcome run = RunYestral(h);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(ReadWholeFile(h + "/today.txt").starts_with(kEventsHeading)) << c.home_bytes;
  }
}

TEST(SetupTest, WithoutSamplesEachFileHoldsOnlyTheEndWord) {
  const ShortDirectory directory;
  const std::string h = directory.HomeOf(30);
  fs::create_directory(h + "/data");
  const testing::ProcessOutcome outcome = RunSetup(h, {"data", "--bulletin", "data/b.txt"});
  EXPECT_EQ(outcome.output, "Wrote 13 data files (empty, ready for yestral-import) to " + h + "/data/\n" +
                                HomeConfigurationLine(h, "data/", "data/b.txt") + Advice("data/b.txt") +
                                kHomeOnlyNote);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), "data/\ndata/b.txt\n");
  for (const std::string& name : kDataFiles) EXPECT_EQ(ReadWholeFile(h + "/data/" + name), "z\n") << name;
}

// --ahead N writes the look-ahead line into both configurations; 0 leaves
// it out, and a count out of range writes nothing.
TEST(SetupTest, AheadWritesTheLookAheadLine) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::optional<std::string> configuration;
  } cases[] = {
      {{"--ahead", "7"}, 0, "yestral/\ntoday.txt\nahead 7\n"},
      {{"--ahead", "31"}, 0, "yestral/\ntoday.txt\nahead 31\n"},
      {{"--ahead", "0"}, 0, "yestral/\ntoday.txt\n"},
      {{"--ahead", "32"}, 2, std::nullopt},
      {{"--ahead", "seven"}, 2, std::nullopt},
  };
  for (const auto& c : cases) {
    const ShortDirectory directory;
    const std::string& h = directory.path();
    const testing::ProcessOutcome outcome = RunSetup(h, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments.back() << outcome.errors;
    if (!c.configuration) {
      EXPECT_FALSE(fs::exists(h + "/yestral.cfg")) << c.arguments.back();
      // The usage line of every tool for a value it does not take.
      EXPECT_EQ(outcome.errors, "yestral-setup: --ahead takes a number of days from 0 to 31, not \"" +
                                    c.arguments.back() + "\"\n(yestral-setup --help lists the options)\n");
      continue;
    }
    EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), *c.configuration) << c.arguments.back();
    const std::string third_line = c.configuration->substr(std::string("yestral/\ntoday.txt\n").size());
    EXPECT_EQ(ReadWholeFile(h + "/.local/bin/yestral.cfg"), h + "/yestral/\n" + h + "/today.txt\n" + third_line);
  }
}

// On an existing setup with its own data directory and bulletin, DIR,
// --bulletin and --ahead each change only their line, in both
// configurations, and say so; the data files stay as they are, and a new
// data directory gets only the files it lacks.
TEST(SetupTest, OnAnExistingSetupEachOptionChangesOnlyTheLineItNames) {
  const ShortDirectory directory;
  const std::string& h = directory.path();
  fs::create_directory(h + "/mine");
  ASSERT_EQ(RunSetup(h, {"mine", "--bulletin", "bull.txt"}).status, 0);
  { std::ofstream(h + "/mine/yest.jun") << "B29 Mine (1990)\nz\n"; }
  fs::create_directory(h + "/d2");
  { std::ofstream(h + "/d2/yest.jan") << "S01 kept\nz\n"; }
  const auto mine = Snapshot(h + "/mine");
  const std::string home = h + "/yestral.cfg";
  const std::string copy = h + "/.local/bin/yestral.cfg";
  const auto changed = [&](const std::string& what, const std::string& in_home, const std::string& in_copy) {
    return "Changed " + home + ": " + what + in_home + "; the rest is as it was\n" + "Changed " + copy + ": " + what +
           in_copy + "; the rest is as it was\n";
  };
  const struct {
    std::vector<std::string> arguments;
    std::string output;
    std::string home_configuration;
    std::string copy_configuration;
  } steps[] = {
      {{"--ahead", "7"}, changed("line 3 to \"ahead 7\"", "", ""), "mine/\nbull.txt\nahead 7\n",
       h + "/mine/\n" + h + "/bull.txt\nahead 7\n"},
      {{"--ahead", "7"},
       "Left " + home + " as it was: it says that already\nLeft " + copy + " as it was: it says that already\n",
       "mine/\nbull.txt\nahead 7\n", h + "/mine/\n" + h + "/bull.txt\nahead 7\n"},
      {{"--bulletin", "b2.txt"}, changed("line 2 to \"", "b2.txt\"", h + "/b2.txt\""), "mine/\nb2.txt\nahead 7\n",
       h + "/mine/\n" + h + "/b2.txt\nahead 7\n"},
      {{"--ahead", "0"}, changed("line 3 (\"ahead 7\") removed", "", ""), "mine/\nb2.txt\n",
       h + "/mine/\n" + h + "/b2.txt\n"},
      {{"d2"},
       "Wrote 12 data files (empty, ready for yestral-import) to " + h + "/d2/\nKept 1 data file already there in " +
           h + "/d2/\n" + changed("line 1 to \"", "d2/\"", h + "/d2/\""),
       "d2/\nb2.txt\n", h + "/d2/\n" + h + "/b2.txt\n"},
  };
  for (const auto& step : steps) {
    const testing::ProcessOutcome outcome = RunSetup(h, step.arguments);
    EXPECT_EQ(outcome.errors, "") << step.arguments.front();
    EXPECT_EQ(outcome.output, step.output) << step.arguments.front();
    EXPECT_EQ(outcome.status, 0) << step.arguments.front();
    EXPECT_EQ(ReadWholeFile(home), step.home_configuration) << step.arguments.front();
    EXPECT_EQ(ReadWholeFile(copy), step.copy_configuration) << step.arguments.front();
    EXPECT_EQ(Snapshot(h + "/mine"), mine) << step.arguments.front();
  }
  EXPECT_EQ(ReadWholeFile(h + "/d2/yest.jan"), "S01 kept\nz\n");

  // Runs from any directory read the copy: it has the change too.
  ASSERT_EQ(RunSetup(h, {"--ahead", "7"}).status, 0);
  ASSERT_EQ(RunYestral("/", h + "/.local/bin").status, 0);
  EXPECT_NE(ReadWholeFile(h + "/b2.txt").find("Coming up"), std::string::npos);

  // --examples fills only a new data directory; nothing else is named.
  const auto before = Snapshot(h);
  testing::ProcessOutcome outcome = RunSetup(h, {"--examples", "--ahead", "3"});
  EXPECT_EQ(outcome.errors, "yestral-setup: --examples fills only a new data directory, named as DIR; the data files"
                            " in " + h + "/d2/ stay as they are\nNothing was written.\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(Snapshot(h), before);
  // A name too long for the copy, which holds absolute names, is refused.
  outcome = RunSetup(h, {"--bulletin", "a-bulletin-name.txt"});
  EXPECT_EQ(outcome.errors, "yestral-setup: the bulletin " + h + "/a-bulletin-name.txt has 33 bytes, more than line 2"
                            " of " + copy + " may hold (31); name a shorter one\nNothing was written.\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(Snapshot(h), before);
}

// A changed bulletin is not the one the login block shows: setup says so.
// A configuration of another user's, planted in the home or reached through
// a link of another user's, is one the tools pass over: setup changes no line
// of it, which would make it the user's with the other's data prefix kept.
TEST(SetupTest, AConfigurationOfAnotherUsersIsNotChanged) {
  const ShortDirectory directory;
  const std::string h = directory.HomeOf(20);
  ASSERT_EQ(RunSetup(h, {}).status, 0);
  fs::remove(h + "/yestral.cfg");
  { std::ofstream(h + "/planted.cfg") << "elsewhere/\nvictim.txt\n"; }
  for (const bool through_a_link : {false, true}) {
    SCOPED_TRACE(through_a_link);
    std::error_code ignored;
    fs::remove(h + "/yestral.cfg", ignored);
    if (through_a_link) {
      fs::create_symlink("planted.cfg", h + "/yestral.cfg");
    } else {
      fs::copy_file(h + "/planted.cfg", h + "/yestral.cfg");
    }
    if (::lchown((h + "/yestral.cfg").c_str(), 4242, 4242) != 0) {
      GTEST_SKIP() << "cannot give a file to another user here (needs root)";
    }
    const testing::ProcessOutcome outcome = RunSetup(h, {"--ahead", "5"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "yestral-setup: will not change the configuration " + h + "/yestral.cfg: " +
                                  (through_a_link ? "it is a symbolic link that belongs" : "it belongs") +
                                  " to user 4242, neither to you nor to root, so yestral's tools pass it over;"
                                  " remove it first\nNothing was written.\n");
    EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), "elsewhere/\nvictim.txt\n");
  }
}

TEST(SetupTest, ABulletinChangedUnderALoginBlockIsNoted) {
  const ShortDirectory directory;
  const std::string h = directory.HomeOf(30);
  ASSERT_EQ(RunSetup(h, {}).status, 0);
  ASSERT_EQ(RunSetup(h, {"--login"}).status, 0);
  const testing::ProcessOutcome outcome = RunSetup(h, {"--bulletin", "new.txt"});
  EXPECT_EQ(outcome.output, "Changed " + h + "/yestral.cfg: line 2 to \"new.txt\"; the rest is as it was\n"
                            "Note: the login block in ~/.profile shows the bulletin it named; yestral-setup"
                            " --undo-login, then --login, makes it show new.txt\n");
  EXPECT_EQ(outcome.status, 0);
}

// Setup's last lines say what makes yestral work in any directory, in this
// shell: the command they give does it.
TEST(SetupTest, TheLastLinesMakeYestralWorkInAnyDirectory) {
  const std::string programs = fs::path(YESTRAL_PROGRAM).parent_path().string();
  const struct {
    std::optional<std::string> profile;  // the login script there before
    std::string last_lines;
  } cases[] = {
      {std::nullopt, kPathNote},
      {"if [ -d \"$HOME/.local/bin\" ] ; then\n    PATH=\"$HOME/.local/bin:$PATH\"\nfi\n", kProfileNote},
  };
  for (const auto& c : cases) {
    const ShortDirectory directory;
    const std::string& h = directory.path();
    if (c.profile) std::ofstream(h + "/.profile") << *c.profile;
    const testing::ProcessOutcome outcome = RunSetup(h, {"--examples"});
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    ASSERT_TRUE(outcome.output.ends_with(c.last_lines)) << outcome.output;
    // The command as the lines give it, in a shell started in the home
    // directory, then yestral in another.
    const std::size_t command = c.last_lines.find("\n    ") + 5;
    const std::string line = c.last_lines.substr(command, c.last_lines.find('\n', command) - command);
    const testing::ProcessOutcome run =
        testing::RunProcess(h, {"/bin/sh", "-c", line + " && cd / && yestral"},
                            {"HOME=" + h, "PATH=" + programs + ":/usr/bin:/bin", "TZ=UTC"});
    EXPECT_EQ(run.status, 0) << line << run.output;
    EXPECT_TRUE(ReadWholeFile(h + "/today.txt").starts_with(kEventsHeading)) << line;
  }
}

// A relative DIR is taken from the current directory; one that lands
// outside the home directory is warned of, before everything else.
TEST(SetupTest, ADataDirectoryOutsideTheHomeIsWarnedOf) {
  const ShortDirectory directory;
  const std::string h = directory.HomeOf(20);
  const testing::ProcessOutcome outcome =
      testing::RunProcess(directory.path(), {YESTRAL_SETUP_PROGRAM, "shared", "--bulletin", "b.txt"},
                          {"HOME=" + h, "PATH=/usr/bin:/bin"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(outcome.output.starts_with("Warning: the data directory " + directory.path() +
                                         "/shared/ is outside the home directory " + h +
                                         " (a relative DIR is taken from the current directory)\nWrote 13 data"
                                         " files"))
      << outcome.output;
  EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), directory.path() + "/shared/\n" + directory.path() + "/b.txt\n");
  // The help says so, in its words however they are wrapped.
  std::string help;
  std::istringstream words(RunSetup(h, {"--help"}).output);
  for (std::string word; words >> word;) help += word + " ";
  for (const std::string said : {"a relative DIR is taken from the current directory",
                                 "a relative FILE is taken from the current directory"}) {
    EXPECT_NE(help.find(said), std::string::npos) << said;
  }
  // Below the home directory: no warning.
  EXPECT_EQ(RunSetup(h, {"--force", "d"}).output.find("Warning"), std::string::npos);
}

// A home reached through a symbolic link: the current directory, as the
// system names it, is the link's target, and a relative DIR in it still lies
// below the home, written relative to it and without a warning.
TEST(SetupTest, ARelativeDirInAHomeReachedThroughALinkIsBelowTheHome) {
  const ShortDirectory directory;
  const std::string real = directory.path() + "/r";
  const std::string h = directory.path() + "/h";
  fs::create_directories(real + "/sub");
  fs::create_directory_symlink("r", h);
  for (const auto& [started_in, dir, prefix] :
       {std::tuple<std::string, std::string, std::string>{real, "mine", "mine/"}, {real + "/sub", "d", "sub/d/"}}) {
    SCOPED_TRACE(started_in);
    const testing::ProcessOutcome outcome = testing::RunProcess(
        started_in, {YESTRAL_SETUP_PROGRAM, "--force", dir, "--bulletin", "b.txt"}, {"HOME=" + h, "PATH=/usr/bin:/bin"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.output.find("Warning"), std::string::npos) << outcome.output;
    const std::string bulletin = started_in == real ? "b.txt" : "sub/b.txt";
    EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), prefix + "\n" + bulletin + "\n");
  }
}

TEST(SetupTest, NamesOutsideTheHomeDirectoryStayAbsolute) {
  const ShortDirectory directory;
  const std::string h = directory.HomeOf(40);
  const std::string elsewhere = directory.path() + "/x";
  fs::create_directory(elsewhere);
  const testing::ProcessOutcome outcome = RunSetup(h, {elsewhere, "--bulletin", elsewhere + "/b.txt"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), elsewhere + "/\n" + elsewhere + "/b.txt\n");
  // Absolute names that fit: the configuration along PATH has them too.
  EXPECT_EQ(ReadWholeFile(h + "/.local/bin/yestral.cfg"), elsewhere + "/\n" + elsewhere + "/b.txt\n");
  EXPECT_EQ(outcome.output.find("(names relative"), std::string::npos);
}

// The limits apply to the names as the configuration holds them: below the
// home directory, relative to it. The home has 40 bytes here.
TEST(SetupTest, TheDataDirectoryMayHave22BytesAndTheBulletin31AsWritten) {
  struct Case {
    std::size_t directory_bytes;  // with its final "/"
    std::size_t bulletin_bytes;
    std::string errors;
    std::string shorter;  // the default named for the names too long
  };
  const std::string too_long_directory =
      "yestral-setup: the data directory " + std::string(22, 'd') + "/ has 23 bytes with its final \"/\", but it may"
      " have at most 22 bytes with its final \"/\"\n";
  const std::string too_long_bulletin = "yestral-setup: the bulletin " + std::string(32, 'b') +
                                        " has 32 bytes, but its name may have at most 31 bytes\n";
  const std::string directory_default = "yestral/ for the data directory";
  const std::string bulletin_default = "today.txt for the bulletin";
  for (const Case& c : {Case{22, 31, "", ""}, Case{23, 31, too_long_directory, directory_default},
                        Case{22, 32, too_long_bulletin, bulletin_default},
                        Case{23, 32, too_long_directory + too_long_bulletin.substr(std::string("yestral-setup: ").size()),
                             directory_default + " and " + bulletin_default}}) {
    const ShortDirectory directory;
    const std::string h = directory.HomeOf(40);
    const std::string data = std::string(c.directory_bytes - 1, 'd') + "/";
    const std::string bulletin = std::string(c.bulletin_bytes, 'b');
    const testing::ProcessOutcome outcome = RunSetup(h, {data, "--bulletin", bulletin});
    if (c.errors.empty()) {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), data + "\n" + bulletin + "\n");
    } else {
      EXPECT_EQ(outcome.errors, c.errors + "Nothing was written. Names below the home directory " + h +
                                    " are written relative to it, so a shorter name there will do, such as the"
                                    " default " + c.shorter + ".\n");
      EXPECT_EQ(outcome.status, 1);
      EXPECT_TRUE(fs::is_empty(h));
    }
  }
}

TEST(SetupTest, NeverOverwritesAConfigurationInAnyLetterCaseAndForceReplacesOnlyThat) {
  const ShortDirectory directory;
  const std::string& h = directory.path();
  struct Case {
    std::string existing;  // below the home directory
  };
  for (const Case& c : {Case{"yestral.cfg"}, Case{"YESTRAL.CFG"}, Case{".local/bin/Yestral.Cfg"}}) {
    fs::remove_all(h + "/.local");
    for (const fs::directory_entry& entry : fs::directory_iterator(h)) fs::remove_all(entry.path());
    fs::create_directories(fs::path(h + "/" + c.existing).parent_path());
    { std::ofstream(h + "/" + c.existing) << "mine/\nmine.txt\n"; }
    const auto before = Snapshot(h);
    const testing::ProcessOutcome outcome = RunSetup(h, {"--examples"});
    EXPECT_EQ(outcome.errors, "yestral-setup: there is a configuration already: " + h + "/" + c.existing +
                                  " (DIR, --bulletin and --ahead change only what they name in it; --force writes it"
                                  " anew, and leaves the data files as they are)\nNothing was written.\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(Snapshot(h), before) << c.existing;
  }

  // A directory in a configuration's place is named as one, with --force too.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"--force"}}) {
    fs::remove_all(h + "/.local");
    for (const fs::directory_entry& entry : fs::directory_iterator(h)) fs::remove_all(entry.path());
    fs::create_directory(h + "/yestral.cfg");
    const auto before = Snapshot(h);
    const testing::ProcessOutcome outcome = RunSetup(h, arguments);
    EXPECT_EQ(outcome.errors, "yestral-setup: there is a directory at " + h +
                                  "/yestral.cfg, where yestral-setup would write the configuration; move it away "
                                  "first\nNothing was written.\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(Snapshot(h), before);
  }
  fs::remove(h + "/yestral.cfg");

  // A data file in another letter case is one yestral would read: kept too.
  fs::create_directories(h + "/yestral");
  { std::ofstream(h + "/yestral/YEST.MAR") << "S01 mine\nz\n"; }
  fs::remove(h + "/.local/bin/Yestral.Cfg");
  testing::ProcessOutcome outcome = RunSetup(h, {"--examples"});
  EXPECT_EQ(outcome.errors, "yestral-setup: there are data files already, which yestral-setup never overwrites:\n"
                            "    " + h + "/yestral/YEST.MAR\nNothing was written.\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_FALSE(fs::exists(h + "/yestral.cfg"));

  // --force: the configurations are replaced where they are (YESTRAL.CFG
  // keeps its name), the data files kept.
  { std::ofstream(h + "/YESTRAL.CFG") << "old\n"; }
  fs::permissions(h + "/YESTRAL.CFG", fs::perms(0600));
  outcome = RunSetup(h, {"--force", "--bulletin", h + "/new.txt"});
  EXPECT_EQ(outcome.output, "Wrote 12 data files (empty, ready for yestral-import) to " + h +
                                "/yestral/\nKept 1 data file already there in " + h + "/yestral/\n" + "Wrote " + h +
                                "/YESTRAL.CFG (names relative to the home directory): data in yestral/, bulletin"
                                " new.txt\nWrote " + h + "/.local/bin/yestral.cfg: data in " + h +
                                "/yestral/, bulletin " + h + "/new.txt\n" + Advice("new.txt") + kPathNote);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadWholeFile(h + "/YESTRAL.CFG"), "yestral/\nnew.txt\n");
  EXPECT_EQ(fs::status(h + "/YESTRAL.CFG").permissions(), fs::perms(0600));
  EXPECT_FALSE(fs::exists(h + "/yestral.cfg"));
  EXPECT_EQ(ReadWholeFile(h + "/yestral/YEST.MAR"), "S01 mine\nz\n");
  EXPECT_FALSE(fs::exists(h + "/yestral/yest.mar"));
}

// --- All or nothing -------------------------------------------------------------

setup::Request RequestOf(bool examples, bool force = false, std::optional<std::string> directory = std::nullopt) {
  setup::Request request;
  request.examples = examples;
  request.force = force;
  request.directory = std::move(directory);
  return request;
}

setup::Surroundings SurroundingsOf(const std::string& home) {
  return {.home = home, .working_directory = home, .search_path = {"/usr/bin"}, .examples_directory = YESTRAL_EXAMPLES};
}

#if YESTRAL_FAULT_SEAM  // faults can be injected in the test builds only
// Whatever write fails, the home directory is left as it was, and a second
// try succeeds.
TEST(SetupTest, AFailedWriteTakesBackEverythingThisRunWrote) {
  struct Case {
    platform::Fault fault;
    int after_successes;
    std::string failed;  // below the home directory
  };
  const std::vector<Case> cases = {
      {platform::Fault::kNewFile, 0, "yestral/yest.jan"},
      {platform::Fault::kNewFile, 7, "yestral/yest.aug"},
      {platform::Fault::kNewFile, 13, "yestral.cfg"},
      {platform::Fault::kNewFile, 14, ".local/bin/yestral.cfg"},
  };
  for (const Case& c : cases) {
    const ShortDirectory directory;
    const std::string& h = directory.path();
    { std::ofstream(h + "/notes") << "mine"; }
    const auto before = Snapshot(h);
    platform::InjectFault(c.fault, c.after_successes);
    const setup::Outcome failed = setup::Setup(RequestOf(true), SurroundingsOf(h));
    platform::ClearFaults();
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.errors, "cannot write " + h + "/" + c.failed +
                                 "; what this run had written is removed again, so a second try starts afresh\n");
    EXPECT_EQ(Snapshot(h), before) << c.failed;
    EXPECT_EQ(setup::Setup(RequestOf(true), SurroundingsOf(h)).status, 0) << c.failed;
  }
}

// With --force the old configurations are replaced last, once every new
// file is staged; a failure there leaves the old ones as they were.
TEST(SetupTest, AFailedReplacementLeavesTheOldConfigurations) {
  {
    const platform::Fault fault = platform::Fault::kStage;
    const ShortDirectory directory;
    const std::string& h = directory.path();
    fs::create_directories(h + "/.local/bin");
    { std::ofstream(h + "/yestral.cfg") << "home/\nhome.txt\n"; }
    { std::ofstream(h + "/.local/bin/yestral.cfg") << "path/\npath.txt\n"; }
    const auto before = Snapshot(h);
    platform::InjectFault(fault, 1);  // the second replacement fails
    const setup::Outcome failed = setup::Setup(RequestOf(false, true), SurroundingsOf(h));
    platform::ClearFaults();
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(Snapshot(h), before);
  }
  // A change of an existing setup too: both configurations as they were.
  {
    const ShortDirectory directory;
    const std::string& h = directory.path();
    fs::create_directories(h + "/.local/bin");
    { std::ofstream(h + "/yestral.cfg") << "home/\nhome.txt\n"; }
    { std::ofstream(h + "/.local/bin/yestral.cfg") << "path/\npath.txt\n"; }
    const auto before = Snapshot(h);
    setup::Request request = RequestOf(false);
    request.ahead = 7;
    platform::InjectFault(platform::Fault::kStage, 1);
    const setup::Outcome failed = setup::Setup(request, SurroundingsOf(h));
    platform::ClearFaults();
    EXPECT_EQ(failed.status, 2) << failed.errors;
    EXPECT_EQ(Snapshot(h), before);
    EXPECT_EQ(setup::Setup(request, SurroundingsOf(h)).status, 0);
    EXPECT_EQ(ReadWholeFile(h + "/.local/bin/yestral.cfg"), "path/\npath.txt\nahead 7\n");
  }
}

#endif  // YESTRAL_FAULT_SEAM

// Every target is checked before the first is written.
TEST(SetupTest, ATargetThatCannotBeWrittenStopsItBeforeAnythingIsWritten) {
  const ShortDirectory directory;
  const std::string& h = directory.path();
  { std::ofstream(h + "/file") << "mine"; }
  const auto before = Snapshot(h);
  setup::Outcome outcome = setup::Setup(RequestOf(false, false, "file/data"), SurroundingsOf(h));
  EXPECT_EQ(outcome.errors, "cannot create the data directory " + h + "/file/data/: " + h +
                                "/file: Not a directory\nNothing was written.\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(Snapshot(h), before);

  // ~/.local a file: the configuration in the home directory is enough.
  { std::ofstream(h + "/.local") << "mine"; }
  outcome = setup::Setup(RequestOf(false), SurroundingsOf(h));
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_NE(outcome.output.find(kHomeOnlyNote), std::string::npos);
  EXPECT_EQ(ReadWholeFile(h + "/.local"), "mine");
  EXPECT_EQ(ReadWholeFile(h + "/yestral.cfg"), "yestral/\ntoday.txt\n");

  // A home directory the user cannot write to: root can, so as root the
  // program runs as an unused user id that owns the directory.
  fs::remove_all(h + "/yestral");
  fs::remove(h + "/yestral.cfg");
  const auto read_only_before = Snapshot(h);
  fs::permissions(h, fs::perms(0500));
  std::string errors;
  int status = 0;
  if (::geteuid() == 0) {
    constexpr const char* kUnusedId = "64917";
    ASSERT_EQ(::chown(h.c_str(), 64917, 64917), 0);
    const testing::ProcessOutcome run = testing::RunProcess(
        h, {"/usr/bin/setpriv", std::string("--reuid=") + kUnusedId, std::string("--regid=") + kUnusedId,
            "--clear-groups", YESTRAL_SETUP_PROGRAM},
        {"HOME=" + h, "PATH=/usr/bin:/bin"});
    errors = run.errors;
    status = run.status;
  } else {
    outcome = setup::Setup(RequestOf(false), SurroundingsOf(h));
    errors = "yestral-setup: " + outcome.errors;
    status = outcome.status;
  }
  fs::permissions(h, fs::perms(0700));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors, "yestral-setup: cannot create the data directory " + h + "/yestral/: " + h +
                        ": Permission denied\nNothing was written.\n");
  EXPECT_EQ(Snapshot(h), read_only_before);
}

TEST(SetupTest, RefusesNamesTheConfigurationCannotCarryOrABulletinWithoutADirectory) {
  const ShortDirectory directory;
  const std::string& h = directory.path();
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{"a\nb"},
       "yestral-setup: the names of the data directory and of the bulletin cannot hold a line feed, a carriage"
       " return or a Ctrl-Z: the configuration file could not carry them\n"},
      {{"--bulletin", "no/b.txt"},
       "yestral-setup: the bulletin's directory " + h + "/no/ does not exist\nNothing was written.\n"},
  };
  for (const Case& c : cases) {
    const testing::ProcessOutcome outcome = RunSetup(h, c.arguments);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(fs::is_empty(h));
  }
}

// Every run empties the bulletin: it may name nothing that holds other bytes.
TEST(SetupTest, RefusesABulletinThatNamesAFileOfTheUsersOrOneYestralReads) {
  const ShortDirectory directory;
  const std::string& h = directory.path();
  {
    std::ofstream(h + "/notes.txt") << "my notes";
  }
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{"--bulletin", "notes.txt"},
       "yestral-setup: there is a file already at " + h + "/notes.txt, which every run of yestral would empty and"
       " fill with the bulletin; name another with --bulletin\nNothing was written.\n"},
      {{"--bulletin", "yestral/WIT.WIT"},
       "yestral-setup: the bulletin " + h + "/yestral/WIT.WIT would be one of the files yestral reads; name another"
       " with --bulletin\nNothing was written.\n"},
      {{"--bulletin", "Yestral.cfg"},
       "yestral-setup: the bulletin " + h + "/Yestral.cfg would be one of the files yestral reads; name another"
       " with --bulletin\nNothing was written.\n"},
      {{"--bulletin", ".local/bin/yestral.cfg"},
       "yestral-setup: the bulletin " + h + "/.local/bin/yestral.cfg would be one of the files yestral reads; name"
       " another with --bulletin\nNothing was written.\n"},
      {{"--bulletin", "out"},
       "yestral-setup: there is a directory at " + h + "/out, where yestral cannot write its bulletin; name a file"
       " with --bulletin\nNothing was written.\n"},
  };
  fs::create_directory(h + "/yestral");
  fs::create_directories(h + "/.local/bin");
  fs::create_directory(h + "/out");
  for (const Case& c : cases) {
    const testing::ProcessOutcome outcome = RunSetup(h, c.arguments);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(fs::is_empty(h + "/yestral"));
    EXPECT_FALSE(fs::exists(h + "/yestral.cfg"));
    EXPECT_EQ(ReadWholeFile(h + "/notes.txt"), "my notes");
  }
  // An empty file, or a bulletin of an earlier run, is the bulletin's to take.
  {
    std::ofstream(h + "/today.txt") << "\r\n\r\n\033[1;35;40m Events on this day...  \r\n";
  }
  const testing::ProcessOutcome outcome = RunSetup(h, {});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
}

// The bulletin is refused where the run would refuse it, by the run's own
// rule, and the home directory stays exactly as it was; a FIFO does not
// hold setup up.
TEST(SetupTest, RefusesEveryBulletinTheRunWouldRefuse) {
  const ShortDirectory directory;
  const std::string& h = directory.path();
  fs::create_directory(h + "/other");
  fs::create_directories(h + "/.local/bin");
  { std::ofstream(h + "/read-only.txt") << ""; }
  fs::permissions(h + "/read-only.txt", fs::perms(0444));
  ASSERT_EQ(::mkfifo((h + "/fifo").c_str(), 0600), 0);
  const auto refused = [&](const std::string& bulletin, const std::string& why) {
    return "yestral-setup: the bulletin " + h + "/" + bulletin + " " + why + "; name another with --bulletin\n" +
           "Nothing was written.\n";
  };
  const std::string input = "would be one of the files yestral reads";
  const struct {
    std::string bulletin;
    std::string errors;
  } cases[] = {
      {"yestral/yest.jan", refused("yestral/yest.jan", input)},  // the data directory is not there yet
      {"yestral/Wit.Wit", refused("yestral/Wit.Wit", input)},
      {"yestral.cfg", refused("yestral.cfg", input)},
      {".local/bin/yestral.cfg", refused(".local/bin/yestral.cfg", input)},
      {"other/YESTRAL.CFG", refused("other/YESTRAL.CFG", input)},
      {"yestral", refused("yestral", "cannot be the bulletin: it is a directory")},
      {"other", "yestral-setup: there is a directory at " + h + "/other, where yestral cannot write its bulletin;"
                " name a file with --bulletin\nNothing was written.\n"},
      {"read-only.txt", refused("read-only.txt", "cannot be the bulletin: it is read-only")},
      {"fifo", refused("fifo", "cannot be the bulletin: it is a FIFO, a socket or a device, not a file")},
  };
  const auto before = Snapshot(h);
  for (const auto& c : cases) {
    const testing::ProcessOutcome outcome =
        testing::RunProcess(h, {"/usr/bin/timeout", "20", YESTRAL_SETUP_PROGRAM, "--bulletin", h + "/" + c.bulletin},
                            {"HOME=" + h, "PATH=/usr/bin:/bin", "YESTRAL_EXAMPLES_DIR=" YESTRAL_EXAMPLES});
    EXPECT_EQ(outcome.errors, c.errors) << c.bulletin;
    EXPECT_EQ(outcome.status, 1) << c.bulletin;
    EXPECT_EQ(Snapshot(h), before) << c.bulletin;
  }
}

TEST(SetupTest, NamesAreMadeAbsoluteAndTidy) {
  EXPECT_EQ(setup::AbsoluteName("data", "/home/ann"), "/home/ann/data");
  EXPECT_EQ(setup::AbsoluteName("../x//./y/", "/home/ann"), "/home/x/y");
  EXPECT_EQ(setup::AbsoluteName("/srv//y/", "/home/ann"), "/srv/y");
  EXPECT_EQ(setup::AbsoluteName(".", "/"), "/");
}

// --- The login block ------------------------------------------------------------

// Removing the block gives back the script as it was, whatever it held.
TEST(SetupLoginTest, TheBlockIsAddedOnceAndRemovedExactly) {
  for (const std::string script : {"", "PATH=$HOME/bin:$PATH\n", "umask 022\n\n# the end\n"}) {
    const std::optional<std::string> with = setup::WithLoginBlock(script, "today.txt");
    ASSERT_TRUE(with);
    EXPECT_EQ(*with, script + setup::LoginBlock("today.txt"));
    EXPECT_FALSE(setup::WithLoginBlock(*with, "today.txt"));
    EXPECT_EQ(setup::WithoutLoginBlock(*with), script);
    EXPECT_EQ(setup::WithoutLoginBlock(*with + "alias ll='ls -l'\n"), script + "alias ll='ls -l'\n");
    EXPECT_FALSE(setup::WithoutLoginBlock(script));
  }
  // A last line without its line feed gets one, so the block starts a line.
  EXPECT_EQ(setup::WithLoginBlock("umask 022", "b.txt"), "umask 022\n" + setup::LoginBlock("b.txt"));
  // The name is quoted as the shell needs it.
  EXPECT_NE(setup::LoginBlock("my bulletin").find("cat 'my bulletin';"), std::string::npos);
}

// Runs ~/.profile as a login shell does, from the root directory, with the
// built programs on PATH.
testing::ProcessOutcome RunProfile(const std::string& home, bool interactive) {
  const std::string programs = fs::path(YESTRAL_PROGRAM).parent_path().string();
  std::vector<std::string> words = {"/bin/sh"};
  if (interactive) words.emplace_back("-i");
  words.insert(words.end(), {"-c", ". \"$HOME/.profile\""});
  return testing::RunProcess("/", words, {"HOME=" + home, "PATH=" + programs + ":/usr/bin:/bin", "TZ=UTC"});
}

TEST(SetupLoginTest, TheLoginBlockShowsTheBulletinInInteractiveShellsOnly) {
  const ShortDirectory directory;
  const std::string h = directory.HomeOf(45);
  testing::ProcessOutcome outcome = RunSetup(h, {"--login"});
  EXPECT_EQ(outcome.errors, "yestral-setup: there is no yestral.cfg in the home directory " + h +
                                " yet; run yestral-setup first\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_FALSE(fs::exists(h + "/.profile"));

  ASSERT_EQ(RunSetup(h, {"--examples"}).status, 0);
  { std::ofstream(h + "/.profile") << "echo welcome\n"; }
  fs::permissions(h + "/.profile", fs::perms(0640));
  outcome = RunSetup(h, {"--login"});
  EXPECT_EQ(outcome.output, "Added the login block to " + h + "/.profile: every login in a terminal writes today's"
                            " bulletin and shows it (yestral-setup --undo-login removes the block)\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadWholeFile(h + "/.profile"), "echo welcome\n" + setup::LoginBlock("today.txt"));
  EXPECT_EQ(fs::status(h + "/.profile").permissions(), fs::perms(0640));
  EXPECT_EQ(RunSetup(h, {"--login"}).output, h + "/.profile holds the login block already\n");

  // A shell that is not interactive (scp, a script) gets nothing from it.
  outcome = RunProfile(h, false);
  EXPECT_EQ(outcome.output, "welcome\n");
  EXPECT_FALSE(fs::exists(h + "/today.txt"));
  // An interactive one: what the login printed stays, then the bulletin,
  // then the colours reset.
  outcome = RunProfile(h, true);
  EXPECT_EQ(outcome.status, 0);
  const std::string bulletin = ReadWholeFile(h + "/today.txt");
  EXPECT_TRUE(bulletin.starts_with(kEventsHeading));
  EXPECT_EQ(outcome.output, "welcome\n" + bulletin + "\x1b[0m\n");
  // A failed run shows its message instead.
  fs::rename(h + "/yestral", h + "/moved");
  outcome = RunProfile(h, true);
  EXPECT_EQ(outcome.output, "welcome\n\r\n\r\n ***** Yest.??? Does Not Exist ! **** \r\n\x1b[0m\n");

  outcome = RunSetup(h, {"--undo-login"});
  EXPECT_EQ(outcome.output, "Removed the login block from " + h + "/.profile\n");
  EXPECT_EQ(ReadWholeFile(h + "/.profile"), "echo welcome\n");
  EXPECT_EQ(fs::status(h + "/.profile").permissions(), fs::perms(0640));
  EXPECT_EQ(RunSetup(h, {"--undo-login"}).output, h + "/.profile holds no login block of yestral's\n");

  // A ~/.profile that --login created goes again with the block.
  fs::remove(h + "/.profile");
  ASSERT_EQ(RunSetup(h, {"--login"}).status, 0);
  ASSERT_TRUE(fs::exists(h + "/.profile"));
  outcome = RunSetup(h, {"--undo-login"});
  EXPECT_EQ(outcome.output, "Removed " + h + "/.profile, which held only the login block\n");
  EXPECT_FALSE(fs::exists(h + "/.profile"));
}

TEST(SetupLoginTest, LoginOptionsStandAlone) {
  const ShortDirectory directory;
  const testing::ProcessOutcome outcome = RunSetup(directory.path(), {"--examples", "--login"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(fs::is_empty(directory.path()));
}

}  // namespace
}  // namespace yestral
