// yestral-setup --mail: the address given to the package's mail service in
// a drop-in, the timer turned on through systemctl --user (a fake one here),
// and the units with the drop-in as systemd-analyze verify reads them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace yestral {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::TempDir;
using Outcome = testing::ProcessOutcome;

// The test that uses this tool skips itself when it is not installed.
constexpr const char* kSystemdAnalyze = "/usr/bin/systemd-analyze";

// Each test gets a fresh fixture, so it starts from a home that a plain yestral-setup run has
// already configured, with no mail address given and a systemctl that only notes its calls.
class DailyMailTest : public ::testing::Test {
 protected:
  DailyMailTest() {
    // systemctl as the test's own, which notes how it was called.
    Tool("systemctl", "printf '%s\\n' \"$*\" >> \"$0.calls\"\n");
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and gtest does
    // not allow that in a constructor.
    EXPECT_EQ(RunSetup({}).status, 0);
  }

  // Writing a name again replaces the earlier script, which is how a test swaps in a systemctl
  // that fails.
  void Tool(const std::string& name, const std::string& script) const {
    const fs::path file = tools_.Write(name, "#!/bin/sh\n" + script);
    fs::permissions(file, fs::perms::owner_all);
  }

  Outcome RunSetup(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words = {YESTRAL_SETUP_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The tools directory stands first in PATH, so the fake systemctl is found before a real one
    // in /usr/bin.
    return testing::RunProcess(home_.path(), words,
                               {"HOME=" + home_.path().string(), "PATH=" + tools_.path().string() + ":/usr/bin:/bin",
                                "YESTRAL_EXAMPLES_DIR=" YESTRAL_EXAMPLES});
  }

  [[nodiscard]] fs::path UserUnits() const { return home_.path() / ".config/systemd/user"; }
  [[nodiscard]] fs::path DropIn() const { return UserUnits() / "yestral-mail.service.d/address.conf"; }
  // The fake appends its arguments, joined by spaces, as one line per call to a file beside
  // itself. Without that file there was no call, and the result is empty.
  [[nodiscard]] std::string Calls() const {
    const fs::path calls = tools_.path() / "systemctl.calls";
    return fs::exists(calls) ? ReadWholeFile(calls) : "";
  }

  TempDir home_;
  TempDir tools_;
};

TEST_F(DailyMailTest, TheAddressGoesToTheServiceAndTheTimerIsTurnedOn) {
  const Outcome set_up = RunSetup({"--mail", "Ann \"the\" 100% <ann@example.org>"});
  ASSERT_EQ(set_up.status, 0) << set_up.errors;
  EXPECT_NE(set_up.output.find("Turned on yestral-mail.timer"), std::string::npos) << set_up.output;
  // Inside the quoted assignment each double quote needs a backslash, and a percent sign is
  // doubled because systemd expands % specifiers: 100% is written as 100%%.
  EXPECT_EQ(ReadWholeFile(DropIn()),
            "# Written by yestral-setup --mail: where the daily mail of yestral-mail.timer goes.\n"
            "[Service]\n"
            "Environment=\"YESTRAL_MAIL_TO=Ann \\\"the\\\" 100%% <ann@example.org>\"\n");
  // The reload comes first, so that the user manager knows the drop-in before the timer starts.
  // The exact match also shows that the constructor's plain run called systemctl not at all.
  EXPECT_EQ(Calls(), "--user daemon-reload\n--user enable --now yestral-mail.timer\n");

  // Another address takes the place of the first.
  ASSERT_EQ(RunSetup({"--mail", "bob@example.org"}).status, 0);
  EXPECT_NE(ReadWholeFile(DropIn()).find("\"YESTRAL_MAIL_TO=bob@example.org\"\n"), std::string::npos);
}

TEST_F(DailyMailTest, TheUnitsAndTheDropInVerify) {
  if (::access(kSystemdAnalyze, X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed (make test installs systemd)";
  ASSERT_EQ(RunSetup({"--mail", "Ann \"the\" 100% <ann@example.org>"}).status, 0);
  // The units as the package installs them, the service naming the program
  // just built, which verify requires to exist.
  std::string service = ReadWholeFile(fs::path(YESTRAL_UNITS) / "yestral-mail.service");
  const std::size_t command = service.find("ExecStart=");
  ASSERT_NE(command, std::string::npos);
  const std::size_t arguments = service.find(" --to ${YESTRAL_MAIL_TO}\n", command);
  ASSERT_NE(arguments, std::string::npos) << service;
  // Only the part from "ExecStart=" up to " --to" is exchanged, so the packaged arguments are
  // still what verify reads. Both positions were asserted first, as replace throws on a start of
  // npos.
  service.replace(command, arguments - command, std::string("ExecStart=") + YESTRAL_MAIL_PROGRAM);
  const std::string timer = ReadWholeFile(fs::path(YESTRAL_SOURCE_UNITS) / "yestral-mail.timer");
  // The leading newline ties the setting to the start of a line, so a commented-out one does not
  // match.
  EXPECT_NE(timer.find("\nPersistent=true\n"), std::string::npos);
  EXPECT_NE(timer.find("\nOnCalendar=*-*-* 07:00:00\n"), std::string::npos);
  // The units go beside the drop-in's directory, yestral-mail.service.d, so that systemd applies
  // the address to this service.
  home_.Write(".config/systemd/user/yestral-mail.service", service);
  home_.Write(".config/systemd/user/yestral-mail.timer", timer);
  const fs::path runtime = home_.path() / "run";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const Outcome verified = testing::RunProcess(
      home_.path(),
      {kSystemdAnalyze, "--user", "--man=no", "verify", (UserUnits() / "yestral-mail.timer").string(),
       (UserUnits() / "yestral-mail.service").string()},
      {"HOME=" + home_.path().string(), "XDG_RUNTIME_DIR=" + runtime.string(), "PATH=/usr/bin:/bin"});
  EXPECT_EQ(verified.status, 0) << verified.errors;
  // verify can print warnings and still exit with 0, so the status alone would not show them.
  EXPECT_EQ(verified.errors + verified.output, "") << "any remark counts";
}

TEST_F(DailyMailTest, WhatCannotBeSetUpIsRefusedWithNothingWritten) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string told;
  } cases[] = {
      {{"--mail", "ann@example.org\nBcc: eve@example.org"}, 1, "a line end"},
      {{"--mail", "ann@example.org%\r"}, 1, "a line end"},
      {{"--mail", ""}, 2, "not an empty value"},
      {{"--mail", "ann@example.org", "--login"}, 2, "cannot be given together"},
      {{"--mail", "ann@example.org", "--ahead", "3"}, 2, "cannot be given together"},
  };
  for (const auto& c : cases) {
    const Outcome refused = RunSetup(c.arguments);
    EXPECT_EQ(refused.status, c.status) << c.arguments[1];
    EXPECT_NE(refused.errors.find(c.told), std::string::npos) << refused.errors;
    EXPECT_FALSE(fs::exists(DropIn())) << c.arguments[1];
  }
  // This comes after the loop because the cases share one home, and they need it configured to be
  // refused for their own reasons.
  fs::remove(home_.path() / "yestral.cfg");
  const Outcome unconfigured = RunSetup({"--mail", "ann@example.org"});
  EXPECT_EQ(unconfigured.status, 1);
  EXPECT_NE(unconfigured.errors.find("run yestral-setup first"), std::string::npos) << unconfigured.errors;
  EXPECT_FALSE(fs::exists(DropIn()));
  // This covers every run so far, the constructor's included.
  EXPECT_EQ(Calls(), "");
}

TEST_F(DailyMailTest, ATimerThatCannotBeTurnedOnIsToldWithTheCommandsToDoIt) {
  Tool("systemctl", "echo 'Failed to connect to bus' >&2\nexit 1\n");
  const Outcome set_up = RunSetup({"--mail", "ann@example.org"});
  EXPECT_EQ(set_up.status, 2);
  // Unlike a refusal, this failure leaves the address written, so the commands told are all that
  // remains to be done.
  EXPECT_TRUE(fs::exists(DropIn()));
  EXPECT_NE(set_up.errors.find("turn the timer on in your session with: systemctl --user daemon-reload && systemctl"
                               " --user enable --now yestral-mail.timer"),
            std::string::npos)
      << set_up.errors;
}

}  // namespace
}  // namespace yestral
