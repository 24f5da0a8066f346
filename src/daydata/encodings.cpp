// The character sets a data file may be written in: their no-break spaces,
// their names for iconv, and the spellings the tools take for them.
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

std::vector<std::vector<std::string>> EncodingNames() {
  return {{"utf8", "utf-8"}, {"latin1", "iso-8859-1"}, {"cp437", "ibm437"}};
}

Encoding EncodingOfChoice(std::size_t choice) {
  constexpr std::array<Encoding, 3> kByName = {Encoding::kUtf8, Encoding::kLatin1, Encoding::kCp437};
  return kByName.at(choice);
}

}  // namespace yestral::daydata
