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
// marks, CR LF and lone CR line ends, CRs inside words and texts, byte order
// marks in the middle of the file, no-break spaces before keys, Ctrl-Z,
// records after the end word and a last line without its line feed. The
// same seed gives the same bytes, whatever the compiler: every call that
// draws a number stands in a statement of its own.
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
    switch (pick(20)) {
      case 0:  // cut at the limit with "zart" as the rest of a word
        out += key() + " " + std::string(58, 'w') + " Wolfgang Amadeus Mozart";
        break;
      case 1: {  // cut at the limit with a key in the rest
        const std::string first = key();
        const std::string in_rest = key();
        out += first + " " + std::string(78, 'y') + " " + in_rest + " more";
        break;
      }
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
      case 8: {
        const std::string first = key();
        const std::string after = key();
        out += first + " a\rlone CR " + after + " after";
        break;
      }
      case 9: {
        if (pick(4) == 0) out += '\x1a';
        const std::string first = key();
        out += first + " " + words(3);
        break;
      }
      case 10: {
        const std::string first = key();
        out += first + " " + words(25);
        break;
      }
      case 11:
        out += "";
        break;
      case 12: {  // a CR inside the key: the run reads the key whole
        const std::string first = key();
        const std::size_t split = 1 + pick(first.size() - 1);
        out += first.substr(0, split) + "\r" + first.substr(split) + " split key";
        break;
      }
      case 13: {  // CRs inside a word and between words of a text
        const std::string first = key();
        const std::string next = key();
        out += first + " Event n\rumber " + (pick(2) == 0 ? "then \r" + next : "Mo\rzart") + " of the day";
        break;
      }
      case 14: {  // a byte order mark in the middle of the file
        const std::string first = key();
        out += "\xEF\xBB\xBF" + first + " behind a mark";
        break;
      }
      case 15: {  // a no-break space before the key
        const std::string first = key();
        out += "\xC2\xA0" + first + " behind a space";
        break;
      }
      default: {
        const std::string first = key();
        out += first + " " + words(1 + pick(8));
        break;
      }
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
