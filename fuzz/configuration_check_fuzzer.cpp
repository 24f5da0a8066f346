// Holds yestral-check's verdict on a configuration to the run's reading of
// it: the check finds nothing exactly when the run takes the first line as
// the data prefix and the second as the bulletin's name, whole, the rule for
// the bulletin lets it write there, and a third line, where there is one, is
// empty or the look-ahead, and neither of the two values begins with a
// byte order mark or ends with blanks that no one sees. The lines are cut here the plain way (carriage
// returns dropped, a Ctrl-Z ends the file), apart from the reader.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "config/config.h"
#include "scratch_directory.h"

namespace {

using namespace yestral;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The file's lines as the run's DOS text holds them; a final line without
// a line feed counts, an empty one after the last line feed does not.
std::vector<std::string> PlainLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines(1);
  for (const char byte : bytes) {
    if (byte == '\r') continue;
    if (byte == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += byte;
    }
  }
  return lines;
}

// Bytes the reader of a line never sees: a byte order mark before it, and
// spaces, tabs and no-break spaces after it.
bool HasInvisibleEdge(std::string_view line) {
  return line.starts_with("\xEF\xBB\xBF") || line.ends_with(' ') || line.ends_with('\t') || line.ends_with("\xC2\xA0");
}

const std::optional<std::string> kPlace = std::string(config::kConfigurationName);
// Relative names are read from a directory of the fuzzer's own, as a tool
// reads those of the home directory's configuration; it holds a directory
// for a bulletin to be refused.
std::optional<std::string> base;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const std::filesystem::path& where = fuzzing::ScratchDirectory("yestral-configuration-check-fuzz");
  std::filesystem::create_directories(where / "out");
  base = where.string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  daydata::DosTextStream input(7);  // a small buffer, so that reads cross its borders
  input.OpenBytes(bytes);
  const config::Configuration run = config::ReadConfiguration(input);

  const std::vector<std::string> lines = PlainLines(bytes);
  const bool second_line = lines.size() >= 2;
  const bool whole = run.path == lines[0] && second_line && run.outfile == lines[1];
  const bool seen = whole && !HasInvisibleEdge(lines[0]) && !HasInvisibleEdge(lines[1]);
  const bool writes = !config::RefuseBulletin(config::FromBase(run.outfile, base), config::FromBase(run.path, base), kPlace).has_value();
  const std::optional<int> ahead = lines.size() >= 3 ? config::AheadDays(lines[2]) : std::nullopt;
  const bool third_line_fits = lines.size() < 3 || lines[2].empty() || ahead.has_value();
  Require(run.ahead == ahead.value_or(0));

  const std::vector<check::Finding> findings = check::CheckConfigurationFile(bytes, kPlace, base);
  Require(findings.empty() == (seen && writes && third_line_fits));
  // A configuration the run cannot write a bulletin with is always told.
  if (!writes) Require(!findings.empty());
  return 0;
}
