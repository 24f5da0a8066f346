// Helpers shared by the tests: temporary directories and whole-file access.
#pragma once

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yestral::testing {

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to `relative` below the directory, creating parents.
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& file);

// Every entry below `root` by its relative name: a file's bytes, a symbolic
// link's target after "-> ", "(directory)" or "(other)"; for comparing a whole
// tree before and after a run.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

// `text` with every LF written as CR LF, as the program writes its files and
// messages.
std::string DosLineEnds(std::string_view text);

// What a finished process left behind.
struct ProcessOutcome {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string output;
  std::string errors;
};

// Runs the program `words[0]` (a full name) with its arguments in
// `directory`, with exactly the `environment` given ("NAME=value" each).
// With `output_file`, standard output goes to that file (created or emptied)
// instead of being captured.
ProcessOutcome RunProcess(const std::filesystem::path& directory, std::vector<std::string> words,
                          const std::vector<std::string>& environment,
                          const std::optional<std::filesystem::path>& output_file = std::nullopt);
// The same with standard output on a terminal of its own (in raw mode), whose
// bytes are collected in `output`.
ProcessOutcome RunProcessOnTerminal(const std::filesystem::path& directory, std::vector<std::string> words,
                                    const std::vector<std::string>& environment);

// The command line that runs `words` with the clock stopped at `moment`
// (seconds since the epoch), through a preload that replaces the clock alone.
std::vector<std::string> AtMoment(std::time_t moment, const std::vector<std::string>& words);

// Noon UTC on the given date.
std::time_t NoonUtc(int year, int month, int day);

// Changes the current directory for the lifetime of the object.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& directory);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Sets (or, with no value, unsets) an environment variable for the lifetime
// of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string previous_;
  bool had_previous_;
};

}  // namespace yestral::testing
