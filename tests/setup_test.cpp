// yestral-setup as its users run it, in a home directory of its own: what it
// writes, the limits of the configuration file, and its refusal to overwrite.
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup/setup.h"
#include "test_support.h"

namespace yestral {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;

const std::vector<std::string> kDataFiles = {"yest.jan", "yest.feb", "yest.mar", "yest.apr", "yest.may",
                                             "yest.jun", "yest.jul", "yest.aug", "yest.sep", "yest.oct",
                                             "yest.nov", "yest.dec", "wit.wit"};

// A home directory with a name short enough for ~/yestral/ (13 bytes, so
// ~/yestral/ has exactly the 22 bytes the prefix may hold). It lies in /tmp
// whatever TMPDIR says: a long TMPDIR would make every name too long.
class ShortHome {
 public:
  ShortHome() {
    std::string pattern = "/tmp/ysXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
  }
  ~ShortHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ShortHome(const ShortHome&) = delete;
  ShortHome& operator=(const ShortHome&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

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

std::string Advice(const std::string& bulletin) {
  return "\nRun yestral once a day, in either of two ways:\n"
         "  - the systemd timer, at midnight and at every login:\n"
         "        systemctl --user enable --now yestral.timer\n"
         "  - a line in a login script such as ~/.profile, which also shows the bulletin:\n"
         "        yestral && cat " + bulletin + "\n";
}

std::string PathNote(const std::string& home) {
  return "Note: " + home + "/.local/bin is not on PATH yet, where yestral looks for yestral.cfg. The ~/.profile"
         " that Debian gives new users puts it there at the next login, now that it exists; otherwise add this line"
         " to ~/.profile (the timer needs nothing):\n    PATH=\"$HOME/.local/bin:$PATH\"\n";
}

TEST(SetupTest, WritesTheSamplesAndAConfigurationThatYestralRunsWith) {
  const ShortHome home;
  const std::string& h = home.path();
  const testing::ProcessOutcome outcome = RunSetup(h, {"--examples"}, h + "/.local/bin/:/usr/bin");
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(outcome.output, "Wrote 13 data files (the samples) to " + h + "/yestral/\nWrote " + h +
                                "/.local/bin/yestral.cfg: data in " + h + "/yestral/, bulletin " + h +
                                "/today.txt\n" + Advice("~/today.txt"));
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadWholeFile(h + "/.local/bin/yestral.cfg"), h + "/yestral/\n" + h + "/today.txt\n");
  for (const std::string& name : kDataFiles) {
    EXPECT_EQ(ReadWholeFile(h + "/yestral/" + name), ReadWholeFile(fs::path(YESTRAL_EXAMPLES) / name)) << name;
  }
  // yestral, run from anywhere, finds the configuration along PATH.
  const testing::ProcessOutcome run =
      testing::RunProcess("/", {YESTRAL_PROGRAM}, {"PATH=" + h + "/.local/bin", "TZ=UTC"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(ReadWholeFile(h + "/today.txt").starts_with("\r\n\r\n\x1b[1;35;40m Events on this day..."));
}

TEST(SetupTest, WithoutSamplesEachFileHoldsOnlyTheEndWordAndThePathIsNoted) {
  const ShortHome home;
  const std::string& h = home.path();
  fs::create_directory(h + "/data");
  const testing::ProcessOutcome outcome = RunSetup(h, {"data", "--bulletin", "data/b.txt"});
  EXPECT_EQ(outcome.output, "Wrote 13 data files (empty, ready for yestral-import) to " + h + "/data/\nWrote " + h +
                                "/.local/bin/yestral.cfg: data in " + h + "/data/, bulletin " + h + "/data/b.txt\n" +
                                PathNote(h) + Advice("~/data/b.txt"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadWholeFile(h + "/.local/bin/yestral.cfg"), h + "/data/\n" + h + "/data/b.txt\n");
  for (const std::string& name : kDataFiles) EXPECT_EQ(ReadWholeFile(h + "/data/" + name), "z\n") << name;
}

TEST(SetupTest, NeverOverwritesAndForceReplacesTheConfigurationOnly) {
  const ShortHome home;
  const std::string& h = home.path();
  fs::create_directories(h + "/.local/bin");
  testing::ProcessOutcome outcome;
  {
    std::ofstream(h + "/.local/bin/yestral.cfg") << "old\n";
  }
  outcome = RunSetup(h, {});
  EXPECT_EQ(outcome.errors, "yestral-setup: there is a configuration already: " + h +
                                "/.local/bin/yestral.cfg (--force replaces it, and leaves the data files as they "
                                "are)\nNothing was written.\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_FALSE(fs::exists(h + "/yestral"));

  // A data file in another letter case is one yestral would read: kept too.
  fs::create_directories(h + "/yestral");
  { std::ofstream(h + "/yestral/YEST.MAR") << "S01 mine\nz\n"; }
  fs::remove(h + "/.local/bin/yestral.cfg");
  outcome = RunSetup(h, {"--examples"});
  EXPECT_EQ(outcome.errors, "yestral-setup: there are data files already, which yestral-setup never overwrites: " +
                                h + "/yestral/YEST.MAR\nNothing was written.\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_FALSE(fs::exists(h + "/.local/bin/yestral.cfg"));
  EXPECT_EQ(fs::directory_iterator(h + "/yestral")->path().filename(), "YEST.MAR");

  { std::ofstream(h + "/.local/bin/yestral.cfg") << "old\n"; }
  outcome = RunSetup(h, {"--force", "--bulletin", h + "/new.txt"});
  EXPECT_EQ(outcome.output, "Wrote 12 data files (empty, ready for yestral-import) to " + h +
                                "/yestral/\nKept 1 data file already there in " + h + "/yestral/\nWrote " + h +
                                "/.local/bin/yestral.cfg: data in " + h + "/yestral/, bulletin " + h + "/new.txt\n" +
                                PathNote(h) + Advice("~/new.txt"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadWholeFile(h + "/.local/bin/yestral.cfg"), h + "/yestral/\n" + h + "/new.txt\n");
  EXPECT_EQ(ReadWholeFile(h + "/yestral/YEST.MAR"), "S01 mine\nz\n");
  EXPECT_FALSE(fs::exists(h + "/yestral/yest.mar"));
}

// The home directory's name has 13 bytes; the names are made up to a length.
TEST(SetupTest, TheDataDirectoryMayHave22BytesAndTheBulletin31) {
  struct Case {
    std::size_t directory_bytes;  // with its final "/"
    std::size_t bulletin_bytes;
    int status;
  };
  for (const Case& c : {Case{22, 31, 0}, Case{23, 31, 1}, Case{22, 32, 1}}) {
    const ShortHome home;
    const std::string& h = home.path();
    const std::string directory = h + "/" + std::string(c.directory_bytes - h.size() - 2, 'd') + "/";
    const std::string bulletin = h + "/" + std::string(c.bulletin_bytes - h.size() - 1, 'b');
    const testing::ProcessOutcome outcome = RunSetup(h, {directory, "--bulletin", bulletin});
    EXPECT_EQ(outcome.status, c.status) << c.directory_bytes << " " << c.bulletin_bytes << outcome.errors;
    EXPECT_EQ(fs::exists(h + "/.local/bin/yestral.cfg"), c.status == 0);
    EXPECT_EQ(fs::exists(directory), c.status == 0);
    if (c.status == 0) {
      EXPECT_EQ(ReadWholeFile(h + "/.local/bin/yestral.cfg"), directory + "\n" + bulletin + "\n");
    }
  }
}

TEST(SetupTest, ALongHomeDirectoryGetsAShorterPlaceProposed) {
  // Refused before anything is touched, so the home need not exist.
  const testing::ProcessOutcome outcome = RunSetup("/home/annabelle", {"--examples"});
  EXPECT_EQ(outcome.errors,
            "yestral-setup: the data directory /home/annabelle/yestral/ has 24 bytes with its final \"/\", but "
            "yestral reads at most 22 bytes of it\nNothing was written. A shorter place will do, such as "
            "/yestral/annabelle/, a real directory (not a link into the home directory) that root creates for "
            "you:\n    sudo mkdir -p /yestral/annabelle && sudo chown \"$(id -un)\": /yestral/annabelle\n"
            "    yestral-setup --examples /yestral/annabelle\n");
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.status, 1);

  const testing::ProcessOutcome both = RunSetup("/home/annabelle.smithson", {});
  EXPECT_EQ(both.errors,
            "yestral-setup: the data directory /home/annabelle.smithson/yestral/ has 33 bytes with its final \"/\", "
            "but yestral reads at most 22 bytes of it\nthe bulletin /home/annabelle.smithson/today.txt has 34 bytes, "
            "but yestral reads at most 31 bytes of its name\nNothing was written. A shorter place will do, such as "
            "/yestral/annabelle.sm/, a real directory (not a link into the home directory) that root creates for "
            "you:\n    sudo mkdir -p /yestral/annabelle.sm && sudo chown \"$(id -un)\": /yestral/annabelle.sm\n"
            "    yestral-setup --bulletin /yestral/annabelle.sm/today.txt /yestral/annabelle.sm\n");
  EXPECT_EQ(both.status, 1);
}

TEST(SetupTest, RefusesNamesTheConfigurationCannotCarryOrABulletinWithoutADirectory) {
  const ShortHome home;
  const std::string& h = home.path();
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

TEST(SetupTest, NamesAreMadeAbsoluteAndTidy) {
  EXPECT_EQ(setup::AbsoluteName("data", "/home/ann"), "/home/ann/data");
  EXPECT_EQ(setup::AbsoluteName("../x//./y/", "/home/ann"), "/home/x/y");
  EXPECT_EQ(setup::AbsoluteName("/srv//y/", "/home/ann"), "/srv/y");
  EXPECT_EQ(setup::AbsoluteName(".", "/"), "/");
}

}  // namespace
}  // namespace yestral
