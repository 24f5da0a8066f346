// The character sets a data file may be written in: their no-break spaces,
// their names for iconv, and the spellings the tools take for them.
#include <algorithm>
#include <array>

#include "daydata.h"

namespace yestral::daydata {
namespace {

struct EncodingFacts {
  std::string_view no_break_space;
  std::string_view charset;
};

// By Encoding's order: UTF-8, CP437, Latin-1.
constexpr std::array<EncodingFacts, 3> kFacts = {{{"\xC2\xA0", "UTF-8"}, {"\xFF", "CP437"}, {"\xA0", "ISO-8859-1"}}};

const EncodingFacts& FactsOf(Encoding encoding) { return kFacts.at(static_cast<std::size_t>(encoding)); }

}  // namespace

std::string_view NoBreakSpaceBytes(Encoding encoding) { return FactsOf(encoding).no_break_space; }

std::string_view CharsetName(Encoding encoding) { return FactsOf(encoding).charset; }

std::string_view WithoutSplitCharacter(std::string_view text, Encoding encoding) {
  if (encoding != Encoding::kUtf8) return text;
  // The lead byte of the last character stands at most three bytes before
  // the last byte.
  constexpr std::size_t kLongestCharacter = 4;
  for (std::size_t back = 1; back <= std::min(kLongestCharacter, text.size()); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0U) == 0x80U) continue;  // a continuation byte
    // Only a byte that begins a character of UTF-8 begins one the cut split;
    // any other is no UTF-8 either way, and stays.
    const std::size_t length = byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3
                               : byte >= 0xF0 && byte <= 0xF4                  ? 4
                                                                               : 1;
    return length > back ? text.substr(0, text.size() - back) : text;
  }
  return text;
}

std::vector<std::vector<std::string>> EncodingNames() {
  return {{"utf8", "utf-8"}, {"latin1", "iso-8859-1"}, {"cp437", "ibm437"}};
}

Encoding EncodingOfChoice(std::size_t choice) {
  constexpr std::array<Encoding, 3> kByName = {Encoding::kUtf8, Encoding::kLatin1, Encoding::kCp437};
  return kByName.at(choice);
}

}  // namespace yestral::daydata
