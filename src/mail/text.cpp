// The bulletin's texts in UTF-8, the date in words, and the notice.
#include <array>
#include <chrono>

#include "mail.h"

namespace yestral::mail {
namespace {

// Three bytes long, so text in which single bytes are replaced grows.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};

bool InRange(std::string_view text, std::size_t at, unsigned low, unsigned high) {
  // A position past the end is simply out of range, so WellFormedLength needs no size check of its
  // own and a character cut short counts as ill-formed.
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 character at `at` (Unicode's table
// of well-formed byte sequences); 0 when there is none.
std::size_t WellFormedLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  struct Form {
    unsigned first, last;        // the lead byte
    unsigned second_low, second_high;
    std::size_t length;
  };
  // The narrower second-byte ranges shut out longer forms than needed (after E0 and F0),
  // surrogates (after ED) and values above U+10FFFF (after F4). The leads 80 to C1 and F5 to FF
  // are in no row and give 0.
  static constexpr std::array<Form, 8> kForms = {{{0xC2, 0xDF, 0x80, 0xBF, 2},
                                                  {0xE0, 0xE0, 0xA0, 0xBF, 3},
                                                  {0xE1, 0xEC, 0x80, 0xBF, 3},
                                                  {0xED, 0xED, 0x80, 0x9F, 3},
                                                  {0xEE, 0xEF, 0x80, 0xBF, 3},
                                                  {0xF0, 0xF0, 0x90, 0xBF, 4},
                                                  {0xF1, 0xF3, 0x80, 0xBF, 4},
                                                  {0xF4, 0xF4, 0x80, 0x8F, 4}}};
  // The rows' lead ranges do not overlap, so the first match decides.
  for (const Form& form : kForms) {
    if (lead < form.first || lead > form.last) continue;
    if (!InRange(text, at + 1, form.second_low, form.second_high)) return 0;
    for (std::size_t next = 2; next < form.length; ++next) {
      if (!InRange(text, at + next, 0x80, 0xBF)) return 0;
    }
    return form.length;
  }
  return 0;
}

// UTF-8 as it is, each byte of an ill-formed sequence as U+FFFD.
std::string WellFormed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = WellFormedLength(text, at);
    if (length == 0) {
      out += kReplacement;
      // Only one byte is skipped, so a good character right after a broken one is kept. E2 82 41
      // gives two U+FFFD and then "A": E2 lacks its third byte, 82 cannot begin a character, and
      // 41 stands by itself.
      ++at;
    } else {
      out += text.substr(at, length);
      at += length;
    }
  }
  return out;
}

// The result is a view into the caller's text, which must outlive it; text of blanks alone gives
// an empty view.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Notification servers that show markup read the body as markup.
std::string MarkupEscaped(std::string_view text) {
  // One pass over the input, so the "&" of an entity just added is not escaped again.
  std::string out;
  for (const char byte : text) {
    switch (byte) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += byte;
    }
  }
  return out;
}

}  // namespace

std::string Utf8Of(std::string_view bytes, daydata::Encoding encoding) {
  // Text already marked as UTF-8 needs no conversion, but it can still hold ill-formed bytes.
  if (encoding == daydata::Encoding::kUtf8) return WellFormed(bytes);
  // Every byte is a character in the one-byte code pages.
  platform::ConvertedText converted =
      platform::ConvertText(bytes, std::string(daydata::CharsetName(encoding)), "UTF-8");
  if (converted.outcome == platform::ConversionOutcome::kConverted) return WellFormed(converted.text);
  std::string out;
  // When the conversion does not succeed, the ASCII bytes are kept and each other byte becomes one
  // U+FFFD, so a one-byte code page keeps its count of characters.
  for (const char byte : bytes) out += static_cast<unsigned char>(byte) < 0x80 ? std::string(1, byte) : std::string(kReplacement);
  return out;
}

// Works on its own copy of the document. Run it once: with a one-byte encoding a second run would
// take each byte of the new UTF-8 for a character.
bulletin::Document InUtf8(bulletin::Document document, daydata::Encoding encoding) {
  for (bulletin::Piece& piece : document.pieces) {
    piece.text = Utf8Of(piece.text, encoding);
    // The records hold the same kind of bytes as the piece's text, so both are converted and stay
    // in one encoding.
    for (std::string& record : piece.entry.records) record = Utf8Of(record, encoding);
  }
  return document;
}

std::string DateWords(const platform::LocalDay& day) {
  using namespace std::chrono;
  const year_month_day date{year{day.year}, month{static_cast<unsigned>(day.month)},
                            std::chrono::day{static_cast<unsigned>(day.day)}};
  // The month must be 1 to 12 even when the whole date is not valid, as at() throws otherwise.
  std::string day_and_month =
      std::to_string(day.day) + " " + std::string(kMonths.at(static_cast<std::size_t>(day.month - 1)));
  // 29 February asked for without a year, in a common year, has neither a
  // weekday nor a year.
  if (!date.ok()) return day_and_month;
  const weekday weekday_of{sys_days{date}};
  // 5 March 2024 gives "Tuesday 5 March 2024".
  return std::string(kWeekdays.at(weekday_of.c_encoding())) + " " + day_and_month + " " + std::to_string(day.year);
}

std::vector<std::string> NoticeArguments(const bulletin::Document& document, const platform::LocalDay& day) {
  std::string body;
  for (const bulletin::Piece& piece : document.pieces) {
    if (piece.kind != bulletin::Piece::Kind::kRecord || piece.section != bulletin::Section::kBirthdays) continue;
    // Kept in a variable because `shown` is a view into it and is used until the end of this turn.
    const std::string text = bulletin::WithoutColours(piece.text);
    const std::string_view shown = Trimmed(text);
    // A blank record would leave an empty line, or a greeting with no name below it if it were the
    // only one.
    if (shown.empty()) continue;
    body += (body.empty() ? "" : "\n") + MarkupEscaped(shown);
  }
  body = body.empty() ? "No birthdays on this day." : "Happy Birthday to:\n" + body;
  // The "--" ends the options, so neither text after it can be taken for one. The summary and the
  // body are one argument each, line ends included.
  return {"--app-name=yestral", "--", "Yestral: " + DateWords(day), body};
}

}  // namespace yestral::mail
