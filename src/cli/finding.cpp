// The one renderer of findings, and the one spelling of bytes in messages.
#include "cli/finding.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <ostream>

namespace yestral::cli {
namespace {

// Builds messages out of typed parts and turns them, with a place and a severity, into one line of
// text. Message tidies its parts as they are added; Render writes the place and the severity, then
// hands each part to AppendPart. Bytes go on to AppendQuoted, which escapes byte by byte, and
// other parts to AppendPrintable, which lets readable UTF-8 through. Colour codes are added
// outside these helpers, which would escape them.
constexpr std::size_t kWordShownAtMost = 24;

// As compilers colour them: the place in bold, warnings bold magenta, notes
// bold cyan, changes bold green.
constexpr std::string_view kBold = "\033[1m";
constexpr std::string_view kReset = "\033[0m";

std::string_view SeverityWord(Severity severity) {
  switch (severity) {
    case Severity::kNote:
      return "note:";
    case Severity::kFixed:
      return "fixed:";
    case Severity::kWarning:
      break;
  }
  return "warning:";
}

std::string_view SeverityColour(Severity severity) {
  switch (severity) {
    case Severity::kNote:
      return "\033[1;36m";
    case Severity::kFixed:
      return "\033[1;32m";
    case Severity::kWarning:
      break;
  }
  return "\033[1;35m";
}

bool IsControl(unsigned char code) { return code < 0x20 || code == 0x7f; }

void AppendEscaped(std::string& out, unsigned char code) { fmt::format_to(std::back_inserter(out), "\\x{:02X}", code); }

// The length of the UTF-8 sequence at the start of `text`, and its code
// point; a length of 0 where the bytes are no UTF-8.
std::pair<std::size_t, char32_t> Utf8Sequence(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || text.size() < length) return {0, 0};
  // Keeps the payload bits of the lead: for a length of 2 the mask is 0xFF >> 3 = 0x1F. C3 A9
  // starts with 0x03, and the loop makes it 0x03 << 6 | 0x29 = 0xE9.
  char32_t code = lead & (0xFFU >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80) return {0, 0};
    code = (code << 6U) | (byte(i) & 0x3FU);
  }
  // Two bytes need no test here, since the leads C0 and C1 already gave a length of 0. E0 80 80
  // decodes to 0 and is refused as overlong, ED A0 80 to 0xD800, a surrogate.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {length, code};
}

// Characters that show as nothing, or as a plain space, or that a terminal
// may take as a control: a name holding them is shown with them escaped.
bool IsInvisible(char32_t code) {
  // 0x80 to 0xA0 takes in the C1 controls and the no-break space, and 0xAD is the soft hyphen. The
  // later ranges hold spaces of other widths, line separators and direction marks.
  return (code >= 0x80 && code <= 0xA0) || code == 0xAD || (code >= 0x2000 && code <= 0x200F) ||
         (code >= 0x2028 && code <= 0x202F) || (code >= 0x2060 && code <= 0x2064) || code == 0xFEFF;
}

bool IsPlainAscii(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code >= 0x20 && code < 0x7f;
}

// Alternates between copying a run of plain ASCII and treating the one character that ended it.
// Each turn that does not end the loop moves `at` by at least one byte, broken input included.
void AppendPrintable(std::string& out, std::string_view text, std::string_view kept = {}) {
  for (std::size_t at = 0; at < text.size();) {
    // Runs of printable ASCII, most of every message, go in whole.
    const std::size_t plain = static_cast<std::size_t>(
        std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), IsPlainAscii) - text.begin());
    out.append(text.substr(at, plain - at));
    if ((at = plain) == text.size()) break;
    const auto code = static_cast<unsigned char>(text[at]);
    if (code < 0x80) {
      // A byte below 0x80 that ended a run is a control, so the other branch is reached only by
      // one listed in `kept`.
      if (IsControl(code) && kept.find(text[at]) == std::string_view::npos) {
        AppendEscaped(out, code);
      } else {
        out += text[at];
      }
      ++at;
      continue;
    }
    const auto [length, point] = Utf8Sequence(text.substr(at));
    if (length == 0 || IsInvisible(point)) {
      // Where the bytes are no UTF-8 only one is escaped, so the next can still start a character.
      // A no-break space, C2 A0, is written as \xC2\xA0.
      for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i) {
        AppendEscaped(out, static_cast<unsigned char>(text[at + i]));
      }
      at += std::max<std::size_t>(length, 1);
      continue;
    }
    out.append(text.substr(at, length));
    at += length;
  }
}

// The limit counts bytes read, not characters written: an escaped byte takes four. Of 30 bytes
// with a limit of 24, the first 24 are shown, then the dots, inside the closing quote. Even valid
// UTF-8 letters are escaped here.
void AppendQuoted(std::string& out, std::string_view bytes, std::size_t shown_at_most) {
  const bool shortened = shown_at_most > 0 && bytes.size() > shown_at_most;
  out += '"';
  for (const char byte : shortened ? bytes.substr(0, shown_at_most) : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7f && byte != '"' && byte != '\\') {
      out += byte;
    } else {
      AppendEscaped(out, code);
    }
  }
  if (shortened) out += "...";
  out += '"';
}

// No `kept` is passed on, so a line feed in a part comes out as \x0A and cannot break the line.
void AppendPart(std::string& out, const Part& part) {
  switch (part.kind) {
    case Part::Kind::kBytes:
      AppendQuoted(out, part.text, part.shown_at_most);
      return;
    case Part::Kind::kWords:
    case Part::Kind::kFileName:
    case Part::Kind::kNumber:
      AppendPrintable(out, part.text);
      return;
  }
}

}  // namespace

Message::Message(std::string words) { Append({.kind = Part::Kind::kWords, .text = std::move(words)}); }
Message::Message(std::string_view words) : Message(std::string(words)) {}
Message::Message(const char* words) : Message(std::string(words)) {}
Message::Message(Part part) { Append(std::move(part)); }

void Message::Append(Part part) {
  // Empty words would show nothing and yet make empty() false. Empty bytes stay, because they show
  // as a pair of quotes.
  if (part.text.empty() && part.kind != Part::Kind::kBytes) return;
  if (part.kind == Part::Kind::kWords && !parts_.empty() && parts_.back().kind == Part::Kind::kWords) {
    parts_.back().text += part.text;
    return;
  }
  parts_.push_back(std::move(part));
}

Message& Message::operator+=(const Message& more) {
  parts_.reserve(parts_.size() + more.parts_.size());
  for (const Part& part : more.parts_) Append(part);
  return *this;
}

Message operator+(Message message, const Message& more) {
  message += more;
  return message;
}

// Keeps the same rules as Append, but makes a Part only when there are no words to extend.
Message& Message::operator+=(std::string_view words) {
  if (!parts_.empty() && parts_.back().kind == Part::Kind::kWords) {
    parts_.back().text += words;
  } else if (!words.empty()) {
    parts_.push_back({.kind = Part::Kind::kWords, .text = std::string(words)});
  }
  return *this;
}

Message& Message::operator+=(Part part) {
  Append(std::move(part));
  return *this;
}

Message operator+(Message message, std::string_view words) {
  message += words;
  return message;
}
// A std::string or a literal converts to both Message and std::string_view, which would leave +
// ambiguous; these two overloads match exactly. The move passes the parts along without copying
// them.
Message operator+(Message message, const std::string& words) { return std::move(message) + std::string_view(words); }
Message operator+(Message message, const char* words) { return std::move(message) + std::string_view(words); }
Message operator+(Message message, Part part) {
  message += std::move(part);
  return message;
}

std::ostream& operator<<(std::ostream& out, const Message& message) { return out << message.Text(); }

std::string Message::Text() const {
  std::string out;
  for (const Part& part : parts_) AppendPart(out, part);
  return out;
}

Part Bytes(std::string_view bytes, std::size_t shown_at_most) {
  return {.kind = Part::Kind::kBytes, .text = std::string(bytes), .shown_at_most = shown_at_most};
}

Part Word(std::string_view bytes) { return Bytes(bytes, kWordShownAtMost); }

Part FileName(std::string_view name) { return {.kind = Part::Kind::kFileName, .text = std::string(name)}; }

Part Number(std::uint64_t number) { return {.kind = Part::Kind::kNumber, .text = fmt::format("{}", number)}; }

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

Message Count(std::uint64_t count, std::string_view one, std::string_view many) {
  return Number(count) + Message(fmt::format(" {}", count == 1 ? one : many));
}

std::string JoinedList(const std::vector<std::string>& items, std::string_view last_joint) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With three items, i = 1 puts a comma and i = 2 the last joint; with two, i = 1 is already
    // the last, so no comma appears.
    if (i > 0) out += i + 1 == items.size() ? last_joint : std::string_view(", ");
    out += items[i];
  }
  return out;
}

Message Joined(const std::vector<Message>& items, std::string_view last_joint) {
  Message out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? last_joint : std::string_view(", ");
    out += items[i];
  }
  return out;
}

std::string Render(std::string_view file, std::size_t line, std::size_t column, Severity severity,
                   const Message& message, bool colour) {
  std::string out;
  out.reserve(file.size() + 32 + (message.parts().empty() ? 0 : message.parts().front().text.size()));
  if (colour) out += kBold;
  AppendPrintable(out, file);
  // One of these for every change of a file full of traps: no format
  // string is parsed for them.
  if (line > 0) out.append(":").append(fmt::format_int(line).c_str());
  // A column means nothing without its line, so it is left out when the line is 0.
  if (line > 0 && column > 0) out.append(":").append(fmt::format_int(column).c_str());
  out += ':';
  if (colour) out.append(kReset).append(" ").append(SeverityColour(severity));
  else out += ' ';
  out += SeverityWord(severity);
  if (colour) out += kReset;
  out += ' ';
  for (const Part& part : message.parts()) AppendPart(out, part);
  // The only line feed written raw, as those in the file's name and the parts are escaped: one
  // finding is one line.
  out += '\n';
  return out;
}

std::string Render(const Finding& finding, bool colour) {
  return Render(finding.file, finding.line, finding.column, finding.severity, finding.message, colour);
}

std::string Printable(std::string_view text, std::string_view kept) {
  std::string out;
  out.reserve(text.size());
  AppendPrintable(out, text, kept);
  return out;
}

std::string Quoted(std::string_view bytes, std::size_t shown_at_most) {
  std::string out;
  AppendQuoted(out, bytes, shown_at_most);
  return out;
}

}  // namespace yestral::cli
