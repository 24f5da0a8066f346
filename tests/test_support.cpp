// Helpers shared by the tests.
#include "test_support.h"

#include <stdlib.h>  // mkdtemp, setenv, unsetenv
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace yestral::testing {

// Gives tests a controlled place to work in and ways to run a program as a child process and
// collect its result. RunProcess and RunProcessOnTerminal differ in the descriptors they prepare,
// a file, a pipe or a terminal; both then hand over to Spawn, which forks, executes, drains the
// output and only then waits. AtMoment builds a command line that can be passed to either. The
// scoped classes change state of the whole process and put it back in their destructors, so
// overlapping objects must end in reverse order.
TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so the string must be writable, and
  // afterwards it holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "yestral-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors are collected and dropped, because an exception leaving a destructor would end the test
  // program.
  std::error_code ignored;
  // Read-only files made by a test must not keep the directory alive.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::filesystem::path& relative, std::string_view bytes) const {
  // The name must be relative: joining an absolute path with operator/ would discard path_.
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also sets the stream's error state, so this one check covers opening and
  // writing.
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file throws, so an empty result means that the file exists and is empty.
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string& seen = entries[entry.path().lexically_relative(root).string()];
    // Links are tested first because the other two checks follow them and would report the
    // target's kind.
    if (entry.is_symlink()) {
      seen = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      seen = ReadWholeFile(entry.path());
    } else {
      seen = entry.is_directory() ? "(directory)" : "(other)";
    }
  }
  return entries;
}

std::string DosLineEnds(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Expects bare LF: "a\n" becomes "a\r\n", but text that already has CR LF would get a second
    // CR.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

namespace {

// Runs `words` with standard output on `child_end` (closed here once the
// child has it) and collects what arrives at `read_end` until it ends. In the
// child, `prepare` runs first (for a terminal: a session of its own).
ProcessOutcome Spawn(const std::filesystem::path& directory, std::vector<std::string> words,
                     const std::vector<std::string>& environment, int read_end, int child_end,
                     const std::function<void()>& prepare) {
  // Standard error goes to a file, so that neither stream can fill while the
  // other is read.
  const TempDir errors_dir;
  const std::filesystem::path errors = errors_dir.path() / "errors";
  std::vector<char*> argv;
  // The pointers refer into the strings of words, which must not change or move until the child
  // has called execve. The same holds for settings, a copy made because execve takes non-const
  // pointers.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = environment;
  std::vector<char*> env;
  for (auto& setting : settings) env.push_back(setting.data());
  env.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    prepare();
    ::dup2(child_end, STDOUT_FILENO);
    // A negative read_end means that the output goes to a file and there is nothing to collect.
    if (read_end >= 0) ::close(read_end);
    ::close(child_end);
    // 127 is the status shells use for a command that cannot be run. _exit skips the exit handlers
    // and buffered output the child inherited from the test program.
    if (::chdir(directory.c_str()) != 0 || std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(127);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
  ::close(child_end);
  ProcessOutcome outcome;
  // The parent's own child_end is closed by now; while it stayed open, a pipe would never report
  // its end.
  if (read_end >= 0) {
    char buffer[4096];
    // A terminal's reading side ends with EIO once the child has gone.
    for (ssize_t got; (got = ::read(read_end, buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      outcome.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(read_end);
  }
  // Waiting comes after draining, since a child blocked on a full pipe would never exit.
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  // A child killed by a signal gives -1, which no exit status from 0 to 255 can equal.
  outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  outcome.errors = ReadWholeFile(errors);
  return outcome;
}

}  // namespace

ProcessOutcome RunProcess(const std::filesystem::path& directory, std::vector<std::string> words,
                          const std::vector<std::string>& environment,
                          const std::optional<std::filesystem::path>& output_file) {
  if (output_file) {
    // A relative name is resolved in the caller's current directory, not in `directory`, as the
    // file is opened before the child changes over. The copy made by dup2 loses the close-on-exec
    // flag, so standard output survives execve.
    const int file = ::open(output_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) throw std::runtime_error("cannot create " + output_file->string());
    return Spawn(directory, std::move(words), environment, -1, file, [] {});
  }
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("cannot make a pipe");
  return Spawn(directory, std::move(words), environment, pipe_ends[0], pipe_ends[1], [] {});
}

ProcessOutcome RunProcessOnTerminal(const std::filesystem::path& directory, std::vector<std::string> words,
                                    const std::vector<std::string>& environment) {
  // O_NOCTTY keeps the new terminal from becoming the test program's controlling terminal.
  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) {
    throw std::runtime_error("cannot make a terminal");
  }
  const char* const name = ::ptsname(controller);
  // ptsname may return a static buffer, so the name is used at once.
  const int terminal = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY);
  if (terminal < 0) throw std::runtime_error("cannot open a terminal");
  // Raw mode: the bytes arrive as the program wrote them, LF not made CR LF.
  termios settings{};
  ::tcgetattr(terminal, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(terminal, TCSANOW, &settings);
  return Spawn(directory, std::move(words), environment, controller, terminal, [] { ::setsid(); });
}

std::vector<std::string> AtMoment(std::time_t moment, const std::vector<std::string>& words) {
  std::string preload = YESTRAL_FIXED_CLOCK;
  preload.insert(0, "LD_PRELOAD=");  // not "..." + ...: GCC 12 warns falsely (-Wrestrict) on that
  std::string fixed_time = std::to_string(moment);
  fixed_time.insert(0, "YESTRAL_FIXED_TIME=");
  // env adds both settings to the exact environment the caller passes and then starts the words.
  // With moment 0 the second one reads "YESTRAL_FIXED_TIME=0".
  std::vector<std::string> command = {"/usr/bin/env", preload, fixed_time};
  command.insert(command.end(), words.begin(), words.end());
  return command;
}

std::time_t NoonUtc(int year, int month, int day) {
  std::tm date{};
  // Years count from 1900 and months from 0, so June 2024 is stored as 124 and 5.
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = 12;
  // timegm reads the fields as UTC, whatever the local time zone, where mktime would apply that
  // zone.
  return ::timegm(&date);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  // The old directory was saved in the initializer list, before this change.
  std::filesystem::current_path(directory);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
  const char* previous = std::getenv(name_.c_str());
  had_previous_ = previous != nullptr;
  // The value is copied before the variable is changed, since setenv or unsetenv may invalidate
  // the pointer from getenv.
  if (had_previous_) previous_ = previous;
  if (value != nullptr) {
    ::setenv(name_.c_str(), value, 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  // The flag separates a variable that was unset from one that was empty; previous_ is an empty
  // string in both cases.
  if (had_previous_) {
    ::setenv(name_.c_str(), previous_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace yestral::testing
