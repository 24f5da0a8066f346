// The character sets a data file may be written in: their no-break spaces,
// their names for iconv, and the spellings the tools take for them.
#include <array>

#include "daydata.h"

namespace yestral::daydata {

std::string_view NoBreakSpaceBytes(Encoding encoding) {
  switch (encoding) {
    case Encoding::kCp437:
      return "\xFF";
    case Encoding::kLatin1:
      return "\xA0";
    case Encoding::kUtf8:
      break;
  }
  return "\xC2\xA0";
}

std::string_view CharsetName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kCp437:
      return "CP437";
    case Encoding::kLatin1:
      return "ISO-8859-1";
    case Encoding::kUtf8:
      break;
  }
  return "UTF-8";
}

std::vector<std::vector<std::string>> EncodingNames() {
  return {{"utf8", "utf-8"}, {"latin1", "iso-8859-1"}, {"cp437", "ibm437"}};
}

Encoding EncodingOfChoice(std::size_t choice) {
  constexpr std::array<Encoding, 3> kEncodings = {Encoding::kUtf8, Encoding::kLatin1, Encoding::kCp437};
  return kEncodings.at(choice);
}

}  // namespace yestral::daydata
