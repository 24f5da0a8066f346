// Finding the configuration file in the current directory and along PATH.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "test_support.h"

namespace yestral::platform {
namespace {

using testing::ScopedCurrentDirectory;
using testing::ScopedEnvironment;
using testing::TempDir;

class FileSearchTest : public ::testing::Test {
 protected:
  FileSearchTest() : here_(dir_.path() / "here") {
    std::filesystem::create_directories(here_);
    std::filesystem::create_directories(dir_.path() / "empty");
  }

  std::string Abs(const char* relative) const { return (dir_.path() / relative).string(); }

  TempDir dir_;
  std::filesystem::path here_;
};

TEST_F(FileSearchTest, CurrentDirectoryComesFirst) {
  dir_.Write("here/yestral.cfg", "");
  dir_.Write("bin/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("bin").c_str());
  EXPECT_EQ(FindOnSearchPath("yestral.cfg").place, "yestral.cfg");
}

TEST_F(FileSearchTest, EntriesAreSearchedInOrder) {
  dir_.Write("second/yestral.cfg", "");
  dir_.Write("third/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  const std::string entries = Abs("empty") + ":" + Abs("missing") + ":" + Abs("second") + "/:" + Abs("third");
  const ScopedEnvironment path("PATH", entries.c_str());
  EXPECT_EQ(FindOnSearchPath("yestral.cfg").place, Abs("second") + "/yestral.cfg");
}

TEST_F(FileSearchTest, RelativeEntryIsBelowTheCurrentDirectory) {
  dir_.Write("here/etc/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", ("/nonexistent:etc:" + Abs("empty")).c_str());
  EXPECT_EQ(FindOnSearchPath("yestral.cfg").place, "etc/yestral.cfg");
}

TEST_F(FileSearchTest, DirectoryOfThatNameWins) {
  std::filesystem::create_directories(here_ / "yestral.cfg");
  dir_.Write("bin/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("bin").c_str());
  EXPECT_EQ(FindOnSearchPath("yestral.cfg").place, "yestral.cfg");
}

TEST_F(FileSearchTest, NameInOtherLetterCaseIsFound) {
  dir_.Write("bin/YESTRAL.CFG", "");
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("bin").c_str());
  EXPECT_EQ(FindOnSearchPath("yestral.cfg").place, Abs("bin") + "/YESTRAL.CFG");
}

TEST_F(FileSearchTest, NothingFoundWithoutPath) {
  dir_.Write("bin/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  {
    const ScopedEnvironment path("PATH", nullptr);
    EXPECT_EQ(FindOnSearchPath("yestral.cfg").place, std::nullopt);
  }
  const ScopedEnvironment path("PATH", "");
  EXPECT_EQ(FindOnSearchPath("yestral.cfg").place, std::nullopt);
}

}  // namespace
}  // namespace yestral::platform
