// Names as DOS has them: letters of either case alike.
#pragma once

#include <algorithm>
#include <string_view>

namespace yestral::platform {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two names differ at most in ASCII letter case, as DOS names do.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
}

}  // namespace yestral::platform
