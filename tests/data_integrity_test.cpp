// The data tools never lose or expose a hand-written byte: files that cannot
// be read or may not be written, links, FIFOs, permissions, two writers at
// once and runs killed half-way, each with the data files compared byte for
// byte afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace yestral {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOutcome;
using testing::ReadWholeFile;
using testing::RunProcess;
using testing::Snapshot;
using testing::TempDir;

// Run as root (as CI runs), the data set belongs to a throw-away user and
// the tools run as that user, so that permissions mean what they mean for
// everyone else; otherwise everything is the user's own already.
constexpr uid_t kUser = 64213;
// Named only in an access control list entry, so it needs no account; it differs from kUser so
// that the entry is not about the file's owner.
constexpr uid_t kOtherUser = 64214;

// The effective id counts, as that is what file permissions are checked against.
bool IsRoot() { return ::geteuid() == 0; }

// Call this last, when every file of the set is there. lchown changes a link itself and not what
// it leads to: chown would hand over the target, such as root's secret file in the link test, and
// would fail on a dangling link. The iterator leaves out the root directory, so that is done on
// its own first.
void GiveToUser(const fs::path& root) {
  if (!IsRoot()) return;
  ASSERT_EQ(::lchown(root.c_str(), kUser, kUser), 0) << std::strerror(errno);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kUser, kUser), 0) << std::strerror(errno);
  }
}

// The words are wrapped from the inside out. As root the result reads: timeout 20, setpriv with
// the user's ids, then the tool and its arguments; otherwise timeout stands right before the tool.
std::vector<std::string> AsUser(std::vector<std::string> words) {
  if (IsRoot()) {
    words.insert(words.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(kUser),
                                 "--regid=" + std::to_string(kUser), "--clear-groups"});
  }
  // A tool that hangs (on a FIFO, say) is stopped and shows as status 124.
  words.insert(words.begin(), {"/usr/bin/timeout", "20"});
  return words;
}

// The program's path becomes the first word. Start hands that word to execve after changing
// directory, and execve searches no PATH, so it has to be a path that holds from anywhere.
std::vector<std::string> Import(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), YESTRAL_IMPORT_PROGRAM);
  return arguments;
}

std::vector<std::string> Check(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), YESTRAL_CHECK_PROGRAM);
  return arguments;
}

// The environment is fixed because the tests compare messages: LC_ALL=C keeps system errors such
// as "Permission denied" in English whatever the machine's language.
ProcessOutcome RunIn(const fs::path& directory, const std::vector<std::string>& words) {
  return RunProcess(directory, words, {"PATH=", "HOME=" + directory.string(), "LC_ALL=C"});
}

// The data directory as it is, without the writers' lock a writer leaves;
// files the user may not read are read all the same, their mode kept.
std::map<std::string, std::string> DataFiles(const fs::path& data) {
  // A map sorts by name, so two snapshots compare equal whatever order the directory lists its
  // entries in.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename();
    if (name == platform::kLockFileName) continue;
    // Links are asked about first because is_directory and is_regular_file follow them: a link
    // replaced by a plain file with the same bytes would otherwise look unchanged.
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      files[name] = "(directory)";
    } else if (!entry.is_regular_file()) {
      // A FIFO is noted but not opened, as reading one without a writer would block.
      files[name] = "(other)";
    } else {
      // The mode is saved before the owner's read bit is added and put back after reading, so a
      // file of mode 0200 is 0600 only for the moment of the read and a later snapshot meets it as
      // it was.
      struct stat info {};
      ::stat(entry.path().c_str(), &info);
      ::chmod(entry.path().c_str(), info.st_mode | S_IRUSR);
      files[name] = ReadWholeFile(entry.path());
      ::chmod(entry.path().c_str(), info.st_mode & 07777);
    }
  }
  return files;
}

// The mask drops the file type and keeps the permissions with the setuid, setgid and sticky bits.
mode_t ModeOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_mode & 07777;
}

void Chmod(const fs::path& file, mode_t mode) { ASSERT_EQ(::chmod(file.c_str(), mode), 0) << file; }

// --- Files that cannot be read, may not be written, or are no files -------------

struct RefusalCase {
  // Shown with a failure through SCOPED_TRACE, since all the cases run in one test.
  const char* name;
  std::function<void(const TempDir&)> prepare;  // beside data/yest.jan and data/yest.jun
  std::vector<std::string> words;               // run in the temporary directory
  const char* error;                            // a part of standard error
};

// Each case must end with status 2, name its reason and leave the data directory byte for byte as
// before. The calendar has a line for June and one for July, so an import has two files to write;
// when July's is refused, June's must stay unchanged too.
TEST(DataIntegrityTest, FilesThatCannotBeReadOrMayNotBeWrittenAreLeftAsTheyWere) {
  const RefusalCase cases[] = {
      {"an unreadable day file", [](const TempDir& dir) { Chmod(dir.path() / "data/yest.jun", 0200); },
       Import({"calendar", "cal", "--into", "data"}), "cannot open data/yest.jun: Permission denied"},
      {"an unreadable witticism file",
       [](const TempDir& dir) {
         dir.Write("data/wit.wit", "W0101 mine\nz\n");
         Chmod(dir.path() / "data/wit.wit", 0);
       },
       Import({"fortune", "fortunes", "--into", "data"}), "cannot open data/wit.wit: Permission denied"},
      {"a directory where a later day file belongs",
       [](const TempDir& dir) { fs::create_directory(dir.path() / "data/yest.jul"); },
       Import({"calendar", "cal", "--into", "data"}), "cannot open data/yest.jul: Is a directory"},
      {"a read-only day file", [](const TempDir& dir) { Chmod(dir.path() / "data/yest.jun", 0444); },
       Import({"calendar", "cal", "--into", "data"}), "data/yest.jun is read-only"},
      {"a read-only day file after one already staged",
       [](const TempDir& dir) { Chmod(dir.Write("data/yest.jul", "S02 mine\r\nz\r\n"), 0444); },
       Import({"calendar", "cal", "--into", "data"}), "data/yest.jul is read-only"},
      {"a FIFO as a data file",
       [](const TempDir& dir) {
         // The file written for every case has to go first, because mkfifo fails on a name that
         // exists.
         fs::remove(dir.path() / "data/yest.jun");
         ASSERT_EQ(::mkfifo((dir.path() / "data/yest.jun").c_str(), 0644), 0);
       },
       Import({"calendar", "cal", "--into", "data"}), "cannot open data/yest.jun: not a regular file"},
      {"a FIFO as the source",
       [](const TempDir& dir) { ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0644), 0); },
       Import({"calendar", "pipe", "--into", "data"}), "cannot open pipe: not a regular file"},
      {"a directory that does not exist", [](const TempDir&) {},
       Import({"calendar", "cal", "--into", "missing/dir"}),
       "cannot take the lock missing/dir/.yestral.lock: No such file or directory"},
      {"--fix on a read-only file", [](const TempDir& dir) { Chmod(dir.path() / "data/yest.jan", 0444); },
       Check({"--fix", "data/yest.jan"}), "data/yest.jan is read-only"},
      {"--fix beside an unreadable file", [](const TempDir& dir) { Chmod(dir.path() / "data/yest.jun", 0); },
       Check({"--fix", "data/yest.jan", "data/yest.jun"}), "cannot open data/yest.jun: Permission denied"},
      {"--fix on a FIFO",
       [](const TempDir& dir) { ASSERT_EQ(::mkfifo((dir.path() / "data/yest.feb").c_str(), 0644), 0); },
       Check({"--fix", "data/yest.jan", "data/yest.feb"}), "cannot open data/yest.feb: not a regular file"},
      {"--fix in a directory the user may not write",
       [](const TempDir& dir) { Chmod(dir.path() / "data", 0555); }, Check({"--fix", "data/yest.jan"}),
       "cannot take the lock data/.yestral.lock: Permission denied"},
  };
  for (const RefusalCase& one : cases) {
    SCOPED_TRACE(one.name);
    // A fresh directory for each case, so that modes and special files of one do not reach the
    // next.
    TempDir dir;
    // The lower-case key gives --fix something to mend; without it an unchanged file would prove
    // nothing about a refused run.
    dir.Write("data/yest.jan", "s01 a key in lower case\r\nz\r\n");
    dir.Write("data/yest.jun", "S01 mine\r\nz\r\n");
    dir.Write("cal", "06/07\tnew\n07/01\tlater\n");
    dir.Write("fortunes", "One.\n%\nTwo.\n");
    // The case's own changes come after the common files, which they alter, and before GiveToUser,
    // so that whatever they create belongs to the user as well.
    one.prepare(dir);
    GiveToUser(dir.path());
    // Taken after prepare, so that the case's own files count as part of what must not change.
    const std::map<std::string, std::string> before =
        fs::exists(dir.path() / "data") ? DataFiles(dir.path() / "data") : std::map<std::string, std::string>{};
    const ProcessOutcome outcome = RunIn(dir.path(), AsUser(one.words));
    // Status 2 also tells a refusal from a hang, which timeout would turn into 124.
    EXPECT_EQ(outcome.status, 2) << outcome.output << outcome.errors;
    EXPECT_NE(outcome.errors.find(one.error), std::string::npos) << outcome.errors;
    // No claim of what was not done.
    EXPECT_EQ(outcome.output.find("record added"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("records added"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("fixed:"), std::string::npos) << outcome.output;
    if (fs::exists(dir.path() / "data")) {
      // One case takes away write permission on the directory; it is given back so that a user
      // other than root can delete the entries afterwards.
      Chmod(dir.path() / "data", 0755);
      EXPECT_EQ(DataFiles(dir.path() / "data"), before);
    }
  }
}

// Replacing a file by renaming another over it needs write permission on the directory and not on
// the file, so --force can work on modes 0444 and 0440. The new file must then take over the old
// one's mode.
TEST(DataIntegrityTest, ForceReplacesAReadOnlyFileAndKeepsItsMode) {
  TempDir dir;
  dir.Write("data/yest.jun", "S01 mine\r\nz\r\n");
  dir.Write("data/yest.jan", "s01 a key in lower case\r\nz\r\n");
  dir.Write("cal", "06/07\tnew\n");
  Chmod(dir.path() / "data/yest.jun", 0444);
  Chmod(dir.path() / "data/yest.jan", 0440);
  GiveToUser(dir.path());
  const ProcessOutcome imported = RunIn(dir.path(), AsUser(Import({"calendar", "cal", "--into", "data", "--force"})));
  EXPECT_EQ(imported.status, 0) << imported.errors;
  // 06/07 is the 7th of June, so the record is S07 in yest.jun. It goes before the closing z and
  // takes the CR LF line ends the file already has.
  EXPECT_EQ(ReadWholeFile(dir.path() / "data/yest.jun"), "S01 mine\r\nS07 new\r\nz\r\n");
  EXPECT_EQ(ModeOf(dir.path() / "data/yest.jun"), 0444);
  const ProcessOutcome fixed = RunIn(dir.path(), AsUser(Check({"--fix", "--force", "data/yest.jan"})));
  EXPECT_EQ(fixed.status, 0) << fixed.errors;
  EXPECT_EQ(ReadWholeFile(dir.path() / "data/yest.jan"), "S01 a key in lower case\r\nz\r\n");
  EXPECT_EQ(ModeOf(dir.path() / "data/yest.jan"), 0440);
}

// A failure to write says so, and the report counts what the file holds.
TEST(DataIntegrityTest, AFixThatCannotBeWrittenClaimsNothing) {
  TempDir dir;
  dir.Write("data/yest.jan", "s01 a key in lower case\r\nz\r\n");
  // Opening a lock file that exists needs no write permission on the directory, so the run gets
  // past the lock and fails only at the replacement.
  dir.Write("data/.yestral.lock", "");
  GiveToUser(dir.path());
  Chmod(dir.path() / "data", 0555);  // the lock file is there, but nothing can be created beside it
  const ProcessOutcome outcome = RunIn(dir.path(), AsUser(Check({"--fix", "data/yest.jan"})));
  // Given back before the first check, so that it happens whatever the checks find.
  Chmod(dir.path() / "data", 0755);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.errors.find("cannot replace data/yest.jan: Permission denied; it is left as it was"),
            std::string::npos)
      << outcome.errors;
  EXPECT_EQ(outcome.output.find("fixed:"), std::string::npos) << outcome.output;
  // The lower-case key is still in the file, so it must be reported as a warning and not as
  // mended.
  EXPECT_NE(outcome.output.find("1 warning in 1 of 1 file"), std::string::npos) << outcome.output;
  EXPECT_EQ(ReadWholeFile(dir.path() / "data/yest.jan"), "s01 a key in lower case\r\nz\r\n");
}

// --- Links --------------------------------------------------------------------------

TEST(DataIntegrityTest, LinksAreFollowedOnlyWhereTheirOwnersAgree) {
  TempDir dir;
  dir.Write("data/yest.jan", "S01 mine\r\nz\r\n");
  dir.Write("elsewhere/kept.jun", "S01 kept elsewhere\r\nz\r\n");
  dir.Write("cal", "06/07\tnew\n07/01\tlater\n");
  // Both targets are relative to data/, where the links stand.
  fs::create_symlink("../elsewhere/kept.jun", dir.path() / "data/yest.jun");
  fs::create_symlink("../elsewhere/new.jul", dir.path() / "data/yest.jul");  // dangling
  GiveToUser(dir.path());
  const ProcessOutcome outcome = RunIn(dir.path(), AsUser(Import({"calendar", "cal", "--into", "data"})));
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  // The new bytes have to go to the file a link leads to; a rename over the link's own name would
  // leave a plain file here and the old text elsewhere.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "data/yest.jun"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "data/yest.jul"));
  EXPECT_EQ(ReadWholeFile(dir.path() / "elsewhere/kept.jun"), "S01 kept elsewhere\r\nS07 new\r\nz\r\n");
  // The dangling link's target is created. With no earlier line ends to follow, the new file gets
  // plain LF.
  EXPECT_EQ(ReadWholeFile(dir.path() / "elsewhere/new.jul"), "S01 later\nz\n");
}

TEST(DataIntegrityTest, RootDoesNotWriteThroughAUsersLinkToAnotherUsersFile) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to give the link to another user";
  TempDir user;
  // A second directory that is not passed to GiveToUser, so it and the secret stay root's while
  // the links to them become the user's.
  TempDir root_only;
  const fs::path secret = root_only.Write("secret", "root's own\n");
  Chmod(secret, 0600);
  user.Write("data/yest.jan", "S01 mine\r\nz\r\n");
  user.Write("cal", "01/07\tnew\n06/07\tnew\n");
  fs::create_symlink(secret, user.path() / "data/yest.jun");
  fs::create_symlink(root_only.path() / "planted", user.path() / "data/yest.jul");  // dangling into root's
  user.Write("cal2", "07/01\tnew\n");
  GiveToUser(user.path());
  const auto before = DataFiles(user.path() / "data");
  // The first source has a line for January, an ordinary file, and one for June, a link to root's
  // file: the refusal must hold back January as well. The second leads through the dangling July
  // link, where writing would create a file in root's directory.
  for (const char* source : {"cal", "cal2"}) {
    // The words are not wrapped in AsUser: the import runs as root, who could write to both
    // targets.
    const ProcessOutcome outcome = RunIn(user.path(), Import({"calendar", source, "--into", "data"}));
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_NE(outcome.errors.find("is a symbolic link of another user"), std::string::npos) << outcome.errors;
    EXPECT_EQ(DataFiles(user.path() / "data"), before);
  }
  EXPECT_EQ(ReadWholeFile(secret), "root's own\n");
  // exists() is false for a missing file, so this shows that nothing was created through the
  // dangling link.
  EXPECT_FALSE(fs::exists(root_only.path() / "planted"));
}

// --- What a replaced file keeps ----------------------------------------------------

TEST(DataIntegrityTest, AMendedFileKeepsItsOwnerModeAclAndExtendedAttributes) {
  TempDir dir;
  const fs::path file = dir.Write("yest.jan", "s01 a key in lower case\r\nz\r\n");
  // The mode is set before the access control list, because on a file with such a list chmod
  // changes the list's mask and could cut the rights of the entry just added.
  Chmod(file, 0640);
  const ProcessOutcome acl =
      RunIn(dir.path(), {"/usr/bin/setfacl", "-m", "u:" + std::to_string(kOtherUser) + ":rw", file.string()});
  const ProcessOutcome attribute =
      RunIn(dir.path(), {"/usr/bin/setfattr", "-n", "user.origin", "-v", "typed by hand", file.string()});
  // Without support for both there is nothing to be kept, so the test is skipped and not failed.
  if (acl.status != 0 || attribute.status != 0) {
    GTEST_SKIP() << "this file system keeps no ACL or user attribute here: " << acl.errors << attribute.errors;
  }
  if (IsRoot()) {
    ASSERT_EQ(::chown(file.c_str(), kUser, kUser), 0);
  }
  // getfacl is asked to leave out its header, which names owner and group; those are compared by
  // stat further down.
  const auto show = [&] {
    return RunIn(dir.path(), {"/usr/bin/getfacl", "-cp", file.string()}).output +
           RunIn(dir.path(), {"/usr/bin/getfattr", "-d", file.string()}).output;
  };
  const std::string before = show();
  struct stat old_info {};
  // Taken before the run, since afterwards the name leads to another file.
  ASSERT_EQ(::stat(file.c_str(), &old_info), 0);
  // Root mends the user's file, as with sudo: it stays the user's.
  const ProcessOutcome outcome = RunIn(dir.path(), Check({"--fix", "yest.jan"}));
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(ReadWholeFile(file), "S01 a key in lower case\r\nz\r\n");
  EXPECT_EQ(show(), before);
  // Guards the comparison above, which would also hold if the attribute was missing from both
  // outputs.
  EXPECT_NE(before.find("typed by hand"), std::string::npos) << before;
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The old file still exists while its replacement is written, so the two cannot share an inode
  // number; an equal number would mean the bytes were written in place.
  EXPECT_NE(info.st_ino, old_info.st_ino) << "replaced, not written in place";
  EXPECT_EQ(info.st_uid, old_info.st_uid);
  EXPECT_EQ(info.st_gid, old_info.st_gid);
  EXPECT_EQ(outcome.output.find("could not keep"), std::string::npos) << outcome.output;
}

// --- Changes made by someone else ------------------------------------------------------

TEST(DataIntegrityTest, AFileChangedSinceItWasReadIsNotReplaced) {
  TempDir dir;
  const fs::path file = dir.Write("yest.jun", "S01 mine\nz\n");
  // The change can come at two moments, and each has its own guard: StageReplacement must notice
  // one made since the read, CommitStagedFile one made after staging.
  for (const bool before_staging : {true, false}) {
    SCOPED_TRACE(before_staging ? "changed before staging" : "changed before the rename");
    dir.Write("yest.jun", "S01 mine\nz\n");
    const platform::FileBytes original = platform::ReadFileForReplacing(file.string(), 1024);
    ASSERT_EQ(original.outcome, platform::ReadOutcome::kRead);
    // Declared inside the loop, so each round starts with nothing staged.
    std::optional<platform::StagedFile> staged;
    std::string reason;
    if (!before_staging) staged = platform::StageReplacement(original, "S01 mine\nS07 new\nz\n", &reason);
    // An editor saves the file through a new one of its own.
    dir.Write("yest.jun.editor", "S01 mine, edited\nz\n");
    // The rename puts a different file under the same name, as many editors do when they save.
    fs::rename(dir.path() / "yest.jun.editor", file);
    if (before_staging) {
      EXPECT_FALSE(platform::StageReplacement(original, "S01 mine\nS07 new\nz\n", &reason));
    } else {
      ASSERT_TRUE(staged);
      EXPECT_FALSE(platform::CommitStagedFile(*staged, &reason));
    }
    EXPECT_NE(reason.find("changed"), std::string::npos) << reason;
    // The editor's version wins; the bytes prepared from the older text are dropped.
    EXPECT_EQ(ReadWholeFile(file), "S01 mine, edited\nz\n");
    // The editor's file was renamed away, so only yest.jun may remain. In the second round the
    // staged object is still alive here, so the failed commit must itself have removed its file.
    EXPECT_EQ(Snapshot(dir.path()).size(), 1U) << "no staged file left";
  }
}

// Appends through the name, as `>>` does: opened, written and closed.
void AppendLine(const fs::path& file, std::string_view line) {
  const int appender = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(appender, 0) << std::strerror(errno);
  ASSERT_EQ(::write(appender, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::close(appender);
}

// A program that takes no lock appends to a data file at each moment of its
// replacement; the tool mends what it read (its first key in upper case)
// and lets the bytes go before staging, as the importer does. Every
// appended line ends up once in the new file, after what the tool wrote.
TEST(DataIntegrityTest, LinesAppendedByAnotherProgramAreCarriedIntoTheNewFile) {
  enum class Moment { kWhileRead, kAfterRead, kAfterStaging, kThroughAnOpenDescriptor };
  for (const Moment moment : {Moment::kWhileRead, Moment::kAfterRead, Moment::kAfterStaging,
                              Moment::kThroughAnOpenDescriptor}) {
    SCOPED_TRACE(static_cast<int>(moment));
    TempDir dir;
    const fs::path file = dir.Write("yest.jun", "s01 mine\nz\n");
    if (moment == Moment::kWhileRead) {
#if YESTRAL_FAULT_SEAM  // the moment inside a read is reached in the test builds only
      platform::RunBefore(platform::Fault::kRead, [&file] { AppendLine(file, "S02 while read\n"); });
#else
      continue;
#endif
    }
    platform::FileBytes original = platform::ReadFileForReplacing(file.string(), 1024);
    ASSERT_EQ(original.outcome, platform::ReadOutcome::kRead);
    const std::string read = std::move(original.bytes);
    original.bytes.clear();
    if (moment == Moment::kAfterRead) AppendLine(file, "S02 after the read\n");
    std::string reason;
    const std::optional<platform::StagedFile> staged =
        platform::StageReplacement(original, "S" + read.substr(1), &reason);
    ASSERT_TRUE(staged) << reason;
    if (moment == Moment::kAfterStaging) AppendLine(file, "S02 after staging\n");
    const int held = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    if (moment == Moment::kThroughAnOpenDescriptor) {
      ASSERT_EQ(::write(held, "S02 held\n", 9), 9);
    }
    ASSERT_TRUE(platform::CommitStagedFile(*staged, &reason)) << reason;
    const std::string appended = moment == Moment::kWhileRead                 ? "S02 while read\n"
                                 : moment == Moment::kAfterRead               ? "S02 after the read\n"
                                 : moment == Moment::kAfterStaging            ? "S02 after staging\n"
                                                                              : "S02 held\n";
    EXPECT_EQ(ReadWholeFile(file), "S01 mine\nz\n" + appended);
    // After the replacement, the descriptor opened before it writes into the
    // old file, which no name reaches.
    ASSERT_EQ(::write(held, "S03 too late\n", 13), 13);
    ::close(held);
    EXPECT_EQ(ReadWholeFile(file), "S01 mine\nz\n" + appended);
    EXPECT_EQ(Snapshot(dir.path()).size(), 1U) << "no staged file left";
  }
  platform::ClearFaults();
}

// A program that appends a line at a time to `file`, as fast as it can
// (paced, so that the file stays small), until it is stopped; the lines are
// "<key> appended N".
class Appender {
 public:
  Appender(fs::path file, std::string key)
      : file_(std::move(file)), key_(std::move(key)), thread_([this] { Run(); }) {}
  ~Appender() { Stop(); }
  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;

  // Stops it; the number of lines it appended.
  int Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return appended_;
  }

 private:
  void Run() {
    while (!stop_) {
      const std::string line = key_ + " appended " + std::to_string(appended_) + "\n";
      const int descriptor = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (descriptor < 0) return;
      const bool whole = ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      ::close(descriptor);
      if (!whole) return;
      ++appended_;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  fs::path file_;
  std::string key_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> appended_ = 0;
  std::thread thread_;
};

// How often each line is in `file`.
std::map<std::string, int> LinesOf(const fs::path& file) {
  std::map<std::string, int> lines;
  std::istringstream bytes(ReadWholeFile(file));
  for (std::string line; std::getline(bytes, line);) ++lines[line];
  return lines;
}

// yestral-import beside a program that appends a line at a time for as long
// as the imports run: every import succeeds, and every line, appended or
// imported, is in the file once.
TEST(DataIntegrityTest, ImportsBesideAnAppenderKeepEveryLine) {
  TempDir dir;
  const fs::path file = dir.Write("data/yest.jun", "S01 mine\nz\n");
  Appender appender(file, "S02");
  constexpr std::size_t kImports = 30;
  std::vector<ProcessOutcome> outcomes;
  for (std::size_t i = 0; i < kImports; ++i) {
    dir.Write("cal", "06/07\tImported " + std::to_string(i) + "\n");
    outcomes.push_back(RunIn(dir.path(), Import({"calendar", "cal", "--into", "data"})));
  }
  const int appended = appender.Stop();
  std::map<std::string, int> lines = LinesOf(file);
  for (std::size_t i = 0; i < kImports; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outcomes[i].status, 0) << outcomes[i].errors;
    EXPECT_EQ(lines["S07 Imported " + std::to_string(i)], 1);
  }
  EXPECT_GT(appended, 0);
  for (int i = 0; i < appended; ++i) {
    ASSERT_EQ(lines["S02 appended " + std::to_string(i)], 1) << "appended line " << i;
  }
  const std::map<std::string, std::string> left = Snapshot(dir.path() / "data");
  EXPECT_TRUE(std::ranges::none_of(left, [](const auto& entry) { return entry.first.starts_with(".yestral-new"); }));
}

// --fix beside the same appender, whose lines (in a file without an end
// word) each need a mend: every fix replaces the file, and every appended
// line is there once, mended or still to be.
TEST(DataIntegrityTest, FixesBesideAnAppenderKeepEveryLine) {
  TempDir dir;
  const fs::path file = dir.Write("yest.jun", "s01 mine\n");
  Appender appender(file, "s02");
  constexpr std::size_t kFixes = 30;
  std::vector<ProcessOutcome> outcomes;
  for (std::size_t i = 0; i < kFixes; ++i) outcomes.push_back(RunIn(dir.path(), Check({"--fix", "yest.jun"})));
  const int appended = appender.Stop();
  std::map<std::string, int> lines = LinesOf(file);
  for (const ProcessOutcome& outcome : outcomes) {
    // The end word still missing is a warning; nothing was refused.
    EXPECT_EQ(outcome.status, 1) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("changed"), std::string::npos) << outcome.errors;
  }
  EXPECT_EQ(lines["S01 mine"], 1);
  EXPECT_GT(appended, 0);
  for (int i = 0; i < appended; ++i) {
    const std::string number = " appended " + std::to_string(i);
    ASSERT_EQ(lines["S02" + number] + lines["s02" + number], 1) << "appended line " << i;
  }
  const std::map<std::string, std::string> left = Snapshot(dir.path());
  EXPECT_TRUE(std::ranges::none_of(left, [](const auto& entry) { return entry.first.starts_with(".yestral-new"); }));
}

TEST(DataIntegrityTest, AFileChangedInPlaceIsNotReplaced) {
  TempDir dir;
  const fs::path file = dir.Write("yest.jun", "s01 mine\nz\n");
  const platform::FileBytes original = platform::ReadFileForReplacing(file.string(), 1024);
  std::string reason;
  std::optional<platform::StagedFile> staged = platform::StageReplacement(original, "S01 mine\nz\n", &reason);
  ASSERT_TRUE(staged) << reason;
  // Written over in place, and longer: no append.
  const int writer = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::pwrite(writer, "S09 theirs\nz\n", 13, 0), 13);
  ::close(writer);
  EXPECT_FALSE(platform::CommitStagedFile(*staged, &reason));
  EXPECT_NE(reason.find("changed"), std::string::npos) << reason;
  EXPECT_EQ(ReadWholeFile(file), "S09 theirs\nz\n");
  EXPECT_EQ(Snapshot(dir.path()).size(), 1U) << "no staged file left";
}

// --- Two writers, and runs killed half-way -------------------------------------------

// Starts `words` in `directory`; with `errors`, its standard error is the
// writing end of a pipe whose reading end `errors` is given.
pid_t Start(const fs::path& directory, const std::vector<std::string>& words, int* errors = nullptr) {
  int pipe_ends[2] = {-1, -1};
  if (errors != nullptr && ::pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(errors != nullptr ? pipe_ends[1] : null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    char path[] = "PATH=";
    char* environment[] = {path, nullptr};
    ::execve(argv[0], argv.data(), environment);
    ::_exit(127);
  }
  if (errors != nullptr) {
    ::close(pipe_ends[1]);
    *errors = pipe_ends[0];
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program ended by a signal gives -1, which cannot be mistaken for an exit status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A day file of about `megabytes`, so that two writers' reading and writing
// overlap, and a kill finds a writer half-way.
std::string LargeDayFile(std::size_t megabytes) {
  std::string bytes;
  // The number makes each line different, so a line lost, doubled or moved shows in a comparison
  // of the whole text.
  for (int line = 0; bytes.size() < megabytes * 1024 * 1024; ++line) {
    bytes += "S01 hand-written line " + std::to_string(line) + " of many\r\n";
  }
  // The closing z with its CR LF is 3 bytes, which the tests cut off to get the hand-written lines
  // alone.
  return bytes + "z\r\n";
}

// Three runs change one file at the same time: a calendar line, a birthday and a correction. Had
// one written back a text it read before another's change, that change would be missing from the
// result.
TEST(DataIntegrityTest, TwoWritersAtOnceBothFindTheirWorkInTheResult) {
  const std::string large = LargeDayFile(1);
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(trial);
    TempDir dir;
    // The lower-case s02 stands at the very start, so the mended key can be looked for with
    // starts_with.
    dir.Write("data/yest.jun", "s02 to be mended\r\n" + large);
    dir.Write("cal", "06/07\tfrom the calendar\n");
    // The birthday --0607 has no year; it is the 7th of June, which gives B07 in the same file as
    // the calendar's S07.
    dir.Write("cards.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Bea\nBDAY:--0607\nEND:VCARD\n");
    const pid_t calendar = Start(dir.path(), Import({"calendar", "cal", "--into", "data"}));
    const pid_t cards = Start(dir.path(), Import({"vcard", "cards.vcf", "--into", "data"}));
    const pid_t fix = Start(dir.path(), Check({"--fix", "data/yest.jun"}));
    // All three must have ended before the result is read, or a later rename could still change
    // it.
    const int calendar_status = Wait(calendar);
    const int cards_status = Wait(cards);
    const int fix_status = Wait(fix);
    const std::string result = ReadWholeFile(dir.path() / "data/yest.jun");
    // Each waits for the lock in turn, so each does its work; without the
    // lock, the check before each rename would stop the later ones instead.
    EXPECT_EQ(calendar_status, 0);
    EXPECT_EQ(cards_status, 0);
    EXPECT_EQ(fix_status, 0);
    if (calendar_status == 0) {
      EXPECT_NE(result.find("S07 from the calendar\r\n"), std::string::npos);
    }
    if (cards_status == 0) {
      EXPECT_NE(result.find("B07 Bea\r\n"), std::string::npos);
    }
    if (fix_status == 0) {
      EXPECT_TRUE(result.starts_with("S02 to be mended\r\n"));
    }
    // New records go between the hand-written lines and the closing z, so those lines must still
    // stand there in one unbroken piece.
    EXPECT_NE(result.find(large.substr(0, large.size() - 3)), std::string::npos) << "every hand-written line kept";
  }
}

TEST(DataIntegrityTest, AWriterWaitsForTheLockAndSaysWhoHoldsIt) {
  TempDir dir;
  dir.Write("data/yest.jun", "S01 mine\r\nz\r\n");
  dir.Write("cal", "06/07\tnew\n");
  platform::LockFailure failure;
  std::optional<platform::WriterLock> lock =
      platform::LockDirectoriesOf({(dir.path() / "data/yest.jun").string()}, {}, failure);
  ASSERT_TRUE(lock) << failure.reason;
  int errors = -1;
  const pid_t writer = Start(dir.path(), Import({"calendar", "cal", "--into", "data"}), &errors);
  ASSERT_GT(writer, 0);
  // The lock is let go once the writer says that it waits.
  const std::string waiting = "waiting for process " + std::to_string(::getpid());
  std::string said;
  char buffer[512];
  for (ssize_t got = 0; (got = ::read(errors, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
    if (said.find(waiting) != std::string::npos) lock.reset();
  }
  ::close(errors);
  lock.reset();
  EXPECT_EQ(Wait(writer), 0) << said;
  EXPECT_NE(said.find(waiting), std::string::npos) << said;
  EXPECT_EQ(ReadWholeFile(dir.path() / "data/yest.jun"), "S01 mine\r\nS07 new\r\nz\r\n");
}

// A writer killed at any moment may leave the whole old file or the whole new one, but no mixture.
// What it left beside them is for the next run to clear, judged by the process id in the staged
// file's name.
TEST(DataIntegrityTest, KilledRunsLeaveTheOldOrTheNewFileAndTheNextRunClearsWhatTheyLeft) {
  TempDir dir;
  const std::string large = LargeDayFile(2);
  dir.Write("data/yest.jun", large);
  dir.Write("cal", "06/07\tnew\n");
  // A staged file of a writer still running stays; one of a writer gone goes.
  const pid_t gone = Start(dir.path(), {"/bin/true"});
  // Once waited for, the process is gone and its id can stand for a writer that was killed.
  Wait(gone);
  dir.Write("data/.yestral-new." + std::to_string(gone) + ".yest.jun.AbCdEf", "left by a killed run");
  // This test's own id stands for a writer still at work, as it runs until the end.
  const std::string live = ".yestral-new." + std::to_string(::getpid()) + ".yest.jun.GhIjKl";
  dir.Write("data/" + live, "still being written");
  // The expected file: the closing z taken off, the new record added, and the z put back.
  const std::string imported = large.substr(0, large.size() - 3) + "S07 new\r\nz\r\n";
  // A fixed seed gives the same delays each time the test runs; where they catch the writer still
  // varies.
  std::mt19937 random(20261224);
  for (int run = 0; run < 8; ++run) {
    const pid_t pid = Start(dir.path(), Import({"calendar", "cal", "--into", "data"}));
    // Anywhere from 0 to 60 milliseconds, so that a kill may come before the program has started,
    // during its work or after it is done. A finished child keeps its id until Wait, so the signal
    // cannot reach another process.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60'000)(random)));
    ::kill(pid, SIGKILL);
    Wait(pid);
    const std::string now = ReadWholeFile(dir.path() / "data/yest.jun");
    // Both texts are allowed because a run may finish before its kill. Later runs then import the
    // same line again, and the file must still hold it only once.
    EXPECT_TRUE(now == large || now == imported) << "run " << run << ": " << now.size() << " bytes";
  }
  // One run that is left to finish, which has to bring the file to its final state and clear away
  // the leftovers.
  EXPECT_EQ(Wait(Start(dir.path(), Import({"calendar", "cal", "--into", "data"}))), 0);
  EXPECT_EQ(ReadWholeFile(dir.path() / "data/yest.jun"), imported);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path() / "data")) names.push_back(entry.path().filename());
  // Directory order is arbitrary, so the names are sorted. The staged file comes before the lock
  // because '-' sorts before '.'.
  std::ranges::sort(names);
  // The dead writer's file and those of the killed runs are gone, while the live writer's file
  // stays. The lock file stays as well.
  EXPECT_EQ(names, (std::vector<std::string>{live, ".yestral.lock", "yest.jun"}));
}

// --- Where staged files stand ---------------------------------------------------------

TEST(DataIntegrityTest, AStagedFileOfAKilledRunBesideALinkedFileIsRemovedByTheNextFix) {
  TempDir dir;
  const fs::path target = dir.Write("elsewhere/yest.jun", "s01 mine\nz\n");
  fs::create_directories(dir.path() / "data");
  fs::create_symlink(target, dir.path() / "data/yest.jun");
  const pid_t gone = Start(dir.path(), {"/bin/true"});
  Wait(gone);
  const std::string stale = ".yestral-new." + std::to_string(gone) + ".yest.jun.AbCdEf";
  dir.Write("elsewhere/" + stale, "left by a killed run");
  const ProcessOutcome outcome = RunIn(dir.path(), Check({"--fix", "data/yest.jun"}));
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(ReadWholeFile(target), "S01 mine\nz\n");
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere" / stale));
  EXPECT_EQ(Snapshot(dir.path() / "elsewhere").size(), 1U);
}

TEST(DataIntegrityTest, AFileOfTheLongestNameIsMended) {
  for (const std::size_t length : {230U, 250U, 255U}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string name = std::string(length - 4, 'j') + ".jun";
    const fs::path file = dir.Write(name, "s01 mine\nz\n");
    const platform::FileBytes original = platform::ReadFileForReplacing(file.string(), 1024);
    std::string reason;
    std::optional<platform::StagedFile> staged = platform::StageReplacement(original, "S01 mine\nz\n", &reason);
    ASSERT_TRUE(staged) << reason;
    EXPECT_LE(fs::path(staged->staged_name).filename().string().size(), 255U);
    ASSERT_TRUE(platform::CommitStagedFile(*staged, &reason)) << reason;
    EXPECT_EQ(ReadWholeFile(file), "S01 mine\nz\n");
    EXPECT_EQ(Snapshot(dir.path()).size(), 1U) << "no staged file left";
  }
}

}  // namespace
}  // namespace yestral
