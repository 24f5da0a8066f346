// yestral-mail end to end: the message as Python's email package reads it,
// against the plain preview; the page in headless chromium, as its text and
// as a screenshot; a fake mail program, a failing one and a missing one; a
// real mail path (msmtp to a local aiosmtpd); the desktop notice through a
// fake notify-send; and every wrong usage.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace yestral {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using Outcome = testing::ProcessOutcome;

// Background hands the first of these to execve, which searches no PATH, so they have to be
// absolute.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kMsmtp = "/usr/bin/msmtp";

// The day the tests deliver: a Monday, with the early reminder.
constexpr int kYear = 2027;
// These feed the clock that Mail sets, but the same day is written out elsewhere: "2027-01-04" in
// PlainPreview, "S04" and "B04" in kJanuary, "W0104" in the witticisms, and the expected subjects
// and Date header. Change them together, or ReadAsPython compares the bulletins of two different
// days.
constexpr int kMonth = 1;
constexpr int kDay = 4;

// Each section's colour as the page shows it.
const std::vector<std::string> kSectionColours = {"magenta=#ff55ff", "cyan=#55ffff", "yellow=#ffff55",
                                                  "white=#ffffff",   "green=#55ff55", "red=#ff5555"};

// A day whose records hold markup, other characters than ASCII, a byte
// that is no UTF-8, colour sequences, and shell words; birthdays in the
// next days for Coming up.
const char* const kJanuary =
    "S04 1948: <b>Burma</b> gains independence & \"others\" follow\n"
    "S04 Caf\xC3\xA9 opens its doors, na\xC3\xAFve r\xC3\xA9sum\xC3\xA9s \xE2\x98\x95\n"
    "B04 Isaac Newton, physicist (1643)\n"
    "B04 Tom & Jerry \xFF the cat\n"
    "B04 $(touch pwned) `touch pwned` a \x1b[31mred\x1b[0m word\n"
    "B05 \xC3\x85sa \xC3\x96" "berg (1990)\n"
    "B06 Someone <else>\n"
    "z\n";
// The <i> here and the <b> in kJanuary are what the first test looks for in the page: either tag
// found unescaped means a record was taken as markup.
const char* const kWitticisms = "W0104 Patience & <i>time</i> are the same friend.\nz\n";

// False for a missing file as well as for one without execute permission, so the tests with real
// programs skip in both cases.
bool IsExecutable(const char* name) { return ::access(name, X_OK) == 0; }

// A line end at the very end of the text adds no empty last line, and an empty text gives no
// lines. Blank lines in the middle are kept as empty strings.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The plain text a mail carries for the plain preview: the byte that is no
// UTF-8 as U+FFFD.
std::string InUtf8(std::string text) {
  // The replacement holds no 0xFF, so searching again from the same place moves on and the loop
  // ends. Only 0xFF is handled, the one byte of kJanuary that is no UTF-8; a record with another
  // invalid byte would need more here.
  for (std::size_t at = text.find('\xFF'); at != std::string::npos; at = text.find('\xFF', at)) {
    text.replace(at, 1, "\xEF\xBF\xBD");
  }
  return text;
}

// GoogleTest constructs the fixture anew for each test, so a test may remove or overwrite a data
// file without another one noticing.
class MailTest : public ::testing::Test {
 protected:
  MailTest() {
    // From 4 January the look-ahead reaches the birthdays of the 5th and the 6th in kJanuary.
    // IntoReadsTheDataFilesOfADirectoryInTheirEncoding counts on this setting staying behind in
    // this directory.
    data_.Write("yestral.cfg", "\nbulletin.txt\nahead 3\n");
    // These months hold no records, so the December and February dates in
    // TheSubjectNamesTheDateAsGiven also show that a day without records still makes a message.
    for (const char* month : {"feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}) {
      data_.Write(std::string("yest.") + month, "z\n");
    }
    data_.Write("yest.jan", kJanuary);
    data_.Write("wit.wit", kWitticisms);
  }

  // A program of the test's own on PATH, a shell script.
  std::string Tool(const std::string& name, const std::string& script) const {
    // The scripts write beside themselves through "$0", which is the script's own path, so a test
    // finds the results at the returned path plus ".arguments" or ".message". Calling this again
    // with the same name must replace the script: the failing mail programs and the second
    // notify-send depend on that.
    const std::filesystem::path file = tools_.Write(name, "#!/bin/sh\n" + script);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file.string();
  }

  // The tools directory comes first on PATH, so a fake notify-send is found before an installed
  // one. HOME is an empty directory unless a test writes there, which keeps the user's own msmtp
  // configuration out. TZ=UTC is why the expected Date header ends in +0000.
  std::vector<std::string> Environment() const {
    return {"PATH=" + tools_.path().string() + ":/usr/bin:/bin", "TZ=UTC", "HOME=" + home_.path().string()};
  }

  // yestral-mail at noon UTC of the test's day, in the data directory.
  Outcome Mail(const std::vector<std::string>& arguments,
               const std::optional<std::filesystem::path>& output = std::nullopt) const {
    // The program works in the data directory, so a relative name such as "page.html" lands in
    // data_. With `output` given, the callers read what was printed from that file instead of from
    // the outcome.
    std::vector<std::string> words = {YESTRAL_MAIL_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return testing::RunProcess(data_.path(), testing::AtMoment(testing::NoonUtc(kYear, kMonth, kDay), words),
                               Environment(), output);
  }

  // The day is given as an option and not through the clock, so this preview does not depend on
  // how Mail sets the time.
  Outcome PlainPreview() const {
    return testing::RunProcess(data_.path(), {YESTRAL_CHECK_PROGRAM, "--date", "2027-01-04", "--plain"},
                               Environment());
  }

  // The first argument picks what the oracle does: "message", "maildir", "page-text" or "colours".
  // The UTF-8 locale lets Python print names such as \xC3\x85sa as the bytes the tests compare
  // with. The test's own tools are left off this PATH.
  Outcome Oracle(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words = {kPython, YESTRAL_MAIL_ORACLE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return testing::RunProcess(data_.path(), words, {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
  }

  // The message in `message` as Python reads it, against the plain
  // preview and the page: its headers, one a line.
  std::string ReadAsPython(const std::filesystem::path& message) const {
    // Preview and page are made afresh from data_ at the time of the call, so the data files must
    // still be those the message was made from. The checks are EXPECT and not ASSERT because
    // GoogleTest's ASSERT macros return without a value, which a function returning a string
    // cannot do.
    const Outcome preview = PlainPreview();
    EXPECT_EQ(preview.status, 0) << preview.errors;
    // The preview passes the record's 0xFF through as it is, while the mail is UTF-8, so the two
    // agree only after this replacement.
    const std::filesystem::path plain = scratch_.Write("plain.txt", InUtf8(preview.output));
    const Outcome page = Mail({"--html", "-"});
    EXPECT_EQ(page.status, 0) << page.errors;
    const std::filesystem::path html = scratch_.Write("page.html", page.output);
    const Outcome read = Oracle({"message", message.string(), plain.string(), html.string()});
    EXPECT_EQ(read.status, 0) << read.errors;
    return read.output;
  }

  // The directories are kept apart so that what one role writes cannot be taken for another's:
  // data_ is the program's input and working directory, tools_ holds the fake programs, home_ is
  // HOME, and scratch_ keeps the messages, pages and logs of the tests themselves.
  TempDir data_;
  TempDir tools_;
  TempDir home_;
  TempDir scratch_;
};

TEST_F(MailTest, TheMessageIsThePlainPreviewAndThePageAsPythonReadsThem) {
  // Printed into a file because the oracle takes the message by its path.
  const std::filesystem::path message = scratch_.path() / "message.eml";
  const Outcome printed =
      Mail({"--print", "--to", "\xC3\x85sa \xC3\x96" "berg <asa@example.org>", "--to", "bob@example.org"}, message);
  ASSERT_EQ(printed.status, 0) << printed.errors;
  EXPECT_EQ(printed.errors, "");
  const std::string headers = ReadAsPython(message);
  // Two --to options become one To header, joined by a comma and a blank. The name appears here as
  // plain UTF-8 because Python has already decoded it.
  EXPECT_NE(headers.find("To: \xC3\x85sa \xC3\x96" "berg <asa@example.org>, bob@example.org\n"), std::string::npos)
      << headers;
  EXPECT_NE(headers.find("Subject: Yestral bulletin for Monday 4 January 2027\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Date: Mon, 04 Jan 2027 12:00:00 +0000\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("MIME-Version: 1.0\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Auto-Submitted: auto-generated\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("From: "), std::string::npos) << headers;

  // The records are text in the page, never markup.
  const std::string page = Mail({"--html", "-"}).output;
  EXPECT_NE(page.find("&lt;b&gt;Burma&lt;/b&gt; gains independence &amp; &quot;others&quot;"), std::string::npos);
  // The page may therefore not use <b> or <i> for its own layout either, or these two checks would
  // no longer tell a record's markup from the page's.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">")) << page;
  // Two records carry a touch command in shell syntax. Had a shell read them, the file would have
  // appeared here, in the program's working directory.
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "pwned"));
}

TEST_F(MailTest, TheSubjectNamesTheDateAsGiven) {
  const struct {
    std::string date;
    std::string subject;
  } cases[] = {
      {"2027-01-05", "Subject: Yestral bulletin for Tuesday 5 January 2027\n"},
      {"12-25", "Subject: Yestral bulletin for Saturday 25 December 2027\n"},  // this year's
      {"2028-02-29", "Subject: Yestral bulletin for Tuesday 29 February 2028\n"},
      {"02-29", "Subject: Yestral bulletin for 29 February\n"},  // 2027 has none
  };
  for (const auto& c : cases) {
    // A date without a year takes it from the clock set by Mail, hence 2027 for "12-25". For
    // "02-29" that year has no such day, so the subject names neither weekday nor year.
    const Outcome printed = Mail({"--print", "--date", c.date});
    EXPECT_EQ(printed.status, 0) << c.date << ": " << printed.errors;
    EXPECT_NE(printed.output.find(c.subject), std::string::npos) << c.date;
  }
}

TEST_F(MailTest, TheSenderIsGivenOrTheLoginAtTheHost) {
  const std::filesystem::path message = scratch_.path() / "message.eml";
  ASSERT_EQ(Mail({"--print", "--from", "Yestral <daily@example.org>"}, message).status, 0);
  EXPECT_NE(ReadAsPython(message).find("From: Yestral <daily@example.org>\n"), std::string::npos);
  ASSERT_EQ(Mail({"--print"}, message).status, 0);
  const std::string headers = ReadAsPython(message);
  // Filled with zeros and offered one byte short, so the name stays terminated even where
  // gethostname cuts a long one without ending it.
  std::array<char, 256> host{};
  ASSERT_EQ(::gethostname(host.data(), host.size() - 1), 0);
  // The line end right after the host asks for a bare address: one in angle brackets would have
  // ">" in between.
  EXPECT_NE(headers.find("@" + std::string(host.data()) + "\n"), std::string::npos) << headers;
  // The line end before "To:" ties the search to the start of a header, so the same letters inside
  // a value do not count.
  EXPECT_EQ(headers.find("\nTo:"), std::string::npos) << "a message only printed may have no recipient";
}

TEST_F(MailTest, AFakeMailProgramTakesTheMessageWithDashTDashOi) {
  // One argument goes on each line, so the comparison below shows that there were exactly two and
  // that the recipient was not among them. With -t a mail program takes the recipients from the
  // message's headers.
  const std::string sendmail = Tool("sendmail", "printf '%s\\n' \"$@\" > \"$0.arguments\"\ncat > \"$0.message\"\n");
  const Outcome sent = Mail({"--to", "ann@example.org", "--sendmail", sendmail});
  ASSERT_EQ(sent.status, 0) << sent.errors;
  EXPECT_EQ(sent.output + sent.errors, "") << "a daily mail says nothing when it is sent";
  EXPECT_EQ(ReadWholeFile(sendmail + ".arguments"), "-t\n-oi\n");
  EXPECT_NE(ReadAsPython(sendmail + ".message").find("To: ann@example.org\n"), std::string::npos);
}

TEST_F(MailTest, AMailProgramThatFailsIsReported) {
  const struct {
    std::string script;
    std::string told;
  } cases[] = {
      {"cat > /dev/null\nexit 75\n", "ended with status 75; the mail was not sent"},
      {"exit 1\n", "ended with status 1; the mail was not sent"},  // reads nothing
      {"kill -TERM $$\n", "was ended by signal 15; the mail was not sent"},
  };
  // In the script that reads nothing, the program may find its pipe closed while it is still
  // writing. It has to outlive that and report the script's own status. In the last one "$$" is
  // the shell's process id, so the script ends itself by SIGTERM, signal 15.
  for (const auto& c : cases) {
    const std::string sendmail = Tool("failing", c.script);
    const Outcome sent = Mail({"--to", "ann@example.org", "--sendmail", sendmail});
    // The mail program's status appears only in the message; yestral-mail itself ends with 1,
    // whether the script gave 75, 1 or a signal.
    EXPECT_EQ(sent.status, 1) << c.script;
    EXPECT_EQ(sent.errors, "yestral-mail: " + sendmail + " " + c.told + "\n") << c.script;
  }
  // Nothing was written under this name, so starting it fails with ENOENT, whose text the message
  // must carry.
  const std::string missing = (tools_.path() / "no-such-sendmail").string();
  const Outcome sent = Mail({"--to", "ann@example.org", "--sendmail", missing});
  EXPECT_EQ(sent.status, 1);
  EXPECT_EQ(sent.errors, "yestral-mail: cannot run " + missing + ": No such file or directory; the mail was not sent\n");
}

TEST_F(MailTest, ARunThatFailsDeliversNothing) {
  const std::string sendmail = Tool("sendmail", "cat > \"$0.message\"\n");
  // The constructor wrote this file; without it the bulletin cannot be made, though both the mail
  // and the page were asked for.
  std::filesystem::remove(data_.path() / "wit.wit");
  const Outcome sent = Mail({"--to", "ann@example.org", "--sendmail", sendmail, "--html", "page.html"});
  EXPECT_EQ(sent.status, 1);
  EXPECT_NE(sent.errors.find("Wit.Wit Not Exist"), std::string::npos) << sent.errors;
  EXPECT_NE(sent.errors.find("yestral-mail: the bulletin of Monday 4 January 2027 could not be made; nothing was "
                             "delivered\n"),
            std::string::npos)
      << sent.errors;
  // The script creates this file as soon as it runs, even on empty input, so its absence shows
  // that the mail program was not started at all.
  EXPECT_FALSE(std::filesystem::exists(sendmail + ".message"));
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "page.html"));
}

TEST_F(MailTest, WrongUsageIsRefusedBeforeAnythingIsSent) {
  const std::string sendmail = Tool("sendmail", "cat > \"$0.message\"\n");
  // `told` is a fragment of the complaint, enough to show which rule refused the arguments. The
  // long address has 600 + 12 = 612 bytes, over the limit of 512.
  const struct {
    std::vector<std::string> arguments;
    std::string told;
  } cases[] = {
      {{}, "nothing to deliver: give --to ADDRESS to mail the bulletin, or --print, --html FILE or --notify"},
      {{"--sendmail", sendmail}, "--sendmail is used only with --to"},
      {{"--to", "ann@example.org\nBcc: eve@example.org", "--sendmail", sendmail}, "a line end"},
      {{"--to", "ann@example.org\rBcc: eve@example.org", "--sendmail", sendmail}, "a line end"},
      {{"--to", "ann@example.org", "--from", "me@example.org\nBcc: eve@example.org", "--sendmail", sendmail},
       "a line end"},
      {{"--to", "\xC3\xA5sa@example.org", "--sendmail", sendmail}, "only in its display name"},
      {{"--to", "", "--sendmail", sendmail}, "not an empty name"},
      {{"--to", "   ", "--sendmail", sendmail}, "an address cannot be empty"},
      {{"--to", std::string(600, 'a') + "@example.org", "--sendmail", sendmail}, "at most 512 bytes"},
      {{"--from", "me@example.org", "--html", "-"}, "--from is used only with --to or --print"},
      {{"--print", "--html", "-"}, "cannot both write to standard output"},
      {{"--date", "02-30", "--print"}, "--date takes a date of the calendar"},
      {{"--to"}, "--to"},
  };
  for (const auto& c : cases) {
    const Outcome refused = Mail(c.arguments);
    // The first case has no arguments, and front() on an empty vector is undefined, so it is shown
    // by a name of its own.
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front() + " ...";
    // Wrong usage ends with 2, where a run or a delivery that failed ends with 1.
    EXPECT_EQ(refused.status, 2) << shown;
    EXPECT_NE(refused.errors.find(c.told), std::string::npos) << shown << ": " << refused.errors;
    EXPECT_NE(refused.errors.find("(yestral-mail --help lists the options)"), std::string::npos) << refused.errors;
    EXPECT_EQ(refused.output, "") << shown;
  }
  // One look after the loop is enough for all the cases, since nothing removes the file in
  // between.
  EXPECT_FALSE(std::filesystem::exists(sendmail + ".message")) << "a refused address reached the mail program";
}

TEST_F(MailTest, TheNoticeShowsTheDateAndTheBirthdaysAsArgumentsNeverThroughAShell) {
  // The script must bear this very name, as no option gives its path: it is found through PATH.
  // Each argument ends in a NUL because the notice's body holds line ends of its own.
  Tool("notify-send", "for word in \"$@\"; do printf '%s\\0' \"$word\"; done > \"$0.arguments\"\n");
  const Outcome shown = Mail({"--notify"});
  ASSERT_EQ(shown.status, 0) << shown.errors;
  const std::string arguments = ReadWholeFile(tools_.path() / "notify-send.arguments");
  // The NULs are added as characters because one inside a literal would end the string there. The
  // body differs from the records: "&" is escaped, the invalid byte is U+FFFD, the colour
  // sequences are gone, the shell words stay as they were, and the birthdays of the 5th and 6th
  // are left out.
  const std::string expected =
      std::string("--app-name=yestral") + '\0' + "--" + '\0' + "Yestral: Monday 4 January 2027" + '\0' +
      "Happy Birthday to:\nIsaac Newton, physicist (1643)\nTom &amp; Jerry \xEF\xBF\xBD the cat\n"
      "$(touch pwned) `touch pwned` a red word" +
      '\0';
  EXPECT_EQ(arguments, expected);
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "pwned"));

  // Takes the place of the recording script, so the next run finds this one on PATH.
  Tool("notify-send", "exit 3\n");
  const Outcome failed = Mail({"--notify"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.errors, "yestral-mail: notify-send ended with status 3; no notice was shown\n");
}

TEST_F(MailTest, ThePageReplacesAFileWholeButNeverAnInputOrAReadOnlyFile) {
  data_.Write("page.html", "old");
  ASSERT_EQ(Mail({"--html", "page.html"}).status, 0);
  EXPECT_TRUE(ReadWholeFile(data_.path() / "page.html").starts_with("<!DOCTYPE html>"));
  // The first two name inputs. YESTRAL.CFG differs from yestral.cfg only in case and must be
  // refused all the same. The third exists but is read-only, and the last lies in a directory that
  // does not exist.
  const struct {
    std::string name;
    std::string told;
  } cases[] = {
      {"yest.jan", "will not write the page to yest.jan: "},
      {"YESTRAL.CFG", "will not write the page to YESTRAL.CFG: "},
      {"locked.html", "will not write the page to locked.html: "},
      {"missing/page.html", "cannot write the page to missing/page.html"},
  };
  data_.Write("locked.html", "kept");
  ::chmod((data_.path() / "locked.html").c_str(), 0444);
  for (const auto& c : cases) {
    // Empty when there is no such file, as for missing/page.html; the comparison after the run is
    // then left out.
    const std::string before = std::filesystem::exists(data_.path() / c.name) ? ReadWholeFile(data_.path() / c.name) : "";
    const Outcome refused = Mail({"--html", c.name});
    EXPECT_EQ(refused.status, 1) << c.name;
    EXPECT_NE(refused.errors.find(c.told), std::string::npos) << refused.errors;
    if (!before.empty()) {
      EXPECT_EQ(ReadWholeFile(data_.path() / c.name), before) << c.name;
    }
  }
}

TEST_F(MailTest, IntoReadsTheDataFilesOfADirectoryInTheirEncoding) {
  const TempDir other;
  for (const char* month : {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}) {
    // 0xE9 and 0xFC are é and ü in Latin-1 and no valid UTF-8 where they stand. In the page each
    // must become two bytes: 0xE9 turns into 0xC3 0xA9.
    other.Write(std::string("yest.") + month, std::string(month) == "jan" ? "B04 Jos\xE9 M\xFCller\nz\n" : "z\n");
  }
  other.Write("wit.wit", "W0104 \xA1Ol\xE9!\nz\n");
  const Outcome page = Mail({"--into", other.path().string(), "--encoding", "latin1", "--html", "-"});
  ASSERT_EQ(page.status, 0) << page.errors;
  EXPECT_NE(page.output.find("Jos\xC3\xA9 M\xC3\xBCller"), std::string::npos);
  EXPECT_NE(page.output.find("\xC2\xA1Ol\xC3\xA9!"), std::string::npos);
  // The working directory still holds a configuration with "ahead 3", so this also shows that
  // --into does not pick that one up.
  EXPECT_EQ(page.output.find("Coming up"), std::string::npos) << "no configuration, no look-ahead";
}

// --- Real readers ----------------------------------------------------------------

// A program of the test's own running beside it, stopped when the object goes.
class Background {
 public:
  Background(const std::vector<std::string>& words, const std::filesystem::path& log) {
    // The constructor returns at once, before the program is ready and without learning whether it
    // started. If execve fails, the child leaves with 127 through _exit, which skips the exit
    // handlers and stream buffers copied from the test. The caller finds out by waiting, as with
    // Accepts.
    pid_ = ::fork();
    if (pid_ == 0) {
      const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(file, 1);
      ::dup2(file, 2);
      std::vector<char*> argv;
      // execve takes pointers to writable characters, which the const words cannot give. The
      // copies are complete before any pointer is taken and do not change afterwards, so the
      // pointers stay good.
      std::vector<std::string> copies = words;
      for (std::string& word : copies) argv.push_back(word.data());
      argv.push_back(nullptr);
      char path[] = "PATH=/usr/bin:/bin";
      char* environment[] = {path, nullptr};
      ::execve(argv[0], argv.data(), environment);
      ::_exit(127);
    }
  }
  ~Background() {
    // After a failed fork pid_ is -1, and kill(-1) would signal every process the user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      // Waiting reaps the child and makes sure it is gone before the fixture removes the
      // directories it writes to. There is no time limit, so a program run this way must end on
      // SIGTERM.
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  // A copy would signal and wait for the same process a second time, when its id might already
  // belong to another.
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

 private:
  pid_t pid_ = -1;
};

// A TCP port on 127.0.0.1 that nothing listens on now.
int FreePort() {
  // The address keeps port 0, which asks the kernel to choose a free one, and getsockname reads
  // the choice back. The port is given up again on return, so the server should be started soon
  // after. Gives -1 when either call fails.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listener);
    return -1;
  }
  ::close(listener);
  return ntohs(address.sin_port);
}

// Whether something accepts connections on the port, waiting for it to
// start for at most about `patience`.
bool Accepts(int port, std::chrono::seconds patience) {
  // The steady clock keeps the wait right even if the system's time is set meanwhile.
  const auto until = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < until) {
    // A new socket for each try, since one whose connect has failed cannot portably be used again.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(client);
    // The connection is closed without a word sent, so the server sees a client that leaves at
    // once, and no mail comes of it.
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(MailTest, MsmtpDeliversTheMailToAnSmtpServer) {
  // The import is tried only when msmtp is there. A missing Python also gives a status other than
  // 0 and so leads to the skip.
  if (!IsExecutable(kMsmtp) ||
      testing::RunProcess(scratch_.path(), {kPython, "-c", "import aiosmtpd"}, {"PATH=/usr/bin:/bin"}).status != 0) {
    GTEST_SKIP() << "msmtp and python3-aiosmtpd are not installed (make test installs them)";
  }
  const int port = FreePort();
  ASSERT_GT(port, 0);
  const std::filesystem::path mailbox = scratch_.path() / "mailbox";
  // It has to be a named object: a temporary would be destroyed at the end of the statement and
  // take the server with it.
  const Background server({kPython, "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(port), "-c",
                           "aiosmtpd.handlers.Mailbox", mailbox.string()},
                          scratch_.path() / "server.log");
  // The server needs time to start, and mail sent before it listens would be refused. The log
  // holds both its output streams and is the only sign of why it did not come up.
  ASSERT_TRUE(Accepts(port, std::chrono::seconds(30))) << ReadWholeFile(scratch_.path() / "server.log");
  // msmtp's own configuration, in the test's home directory.
  const std::filesystem::path configuration =
      home_.Write(".msmtprc", "defaults\nauth off\ntls off\nsyslog off\naccount default\nhost 127.0.0.1\nport " +
                                  std::to_string(port) + "\nfrom yestral@example.org\n");
  std::filesystem::permissions(configuration, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // msmtp finds the configuration above through HOME, which Environment points at home_.
  const Outcome sent = Mail({"--to", "ann@example.org", "--sendmail", kMsmtp});
  ASSERT_EQ(sent.status, 0) << sent.errors;
  const std::filesystem::path message = scratch_.path() / "delivered.eml";
  // Takes the delivered message out of the mailbox into a file, so that ReadAsPython can put it
  // through the same comparison as a printed one, now after a real SMTP transfer.
  const Outcome taken = Oracle({"maildir", mailbox.string(), message.string()});
  ASSERT_EQ(taken.status, 0) << taken.errors;
  EXPECT_NE(ReadAsPython(message).find("To: ann@example.org\n"), std::string::npos);
}

TEST_F(MailTest, ChromiumShowsThePageAsTextAndInTheSectionsColoursOnBlack) {
  if (!IsExecutable(kChromium)) GTEST_SKIP() << "chromium is not installed (make test installs it)";
  ASSERT_EQ(Mail({"--html", "page.html"}).status, 0);
  const std::filesystem::path page = data_.path() / "page.html";
  const TempDir profile;
  // Shared by both runs below: each copies these words and adds its own action and the page's
  // address.
  std::vector<std::string> browser = {kChromium,
                                      "--headless",
                                      "--disable-gpu",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--disable-dev-shm-usage",
                                      "--hide-scrollbars",
                                      "--user-data-dir=" + profile.path().string()};
  // Its sandbox refuses to start as root.
  if (::geteuid() == 0) browser.emplace_back("--no-sandbox");
  // Whatever it keeps for itself stays in the test's directories.
  const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + home_.path().string(),
                                                "TMPDIR=" + profile.path().string()};

  std::vector<std::string> dump = browser;
  dump.insert(dump.end(), {"--dump-dom", "file://" + page.string()});
  const Outcome dom = testing::RunProcess(scratch_.path(), dump, environment);
  ASSERT_EQ(dom.status, 0) << dom.errors;
  const std::filesystem::path dom_file = scratch_.Write("dom.html", dom.output);
  const Outcome text = Oracle({"page-text", dom_file.string()});
  ASSERT_EQ(text.status, 0) << text.errors;
  // The preview is compared in the form the page has, with U+FFFD for the invalid byte. Its blank
  // lines pass trivially, since an empty string is found in any text.
  const std::string plain = InUtf8(PlainPreview().output);
  // Every line of the bulletin, every record among them, is text of the page.
  for (const std::string& line : Lines(plain)) {
    EXPECT_NE(text.output.find(line), std::string::npos) << line;
  }
  // The tags must show as text here: in the page's source they are escaped, and the browser and
  // the oracle between them turn them back.
  EXPECT_NE(text.output.find("<b>Burma</b> gains independence & \"others\" follow"), std::string::npos);

  std::vector<std::string> shoot = browser;
  const std::filesystem::path picture = scratch_.path() / "page.png";
  shoot.insert(shoot.end(), {"--window-size=800,600", "--screenshot=" + picture.string(), "file://" + page.string()});
  const Outcome shot = testing::RunProcess(scratch_.path(), shoot, environment);
  ASSERT_EQ(shot.status, 0) << shot.errors;
  // The oracle takes the picture first and then the colours to look for, as name=#rrggbb.
  std::vector<std::string> asked = {"colours", picture.string()};
  asked.insert(asked.end(), kSectionColours.begin(), kSectionColours.end());
  const Outcome pixels = Oracle(asked);
  ASSERT_EQ(pixels.status, 0) << pixels.errors;
  std::map<std::string, std::string> seen;
  for (const std::string& line : Lines(pixels.output)) {
    // Split at the first blank only: "corner 0 0 0" gives the key "corner" and the value "0 0 0".
    seen[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
  }
  EXPECT_EQ(seen["corner"], "0 0 0");
  // A name the oracle did not report reads as an empty string, on which stoi throws, and
  // GoogleTest counts that as a failure too.
  EXPECT_GE(std::stoi(seen["black"]), 80) << "the page is black behind its text";
  for (const std::string& colour : kSectionColours) {
    // The oracle answers by the name alone: "magenta=#ff55ff" is looked up as "magenta".
    const std::string name = colour.substr(0, colour.find('='));
    EXPECT_GE(std::stoi(seen[name]), 20) << name << " is missing from the picture";
  }
}

}  // namespace
}  // namespace yestral
