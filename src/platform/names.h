// Bytes and names as DOS files have them: the end-of-file byte and letter
// case.
#pragma once

#include <algorithm>
#include <string_view>

namespace yestral::platform {

// The DOS text rules' two bytes, named once for the streams, the vector
// search and the tools: the end-of-file byte, after which nothing is read,
// and the carriage return, dropped wherever it stands on reading and
// written before every line feed.
inline constexpr char kCtrlZ = '\x1a';
inline constexpr char kCarriageReturn = '\r';

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two names differ at most in ASCII letter case, as DOS names do.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
}

}  // namespace yestral::platform
