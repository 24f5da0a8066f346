// Encodings and character widths on Windows, through its code pages. Windows
// keeps no month names of the C library's kind, so only English ones are read
// there.
#include <windows.h>

#include <array>
#include <utility>

#include "../foreign_text.h"
#include "../names.h"

namespace yestral::platform {
namespace {

// The code page of an encoding name, or 0.
unsigned CodePageOf(const std::string& name) {
  // Case, hyphens and underscores are dropped before the comparison, so "ISO-8859-1" and
  // "iso8859_1" both become "iso88591" and give 28591. Spellings in the table must be written in
  // that reduced form.
  std::string key;
  for (char c : name) {
    if (c != '-' && c != '_') key += AsciiLower(c);
  }
  constexpr std::array<std::pair<std::string_view, unsigned>, 10> kPages = {{{"utf8", 65001},
                                                                             {"iso88591", 28591},
                                                                             {"latin1", 28591},
                                                                             {"iso885915", 28605},
                                                                             {"iso88595", 28595},
                                                                             {"cp437", 437},
                                                                             {"ibm437", 437},
                                                                             {"koi8r", 20866},
                                                                             {"cp1251", 1251},
                                                                             {"cp1252", 1252}}};
  for (const auto& [spelling, page] : kPages) {
    if (key == spelling) return page;
  }
  return 0;
}

}  // namespace

// Converts by way of UTF-16, in two steps that each call the system twice: once for the size, once
// to fill the buffer. Both calls of a pair need the same flags, or the size might not fit the
// result.
ConvertedText ConvertText(std::string_view text, const std::string& from, const std::string& to) {
  const unsigned from_page = CodePageOf(from);
  const unsigned to_page = CodePageOf(to);
  if (from_page == 0 || to_page == 0) return {};
  // Answered here because the system call treats a length of zero as an error, which would make
  // empty text look invalid.
  if (text.empty()) return {.outcome = ConversionOutcome::kConverted, .text = {}};
  const int size = static_cast<int>(text.size());
  // Bytes that are malformed in the source encoding make this fail instead of becoming replacement
  // characters.
  const int wide_size = MultiByteToWideChar(from_page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wide_size <= 0) return {.outcome = ConversionOutcome::kInvalid, .text = {}};
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(from_page, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), wide_size);
  BOOL lacking = FALSE;
  // For UTF-8 the system rejects a pointer to the lacking flag, so none is passed. Other pages
  // report through it a character they do not have: U+0416 to Latin-1 sets it, and the outcome is
  // kNotHeld.
  BOOL* lacking_flag = to_page == 65001 ? nullptr : &lacking;
  // Without this flag a missing character could silently become a lookalike and not be reported.
  const DWORD flags = to_page == 65001 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int out_size = WideCharToMultiByte(to_page, flags, wide.data(), wide_size, nullptr, 0, nullptr, lacking_flag);
  if (out_size <= 0 || lacking) return {.outcome = ConversionOutcome::kNotHeld, .text = {}};
  std::string out(static_cast<std::size_t>(out_size), '\0');
  WideCharToMultiByte(to_page, flags, wide.data(), wide_size, out.data(), out_size, nullptr, lacking_flag);
  return {.outcome = ConversionOutcome::kConverted, .text = std::move(out)};
}

std::optional<std::vector<std::vector<std::string>>> MonthNamesOf(const std::string& /*locale*/) {
  return std::nullopt;
}

// Gives -1 for control characters, 0 for marks that take no column, 2 for wide characters and 1
// for the rest: U+0007 gives -1, U+0301 gives 0, U+4E00 gives 2 and 'A' gives 1. A caller adding
// up widths has to handle the -1 itself.
int TerminalColumns(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return -1;
  const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
  if (in(0x0300, 0x036F) || in(0x0E31, 0x0E31) || in(0x0E34, 0x0E3A) || in(0x0E47, 0x0E4E) || in(0x200B, 0x200F) ||
      in(0x20D0, 0x20FF) || in(0xFE20, 0xFE2F)) {
    return 0;
  }
  // These ranges do not overlap the zero-width ones above; a new range that did would be decided
  // by whichever test comes first.
  if (in(0x1100, 0x115F) || in(0x2E80, 0xA4CF) || in(0xAC00, 0xD7A3) || in(0xF900, 0xFAFF) || in(0xFE30, 0xFE4F) ||
      in(0xFF00, 0xFF60) || in(0xFFE0, 0xFFE6) || in(0x1F300, 0x1F64F) || in(0x20000, 0x3FFFD)) {
    return 2;
  }
  return 1;
}

}  // namespace yestral::platform
