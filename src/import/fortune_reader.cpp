// The reader of fortune files, and the choice of a fortune for each date.
#include <limits>
#include <random>
#include <set>

#include "import.h"

// A fortune file holds fortunes separated by lines that hold only "%":
//
//   A fortune, on one line
//   or on several.
//   		-- Its attribution, if any
//   %
//   The next fortune.
//
// A fortune's lines are joined by single spaces in file order, so its
// attribution comes last; runs of spaces and tabs become one space, and
// blank lines are dropped. A fortune without text is left out; one whose text
// an earlier fortune has already is not chosen again.
//
// Fortunes written for a terminal make bold and underlined letters by
// overstriking: "X", backspace, "X" or "_", backspace, "X". Such a line is
// read as the terminal shows it, the last character written to each column.
// A file whose index (FILE.dat, made by strfile) has the rotated flag holds
// its fortunes in rot13, and is read decoded.

namespace yestral::import {
namespace {

// Appends `line` to `text` with every run of whitespace as one space.
void AppendSpaced(std::string& text, std::string_view line) {
  bool space = !text.empty();
  for (char c : line) {
    if (daydata::IsWordSpace(c)) {
      space = !text.empty();
      continue;
    }
    if (space) text += ' ';
    space = false;
    text += c;
  }
}

// A number below `bound` drawn from `generator`, the same on every machine:
// the standard distributions are free to differ between libraries.
std::size_t Draw(std::mt19937_64& generator, std::size_t bound) {
  const std::uint64_t range = bound;
  const std::uint64_t limit =
      std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % range;
  std::uint64_t value = generator();
  while (value >= limit) value = generator();
  return static_cast<std::size_t>(value % range);
}

// Big-endian 32-bit words of strfile's header: version, count, longest,
// shortest, flags; the rotated flag is 4.
constexpr std::size_t kFlagsOffset = 16;
constexpr std::uint32_t kRotatedFlag = 4;

}  // namespace

std::string WithoutOverstrike(std::string_view line) {
  if (line.find('\b') == std::string_view::npos) return std::string(line);
  std::vector<std::string> columns;  // the character shown in each column
  std::size_t column = 0;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '\b') {
      if (column > 0) --column;
      ++at;
      continue;
    }
    // A UTF-8 character takes its continuation bytes along.
    std::size_t end = at + 1;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    const std::string_view character = line.substr(at, end - at);
    at = end;
    if (column >= columns.size()) columns.resize(column + 1, " ");
    columns[column] = character;
    ++column;
  }
  std::string out;
  for (const std::string& character : columns) out += character;
  return out;
}

bool RotatedFortuneFile(const std::string& file) {
  const platform::FileBytes index = platform::ReadFileBytes(file + ".dat", 4096);
  if (index.outcome != platform::ReadOutcome::kRead || index.bytes.size() < kFlagsOffset + 4) return false;
  std::uint32_t flags = 0;
  for (std::size_t i = 0; i < 4; ++i) flags = (flags << 8) | static_cast<unsigned char>(index.bytes[kFlagsOffset + i]);
  return (flags & kRotatedFlag) != 0;
}

std::string Rot13(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
  }
  return out;
}

std::vector<Fortune> ReadFortunes(std::string_view bytes, const std::string& file) {
  std::vector<Fortune> fortunes;
  Fortune current{.text = {}, .origin = {.file = file, .line = 0}};
  const auto finish = [&] {
    if (!current.text.empty()) fortunes.push_back(current);
    current = {.text = {}, .origin = {.file = file, .line = 0}};
  };
  for (LineReader lines(bytes); lines.Next();) {
    if (lines.line() == "%") {
      finish();
      continue;
    }
    if (current.text.empty()) current.origin.line = lines.number();
    AppendSpaced(current.text, WithoutOverstrike(lines.line()));
  }
  finish();
  return fortunes;
}

FortuneChoice ChooseFortunes(const std::vector<Fortune>& fortunes, const std::vector<platform::LocalDate>& free_dates,
                             std::uint64_t seed, std::size_t max_lines, const daydata::RecordWriteOptions& writing) {
  FortuneChoice choice;
  std::vector<const Fortune*> usable;
  std::set<std::string_view> seen;  // a fortune a file holds twice is one fortune
  for (const Fortune& fortune : fortunes) {
    if (!seen.insert(fortune.text).second) continue;
    // Any key serves: every witticism key has the same length.
    if (daydata::WriteRecord("W0101", fortune.text, writing).pieces.size() <= max_lines) {
      usable.push_back(&fortune);
    } else {
      ++choice.too_long;
    }
  }
  choice.usable = usable.size();
  if (usable.empty()) return choice;
  // Fisher and Yates' shuffle.
  std::mt19937_64 generator(seed);
  for (std::size_t i = usable.size() - 1; i > 0; --i) std::swap(usable[i], usable[Draw(generator, i + 1)]);
  choice.reused = free_dates.size() > usable.size();
  for (std::size_t i = 0; i < free_dates.size(); ++i) {
    const Fortune& fortune = *usable[i % usable.size()];
    choice.records.push_back({.kind = daydata::KeyKind::kWitticism,
                              .month = free_dates[i].month,
                              .day = free_dates[i].day,
                              .text = fortune.text,
                              .origin = fortune.origin});
  }
  return choice;
}

}  // namespace yestral::import
