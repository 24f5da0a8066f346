// Random data files made of the format's traps, for the tests that run the
// scan's consumers against each other.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace yestral::testing {

// What kind of records a generated file holds.
enum class TrapFileKind { kDay, kWitticism };

// A data file of `lines` lines drawn from the traps of the format: end words
// inside texts, texts cut at the limit with an end word or a key in their
// rest, keys inside texts, glued and lower-case keys, NUL bytes, byte order
// marks, CR LF and lone CR line ends, Ctrl-Z, records after the end word and
// a last line without its line feed. The same seed gives the same bytes.
inline std::string TrapFile(std::uint32_t seed, TrapFileKind kind, std::size_t lines = 40) {
  std::mt19937 random(seed);
  const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  const auto key = [&]() {
    const std::size_t day = 1 + pick(9);
    const std::string digits = "0" + std::to_string(day);
    if (kind == TrapFileKind::kWitticism) return "W0" + std::to_string(1 + pick(3)) + digits;
    return std::string(pick(2) == 0 ? "S" : "B") + digits;
  };
  static const std::vector<std::string_view> kWords = {"meet",  "the",     "bridge", "Mozart", "zoo",    "zebra",
                                                       "z",     "Amadeus", "x",      "words",  "S,",     "notes",
                                                       "zart",  "a",       "of",     "Z",      "\xC2\xA0zoo"};
  const auto words = [&](std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      out += pick(6) == 0 ? key() : std::string(kWords[pick(kWords.size())]);
      out += pick(8) == 0 ? "\t" : " ";
    }
    return out;
  };
  const std::string end = pick(3) == 0 ? "\r\n" : "\n";
  std::string out = pick(6) == 0 ? "\xEF\xBB\xBF" : "";
  for (std::size_t line = 0; line < lines; ++line) {
    switch (pick(16)) {
      case 0:  // cut at the limit with "zart" as the rest of a word
        out += key() + " " + std::string(58, 'w') + " Wolfgang Amadeus Mozart";
        break;
      case 1:  // cut at the limit with a key in the rest
        out += key() + " " + std::string(78, 'y') + " " + key() + " more";
        break;
      case 2:
        out += "z";
        break;
      case 3:
        out += "# Notes on the zoo trips";
        break;
      case 4:
        out += "s0" + std::to_string(1 + pick(9)) + " lower case";
        break;
      case 5:
        out += key() + ", glued";
        break;
      case 6:
        out += key() + std::string("\0nul", 4);
        break;
      case 7:
        out += key() + " trailing blank ";
        break;
      case 8:
        out += key() + " a\rlone CR " + key() + " after";
        break;
      case 9:
        if (pick(4) == 0) out += '\x1a';
        out += key() + " " + words(3);
        break;
      case 10:
        out += key() + " " + words(25);
        break;
      case 11:
        out += "";
        break;
      default:
        out += key() + " " + words(1 + pick(8));
        break;
    }
    if (line + 1 < lines || pick(3) != 0) out += pick(12) == 0 ? "\r" : end;
  }
  return out;
}

// The same file with a space before every word that begins with "z" right
// after a byte order mark or a CR that ends no line: a mend of those would
// give the word a new meaning, and --fix defuses it; without them, --fix's
// result is that of the plain mends alone.
inline std::string WithoutNewMeanings(std::string bytes) {
  if (bytes.starts_with("\xEF\xBB\xBFz")) bytes.insert(3, " ");
  for (std::size_t at = bytes.find("\rz"); at != std::string::npos; at = bytes.find("\rz", at + 2)) {
    bytes.insert(at + 1, " ");
  }
  return bytes;
}

}  // namespace yestral::testing
