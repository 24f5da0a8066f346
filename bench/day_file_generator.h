// Deterministic day files for the benchmarks: ordinary event and birthday
// records, the same bytes for the same seed on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace yestral::bench {

class DayRecordGenerator {
 public:
  explicit DayRecordGenerator(std::uint64_t seed) : random_(seed) {}

  // Appends one record line: "S" or "B", a two-digit day, a space, a text of
  // 20 to 78 bytes (no word of it begins with "z") and a line feed.
  void AppendRecord(std::string& out);
  // Appends a short record line of about 40 bytes: the key, a space, a year
  // and four to seven short words, then `line_end` ("\n" or "\r\n").
  void AppendShortRecord(std::string& out, std::string_view line_end);
  // Appends a short line that yestral-check reports, as hand-written files
  // have them: a key in lower case, a key glued to its text, a key with one
  // digit, or a CR without a line feed; `line_end` after it.
  void AppendTrapRecord(std::string& out, std::string_view line_end);

 private:
  void AppendKey(std::string& out);
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(random_() % bound); }

  std::mt19937_64 random_;  // its output sequence is fixed by the C++ standard
};

// A whole day file of about `size` bytes: records, then the end word.
std::string MakeDayFile(std::size_t size, std::uint64_t seed);
// The same of short records, with `line_end` after each line.
std::string MakeShortDayFile(std::size_t size, std::uint64_t seed, std::string_view line_end);

}  // namespace yestral::bench
