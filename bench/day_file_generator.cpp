// Deterministic day files for the benchmarks.
#include "day_file_generator.h"

#include <array>
#include <string_view>

namespace yestral::bench {
namespace {

// Everyday words, capitals and a few with a "z" inside, so the scan meets the
// key's initial and the end word's initial in the middle of words as in a
// real file.
constexpr std::array<std::string_view, 48> kWords = {
    "the",     "of",      "and",     "a",        "in",      "is",       "first",   "Society",  "Spring",
    "signs",   "treaty",  "opens",   "crowned",  "born",    "birthday", "Sarah",   "Smith",    "Stephen",
    "bridge",  "railway", "station", "prize",    "amazing", "dozen",    "bronze",  "puzzle",   "city",
    "council", "founded", "river",   "Saturday", "sister",  "uncle",    "grandma", "wedding",  "school",
    "concert", "harbour", "museum",  "storm",    "Senate",  "votes",    "frozen",  "organize", "lecture",
    "garden",  "festival", "launch"};

constexpr std::size_t kShortestText = 20;
constexpr std::size_t kLongestText = 78;

constexpr std::size_t kFewestShortWords = 5;
constexpr std::size_t kMostShortWords = 9;
constexpr std::size_t kShortWordLength = 6;

}  // namespace

void DayRecordGenerator::AppendKey(std::string& out) {
  out += Below(2) == 0 ? 'S' : 'B';
  const std::size_t day = 1 + Below(31);
  out += static_cast<char>('0' + day / 10);
  out += static_cast<char>('0' + day % 10);
  out += ' ';
}

void DayRecordGenerator::AppendRecord(std::string& out) {
  AppendKey(out);
  const std::size_t year = 1700 + Below(325);
  out += std::to_string(year);
  out += ':';
  const std::size_t length = kShortestText + Below(kLongestText - kShortestText + 1);
  std::size_t written = 5;
  while (written < length) {
    const std::string_view word = kWords[Below(kWords.size())];
    if (written + 1 + word.size() > kLongestText) break;
    out += ' ';
    out += word;
    written += 1 + word.size();
  }
  out += '\n';
}

void DayRecordGenerator::AppendShortRecord(std::string& out, std::string_view line_end) {
  AppendKey(out);
  // A few short words and no year: digits in the text would slow grep's
  // search for the key and flatter the comparison.
  const std::size_t words = kFewestShortWords + Below(kMostShortWords - kFewestShortWords + 1);
  for (std::size_t placed = 0; placed < words;) {
    const std::string_view word = kWords[Below(kWords.size())];
    if (word.size() > kShortWordLength) continue;
    out += ' ';
    out += word;
    ++placed;
  }
  out += line_end;
}

void DayRecordGenerator::AppendTrapRecord(std::string& out, std::string_view line_end) {
  const std::size_t start = out.size();
  AppendShortRecord(out, line_end);
  switch (Below(4)) {
    case 0:
      out[start] = static_cast<char>(out[start] - 'A' + 'a');  // "s07 ..."
      break;
    case 1:
      out[start + 3] = ',';  // "S07,..."
      break;
    case 2:
      out.erase(start + 1, 1);  // "S7 ..."
      break;
    default:
      out.insert(start + 3, "\r");  // "S07\r ..."
      break;
  }
}

std::string MakeDayFile(std::size_t size, std::uint64_t seed) {
  DayRecordGenerator generator(seed);
  std::string file;
  file.reserve(size + 128);
  while (file.size() < size) generator.AppendRecord(file);
  file += "z\n";
  return file;
}

std::string MakeShortDayFile(std::size_t size, std::uint64_t seed, std::string_view line_end) {
  DayRecordGenerator generator(seed);
  std::string file;
  file.reserve(size + 128);
  while (file.size() < size) generator.AppendShortRecord(file, line_end);
  file += 'z';
  file += line_end;
  return file;
}

}  // namespace yestral::bench
