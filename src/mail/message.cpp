// The message: its headers, and its two parts in quoted-printable. The
// line ends are LF, as a mail program takes a message on standard input.
#include <algorithm>
#include <array>
#include <chrono>
#include <random>

#include "mail.h"

namespace yestral::mail {
namespace {

constexpr std::size_t kQuotedLineMost = 76;   // RFC 2045's limit, the soft break's "=" included
constexpr std::size_t kEncodedWordMost = 75;  // RFC 2047's
constexpr std::size_t kFoldAt = 78;           // RFC 5322's advice for a header line
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Sunday stands first because DateHeader takes the index from weekday::c_encoding(), which counts
// Sunday as 0.
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsAscii(std::string_view text) {
  // Where char is signed, a byte of 0x80 or more is negative and would pass the test without the
  // cast. Empty text counts as ASCII.
  return std::ranges::all_of(text, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// The bytes of the UTF-8 character that begins at `at`; 1 for a byte that
// begins none.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  // `at` must lie inside the text, since the byte is read before any check of the size. A
  // continuation byte, 0x80 to 0xBF, matches no range below and keeps length 1.
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
  } else if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
  }
  // A character cut short by the end of the text counts byte by byte, so callers can step by the
  // result without passing the end.
  if (at + length > text.size()) return 1;
  for (std::size_t next = 1; next < length; ++next) {
    if ((static_cast<unsigned char>(text[at + next]) & 0xC0U) != 0x80U) return 1;
  }
  return length;
}

// The high four bits come first: 0xE9 gives "=E9". The digits are capitals, as quoted-printable
// requires.
std::string Hex(unsigned char byte) { return {'=', kHexDigits[byte >> 4U], kHexDigits[byte & 0xFU]}; }

std::string Base64(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t left = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      // Absent bytes enter as zeros, so a short last group still fills 24 bits and the shifts
      // below suit each group.
      group = (group << 8U) | (i < left ? static_cast<unsigned char>(bytes[at + i]) : 0U);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      // n bytes give n + 1 digits, and "=" fills the rest. For the single byte "M", 0x4D, the
      // group is 0x4D0000: its first two sixes of bits are 19 and 16, so the result is "TQ==".
      out += i <= left ? kBase64[(group >> (18U - 6U * i)) & 0x3FU] : '=';
    }
  }
  return out;
}

// One line of text, quoted-printable, with soft breaks.
void AddQuotedLine(std::string& out, std::string_view line) {
  std::size_t column = 0;
  // The loop goes by whole characters, so a soft break cannot fall between the bytes of one UTF-8
  // character. `line` must hold no LF; QuotedPrintable splits the text at them first.
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t length = CharacterLength(line, at);
    const std::string_view character = line.substr(at, length);
    // A blank at the end of the line is encoded, as mail systems may strip trailing blanks. One
    // before a soft break can stay literal, because the "=" follows it.
    const bool last = at + length == line.size();
    std::string encoded;
    for (const char byte : character) {
      const auto value = static_cast<unsigned char>(byte);
      const bool blank = value == ' ' || value == '\t';
      // A line that begins "From " is changed by mailbox files, and one
      // that begins with "." by some mail paths; encoded, neither is.
      const bool guarded = column == 0 && encoded.empty() &&
                           (value == '.' || (value == 'F' && line.substr(at).starts_with("From ")));
      const bool literal = ((value >= 33 && value <= 126 && value != '=') || (blank && !last)) && !guarded;
      encoded += literal ? std::string(1, byte) : Hex(value);
    }
    // The soft break's "=" needs a column of its own, except on the last.
    const std::size_t room = last ? kQuotedLineMost : kQuotedLineMost - 1;
    // At column 75 one more literal byte makes 76: that fits if it is the last of the line, but
    // otherwise exceeds 75 and moves to a new line. A four-byte character takes 12 columns, so it
    // moves from column 64 on.
    if (column + encoded.size() > room) {
      out += "=\n";
      column = 0;
    }
    out += encoded;
    column += encoded.size();
    at += length;
  }
}

// "Name: value", folded before the spaces of `value` where a line would
// grow past kFoldAt; no byte of the value is changed.
std::string Folded(std::string_view name, std::string_view value) {
  std::string out;
  std::string line = std::string(name) + ": ";
  // The length of "Name: " alone. A line no longer than this is not folded, which keeps the first
  // word beside the header's name.
  const std::size_t bare = line.size();
  for (std::size_t at = 0; at < value.size();) {
    // The search starts one byte on, because `at` may itself stand on the space that begins this
    // piece.
    const std::size_t next = std::min(value.find(' ', at + 1), value.size());
    const std::string_view piece = value.substr(at, next - at);  // its space first, but for the first
    // The new line begins with the piece's own space, which marks it as a continuation, and a
    // reader that removes the line end gets the value back. A word too long for a line stays
    // whole, so kFoldAt is a goal and not a hard limit.
    if (line.size() + piece.size() > kFoldAt && piece.starts_with(' ') && line.size() > bare) {
      out += line + "\n";
      line.clear();
    }
    line += piece;
    at = next;
  }
  return out + line + "\n";
}

// 7 gives "07" and 12 gives "12". The number must not be negative: -3 would give "0-3".
std::string TwoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

std::string RandomHex(std::size_t digits) {
  std::random_device source;
  std::string out;
  while (out.size() < digits) {
    // One draw serves eight digits, four bits each from the low end, so 16 digits take two draws
    // and 24 take three.
    const unsigned int bits = source();
    for (unsigned int shift = 0; shift < 32 && out.size() < digits; shift += 4) {
      out += static_cast<char>(std::tolower(kHexDigits[(bits >> shift) & 0xFU]));
    }
  }
  return out;
}

void AddPart(std::string& out, const Message& message, std::string_view type, std::string_view text) {
  out += "--" + message.boundary + "\n";
  out += "Content-Type: " + std::string(type) + "; charset=utf-8\n";
  // The second LF is the empty line that ends the part's headers; without it the text would be
  // read as more headers.
  out += "Content-Transfer-Encoding: quoted-printable\n\n";
  out += QuotedPrintable(text);
  // In MIME the line end before a boundary belongs to the boundary, so this LF adds nothing to the
  // text the reader gets.
  out += '\n';
}

}  // namespace

std::string QuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  while (true) {
    const std::size_t feed = text.find('\n');
    // Without a further LF, `feed` is npos and substr takes the whole rest. Text that ends in an
    // LF leaves an empty last line, which adds nothing, so "a\n" comes out as "a\n".
    AddQuotedLine(out, text.substr(0, feed));
    if (feed == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(feed + 1);
  }
  return out;
}

std::string EncodedWords(std::string_view text) {
  constexpr std::string_view kOpen = "=?utf-8?B?";
  constexpr std::string_view kClose = "?=";
  // Base64 gives 4 bytes for 3: the most text bytes one word can carry.
  constexpr std::size_t kMostBytes = (kEncodedWordMost - kOpen.size() - kClose.size()) / 4 * 3;
  std::string out;
  // With 10 bytes of opening and 2 of closing, 63 are left for Base64, which is 15 groups or 45
  // bytes of text. Fifteen three-byte characters fill a word exactly; of two-byte ones 22 fit, as
  // a 23rd would make 46. Each word holds whole characters, since readers decode it by itself.
  while (!text.empty()) {
    std::size_t take = 0;
    while (take < text.size() && take + CharacterLength(text, take) <= kMostBytes) take += CharacterLength(text, take);
    if (take == 0) take = CharacterLength(text, 0);
    // Readers drop the space between two neighbouring encoded words, so it does not show in the
    // text, and it gives Folded a place to break.
    if (!out.empty()) out += ' ';
    out += std::string(kOpen) + Base64(text.substr(0, take)) + std::string(kClose);
    text.remove_prefix(take);
  }
  return out;
}

// Returns the reason in words, or nothing when the address is acceptable.
std::optional<std::string> WhyRefused(std::string_view address) {
  if (address.find_first_not_of(" \t") == std::string_view::npos) return "an address cannot be empty";
  if (address.size() > kLongestAddress) {
    return "an address is at most " + std::to_string(kLongestAddress) + " bytes long";
  }
  for (const char byte : address) {
    const auto value = static_cast<unsigned char>(byte);
    // A tab is refused here as well when it stands beside other characters; an address of blanks
    // alone has already been called empty.
    if (value < 0x20 || value == 0x7F) {
      return "an address cannot hold a line end or another control character: it would begin a header of its own";
    }
  }
  // The last "<" is taken, as in HeaderAddress, so both agree on where the display name ends.
  // Without one the whole address is the mailbox and must be ASCII.
  const std::size_t open = address.rfind('<');
  const std::string_view mailbox = open == std::string_view::npos ? address : address.substr(open);
  if (!IsAscii(mailbox)) return "an address can have characters other than ASCII only in its display name, before <...>";
  return std::nullopt;
}

std::string HeaderAddress(std::string_view address) {
  const std::size_t open = address.rfind('<');
  // An ASCII address goes out unchanged, the quotes around its name included.
  if (open == std::string_view::npos || IsAscii(address)) return std::string(address);
  std::string_view name = address.substr(0, open);
  while (name.ends_with(' ')) name.remove_suffix(1);
  while (name.starts_with(' ')) name.remove_prefix(1);
  // The quotes are header syntax and not part of the name; inside an encoded word they would be
  // shown. "Zoë" in quotes becomes =?utf-8?B?Wm/Dqw==?= before its <...>.
  if (name.size() >= 2 && name.starts_with('"') && name.ends_with('"')) name = name.substr(1, name.size() - 2);
  return EncodedWords(name) + " " + std::string(address.substr(open));
}

std::string DateHeader(const platform::LocalTime& time) {
  using namespace std::chrono;
  const year_month_day date{year{time.day.year}, month{static_cast<unsigned>(time.day.month)},
                            day{static_cast<unsigned>(time.day.day)}};
  const weekday weekday_of{sys_days{date}};
  // The sign is written apart, since dividing a negative offset would give negative hours and
  // minutes. An offset of -210 becomes "-", 210 / 60 = 3 and 210 % 60 = 30, thus "-0330".
  const int offset = time.utc_offset_minutes < 0 ? -time.utc_offset_minutes : time.utc_offset_minutes;
  return std::string(kWeekdays.at(weekday_of.c_encoding())) + ", " + TwoDigits(time.day.day) + " " +
         std::string(kMonths.at(static_cast<std::size_t>(time.day.month - 1))) + " " + std::to_string(time.day.year) +
         " " + TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second) + " " +
         (time.utc_offset_minutes < 0 ? "-" : "+") + TwoDigits(offset / 60) + TwoDigits(offset % 60);
}

std::string NewMessageId(const platform::LocalTime& time, std::string_view host) {
  // The local time can repeat, within a second or when clocks go back, so the 16 random digits
  // keep the ids apart. The angle brackets are part of the result, and MessageText adds none.
  return "<" + std::to_string(time.day.year) + TwoDigits(time.day.month) + TwoDigits(time.day.day) +
         TwoDigits(time.hour) + TwoDigits(time.minute) + TwoDigits(time.second) + "." + RandomHex(16) +
         ".yestral@" + std::string(host) + ">";
}

// "=_" never stands in quoted-printable text, whose "=" begins "=XX" or
// ends a line.
std::string NewBoundary() { return "=_yestral_" + RandomHex(24); }

std::string MessageText(const Message& message) {
  std::string out = Folded("From", HeaderAddress(message.from));
  // With no recipients the header is left out, as a To header may not be empty.
  if (!message.to.empty()) {
    std::string to;
    for (const std::string& address : message.to) to += (to.empty() ? "" : ", ") + HeaderAddress(address);
    out += Folded("To", to);
  }
  // An ASCII subject stays readable in the source; any other is encoded whole, its ASCII words
  // too.
  out += Folded("Subject", IsAscii(message.subject) ? message.subject : EncodedWords(message.subject));
  out += "Date: " + DateHeader(message.date) + "\n";
  out += "Message-ID: " + message.message_id + "\n";
  out += "MIME-Version: 1.0\n";
  out += "Auto-Submitted: auto-generated\n";
  // The boundary needs its quotes because it holds "=", which MIME does not allow in a bare
  // parameter value. The empty line after it ends the message's headers.
  out += "Content-Type: multipart/alternative;\n boundary=\"" + message.boundary + "\"\n\n";
  out += "This is a message in MIME format: the bulletin as text and as HTML.\n\n";
  // The order matters: in multipart/alternative the last part a reader can show is preferred, so
  // HTML follows plain text.
  AddPart(out, message, "text/plain", message.plain);
  AddPart(out, message, "text/html", message.html);
  // The two hyphens after the boundary mark the end of the last part.
  out += "--" + message.boundary + "--\n";
  return out;
}

}  // namespace yestral::mail
