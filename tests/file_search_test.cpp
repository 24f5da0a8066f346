// Finding the configuration file in the current directory, along PATH and
// in the home directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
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
  EXPECT_EQ(OpenOnSearchPath("yestral.cfg").place, "yestral.cfg");
}

TEST_F(FileSearchTest, EntriesAreSearchedInOrder) {
  dir_.Write("second/yestral.cfg", "");
  dir_.Write("third/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  const std::string entries = Abs("empty") + ":" + Abs("missing") + ":" + Abs("second") + "/:" + Abs("third");
  const ScopedEnvironment path("PATH", entries.c_str());
  EXPECT_EQ(OpenOnSearchPath("yestral.cfg").place, Abs("second") + "/yestral.cfg");
}

TEST_F(FileSearchTest, RelativeEntryIsBelowTheCurrentDirectory) {
  dir_.Write("here/etc/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", ("/nonexistent:etc:" + Abs("empty")).c_str());
  EXPECT_EQ(OpenOnSearchPath("yestral.cfg").place, "etc/yestral.cfg");
}

TEST_F(FileSearchTest, DirectoryOfThatNameWins) {
  std::filesystem::create_directories(here_ / "yestral.cfg");
  dir_.Write("bin/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("bin").c_str());
  const SearchResult result = OpenOnSearchPath("yestral.cfg");
  EXPECT_EQ(result.place, "yestral.cfg");
  EXPECT_EQ(result.file, nullptr);
}

TEST_F(FileSearchTest, NameInOtherLetterCaseIsFound) {
  dir_.Write("bin/YESTRAL.CFG", "");
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("bin").c_str());
  EXPECT_EQ(OpenOnSearchPath("yestral.cfg").place, Abs("bin") + "/YESTRAL.CFG");
}

TEST_F(FileSearchTest, NothingFoundWithoutPath) {
  dir_.Write("bin/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  {
    const ScopedEnvironment path("PATH", nullptr);
    EXPECT_EQ(OpenOnSearchPath("yestral.cfg").place, std::nullopt);
  }
  const ScopedEnvironment path("PATH", "");
  EXPECT_EQ(OpenOnSearchPath("yestral.cfg").place, std::nullopt);
}

// Anyone who can write to the current directory could have put the entry
// there; it counts only when the user or root owns it, and for a link also
// its target. A relative PATH entry is below the current directory and gets
// the same rule.
TEST_F(FileSearchTest, EntryOfAnotherUserInTheCurrentDirectoryIsPassedOver) {
  constexpr uid_t kOtherUser = 4242;
  const uid_t self = ::geteuid();
  dir_.Write("bin/yestral.cfg", "own\n");
  const auto own_target = dir_.Write("own-target", "");
  const auto other_target = dir_.Write("other-target", "");
  if (::chown(other_target.c_str(), kOtherUser, kOtherUser) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  using Why = PassedOver::Why;
  const struct {
    const char* name;
    const char* entry;                     // the candidate, from the current directory
    const char* path;                      // PATH before the own bin
    const std::filesystem::path* link_to;  // none: a plain file
    uid_t owner;                           // of the file, or of the link itself
    std::optional<Why> why;                // none: taken
  } cases[] = {
      {"own file", "yestral.cfg", "", nullptr, self, std::nullopt},
      {"file of another user", "yestral.cfg", "", nullptr, kOtherUser, Why::kOwner},
      {"another letter case", "YESTRAL.CFG", "", nullptr, kOtherUser, Why::kOwner},
      {"own link to an own file", "yestral.cfg", "", &own_target, self, std::nullopt},
      {"own link to a file of another user", "yestral.cfg", "", &other_target, self, Why::kTargetOwner},
      {"link of another user to an own file", "yestral.cfg", "", &own_target, kOtherUser, Why::kLinkOwner},
      {"relative entry", "etc/yestral.cfg", "etc:", nullptr, kOtherUser, Why::kOwner},
      {"own file through a relative entry", "etc/yestral.cfg", "etc:", nullptr, self, std::nullopt},
  };
  const ScopedCurrentDirectory cd(here_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied, not removed: it is the current directory.
    for (const auto& old : std::filesystem::directory_iterator(here_)) std::filesystem::remove_all(old.path());
    std::filesystem::create_directories(here_ / "etc");
    const std::filesystem::path entry = here_ / c.entry;
    if (c.link_to != nullptr) {
      std::filesystem::create_symlink(*c.link_to, entry);
    } else {
      dir_.Write(std::filesystem::path("here") / c.entry, "planted\n");
    }
    ASSERT_EQ(::lchown(entry.c_str(), c.owner, c.owner), 0);
    const ScopedEnvironment path("PATH", (c.path + Abs("bin")).c_str());
    const SearchResult result = OpenOnSearchPath("yestral.cfg");
    const std::string place = c.entry;
    if (c.why) {
      EXPECT_EQ(result.place, Abs("bin") + "/yestral.cfg");
      ASSERT_EQ(result.passed_over.size(), 1U) << "each entry is passed over once";
      EXPECT_EQ(result.passed_over[0].place, place);
      EXPECT_EQ(result.passed_over[0].why, *c.why);
      EXPECT_EQ(result.passed_over[0].owner, kOtherUser);
    } else {
      EXPECT_EQ(result.place, place);
      EXPECT_TRUE(result.passed_over.empty());
    }
    EXPECT_NE(result.file, nullptr);
  }
}

// "" and "." reach the passed-over entry again, and so does an absolute
// entry naming the current directory: none of them takes it, and it is
// named once.
TEST_F(FileSearchTest, EntryPassedOverIsNotTakenThroughAnotherName) {
  const auto planted = dir_.Write("here/yestral.cfg", "");
  dir_.Write("bin/yestral.cfg", "");
  if (::chown(planted.c_str(), 4242, 4242) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  const ScopedCurrentDirectory cd(here_);
  const std::string entries = ":.:./:" + here_.string() + ":" + Abs("here/../here") + ":" + Abs("bin");
  const ScopedEnvironment path("PATH", entries.c_str());
  const SearchResult result = OpenOnSearchPath("yestral.cfg");
  EXPECT_EQ(result.place, Abs("bin") + "/yestral.cfg");
  ASSERT_EQ(result.passed_over.size(), 1U);
  EXPECT_TRUE(result.passed_over[0].in_current_directory);
}

// What the search found is opened as it was checked; a FIFO, a directory or
// a device is a find that cannot be read, and the search does not wait.
TEST_F(FileSearchTest, FindThatIsNoRegularFileIsNotOpened) {
  dir_.Write("bin/yestral.cfg", "");
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("bin").c_str());
  ASSERT_EQ(::mkfifo("yestral.cfg", 0600), 0);
  SearchResult result = OpenOnSearchPath("yestral.cfg");
  EXPECT_EQ(result.place, "yestral.cfg");
  EXPECT_EQ(result.file, nullptr);
  std::filesystem::remove("yestral.cfg");
  std::filesystem::create_symlink("/dev/zero", "yestral.cfg");
  result = OpenOnSearchPath("yestral.cfg");
  EXPECT_EQ(result.place, "yestral.cfg");
  EXPECT_EQ(result.file, nullptr);
}

TEST_F(FileSearchTest, PathEntriesAreTakenWhoeverOwnsThem) {
  const auto other = dir_.Write("bin/yestral.cfg", "");
  if (::chown(other.c_str(), 4242, 4242) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("bin").c_str());
  EXPECT_EQ(OpenOnSearchPath("yestral.cfg").place, Abs("bin") + "/yestral.cfg");
}

// The home directory is looked in last, and under the current directory's
// owner rule; on top of it the directory must be the user's (or root's) and
// closed to others' writing. Its name is found in any letter case.
TEST_F(FileSearchTest, HomeIsLookedInLastUnderTheOwnerRule) {
  constexpr uid_t kOtherUser = 4242;
  const uid_t self = ::geteuid();
  const auto other_target = dir_.Write("other-target", "");
  if (::chown(other_target.c_str(), kOtherUser, kOtherUser) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  const std::filesystem::path home = dir_.path() / "home";
  using Why = PassedOver::Why;
  const struct {
    const char* name;
    const char* entry;
    bool link;           // to the other user's file, else a plain file
    uid_t owner;         // of the entry (the link itself for a link)
    uid_t home_owner;
    mode_t home_mode;
    std::optional<Why> why;  // none: taken
  } cases[] = {
      {"own file", "yestral.cfg", false, self, self, 0700, std::nullopt},
      {"another letter case", "Yestral.CFG", false, self, self, 0755, std::nullopt},
      {"file of another user", "yestral.cfg", false, kOtherUser, self, 0700, Why::kOwner},
      {"link of another user", "yestral.cfg", true, kOtherUser, self, 0700, Why::kLinkOwner},
      {"own link to a file of another user", "yestral.cfg", true, self, self, 0700, Why::kTargetOwner},
      {"home others can write", "yestral.cfg", false, self, self, 0757, Why::kDirectoryWritable},
      {"home its group can write", "yestral.cfg", false, self, self, 0770, Why::kDirectoryWritable},
      {"home of another user", "yestral.cfg", false, self, kOtherUser, 0700, Why::kDirectoryOwner},
  };
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", Abs("empty").c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::filesystem::path entry = home / c.entry;
    if (c.link) {
      std::filesystem::create_symlink(other_target, entry);
    } else {
      dir_.Write(std::filesystem::path("home") / c.entry, "at home\n");
    }
    ASSERT_EQ(::lchown(entry.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chown(home.c_str(), c.home_owner, c.home_owner), 0);
    ASSERT_EQ(::chmod(home.c_str(), c.home_mode), 0);
    const SearchResult result = OpenOnSearchPath("yestral.cfg", home.string());
    if (c.why) {
      EXPECT_EQ(result.place, std::nullopt);
      EXPECT_EQ(result.file, nullptr);
      ASSERT_EQ(result.passed_over.size(), 1U);
      EXPECT_EQ(result.passed_over[0].place, entry.string());
      EXPECT_EQ(result.passed_over[0].why, *c.why);
    } else {
      EXPECT_EQ(result.place, entry.string());
      EXPECT_TRUE(result.at_home);
      EXPECT_NE(result.file, nullptr);
      EXPECT_TRUE(result.passed_over.empty());
    }
  }
  ASSERT_EQ(::chown(home.c_str(), self, self), 0);
  // Without a home, or with a relative one, nothing there is looked at.
  EXPECT_EQ(OpenOnSearchPath("yestral.cfg").place, std::nullopt);
  EXPECT_EQ(OpenOnSearchPath("yestral.cfg", "../home").place, std::nullopt);
  EXPECT_EQ(OpenOnSearchPath("yestral.cfg", home.string()).place, (home / "yestral.cfg").string());
}

// A home that is the current directory does not take the entry the current
// directory passed over, under any of the names that reach it.
TEST_F(FileSearchTest, EntryPassedOverIsNotTakenAtHome) {
  const auto planted = dir_.Write("here/yestral.cfg", "");
  if (::chown(planted.c_str(), 4242, 4242) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (needs root): " << std::strerror(errno);
  }
  const ScopedCurrentDirectory cd(here_);
  const ScopedEnvironment path("PATH", "");
  for (const std::string& home : {here_.string(), Abs("here/../here"), std::string(".")}) {
    SCOPED_TRACE(home);
    const SearchResult result = OpenOnSearchPath("yestral.cfg", home);
    EXPECT_EQ(result.place, std::nullopt);
    EXPECT_EQ(result.file, nullptr);
    ASSERT_EQ(result.passed_over.size(), 1U);
    EXPECT_TRUE(result.passed_over[0].in_current_directory);
  }
}

}  // namespace
}  // namespace yestral::platform
