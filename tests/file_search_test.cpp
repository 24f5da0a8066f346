// Finding the configuration file in the current directory and along PATH.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Anyone who can write to the current directory could have put the entry
// there; it counts only when the user or root owns it, and for a link also
// its target.
TEST_F(FileSearchTest, CurrentDirectoryEntryOfAnotherUserIsPassedOver) {
  constexpr uid_t kOtherUser = 4242;
  const uid_t self = ::geteuid();
  dir_.Write("bin/yestral.cfg", "");
  const auto own_target = dir_.Write("own-target", "");
  const auto other_target = dir_.Write("other-target", "");
  if (::chown(other_target.c_str(), kOtherUser, kOtherUser) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  const struct {
    const char* name;
    const std::filesystem::path* link_to;  // none: a plain file
    uid_t owner;                           // of the file, or of the link itself
    bool passed_over;
  } cases[] = {
      {"own file", nullptr, self, false},
      {"file of another user", nullptr, kOtherUser, true},
      {"own link to an own file", &own_target, self, false},
      {"own link to a file of another user", &other_target, self, true},
      {"link of another user to an own file", &own_target, kOtherUser, true},
  };
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("bin").c_str());
  for (const auto& c : cases) {
    const std::filesystem::path entry = here_ / "yestral.cfg";
    std::filesystem::remove(entry);
    if (c.link_to != nullptr) {
      std::filesystem::create_symlink(*c.link_to, entry);
    } else {
      dir_.Write("here/yestral.cfg", "");
    }
    ASSERT_EQ(::lchown(entry.c_str(), c.owner, c.owner), 0) << c.name;
    const SearchResult result = FindOnSearchPath("yestral.cfg");
    if (c.passed_over) {
      EXPECT_EQ(result.place, Abs("bin") + "/yestral.cfg") << c.name;
      EXPECT_EQ(result.passed_over, "yestral.cfg") << c.name;
      EXPECT_EQ(result.passed_over_owner, kOtherUser) << c.name;
    } else {
      EXPECT_EQ(result.place, "yestral.cfg") << c.name;
      EXPECT_EQ(result.passed_over, std::nullopt) << c.name;
    }
  }
}

TEST_F(FileSearchTest, PathEntriesAreTakenWhoeverOwnsThem) {
  const auto other = dir_.Write("bin/yestral.cfg", "");
  if (::chown(other.c_str(), 4242, 4242) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("bin").c_str());
  EXPECT_EQ(FindOnSearchPath("yestral.cfg").place, Abs("bin") + "/yestral.cfg");
}

}  // namespace
}  // namespace yestral::platform
