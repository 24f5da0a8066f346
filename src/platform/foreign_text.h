// Text of other programs' files: what the importer needs to read files
// written in other encodings and languages, through the C library's own data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yestral::platform {

enum class ConversionOutcome {
  kConverted,        // every character held as it is
  kTransliterated,   // some written as the system spells them in `to` (€ as EUR)
  kNotHeld,          // a character `to` cannot hold in any spelling
  kInvalid,          // bytes that are no text in `from`
  kUnknownEncoding,  // the system has no such conversion
};
struct ConvertedText {
  ConversionOutcome outcome = ConversionOutcome::kUnknownEncoding;
  std::string text;  // when converted or transliterated
};
// `text` from encoding `from` into `to`, names as the C library spells them
// ("UTF-8", "ISO-8859-1", "KOI8-R", "CP437").
ConvertedText ConvertText(std::string_view text, const std::string& from, const std::string& to);

// The names of the twelve months in locale `locale` ("ru_RU.UTF-8"), in its
// own encoding: for each month its full names (also the form used after a
// day, where the language has one) and abbreviated names. Nothing when the
// system has no such locale.
std::optional<std::vector<std::vector<std::string>>> MonthNamesOf(const std::string& locale);

// The columns a terminal gives the character: 2 for wide ones, 0 for
// combining marks, -1 for one it cannot show.
int TerminalColumns(char32_t character);

}  // namespace yestral::platform
