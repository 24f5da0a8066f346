// The bulletin as an HTML page in the terminal's look, with every colour in
// a style attribute: mail readers drop style sheets, and keep these.
#include "bulletin.h"

namespace yestral::bulletin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kBlack = "#000000";

// `text` as HTML text: markup characters as references, and the control
// characters (C0 but the tab and the line feed, DEL and C1), which HTML does not allow in
// its text, as U+FFFD. UTF-8 passes byte for byte.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    switch (byte) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&#39;";
        continue;
      default:
        break;
    }
    const bool c1 = byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0 &&
                    static_cast<unsigned char>(text[at + 1]) >= 0x80;
    if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F || c1) {
      out += kReplacement;
      if (c1) ++at;
      continue;
    }
    out += static_cast<char>(byte);
  }
  return out;
}

void AddSpan(std::string& html, std::optional<Colour> colour, std::string_view text) {
  if (!colour) {
    html += Escaped(text);
    return;
  }
  html += "<span style=\"color:";
  html += CssColour(*colour);
  html += "\">";
  html += Escaped(text);
  html += "</span>";
}

void AddSpans(std::string& html, std::span<const Span> spans) {
  for (const Span& span : spans) AddSpan(html, span.colour, span.text);
}

void AddLine(std::string& html, Section section, std::string_view text) {
  const Span prefix = LinePrefixLook(section);
  AddSpan(html, prefix.colour, std::string(prefix.text) + WithoutColours(text));
  html += '\n';
}

}  // namespace

std::string HtmlPage(const Document& document, std::string_view title) {
  std::string html =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<title>" +
      Escaped(title) +
      "</title>\n"
      "</head>\n"
      "<body style=\"margin:0;padding:12px;background-color:" +
      std::string(kBlack) +
      "\">\n"
      // The line feed after the tag is not part of the block: HTML drops it.
      "<pre style=\"margin:0;padding:8px 12px;background-color:" +
      std::string(kBlack) +
      ";color:#aaaaaa;font-family:'DejaVu Sans Mono',Menlo,Consolas,monospace;font-size:14px;"
      "line-height:1.25;font-weight:bold;white-space:pre-wrap\">\n";
  for (const Piece& piece : document.pieces) {
    switch (piece.kind) {
      case Piece::Kind::kHeading:
        AddSpans(html, HeadingLook(piece.section));
        break;
      case Piece::Kind::kRecord:
        AddLine(html, piece.section, piece.text);
        break;
      case Piece::Kind::kReminder:
        AddSpans(html, ReminderLook(piece.day_of_month));
        break;
      case Piece::Kind::kComingUp:
        for (const std::string& line : ComingUpLines(piece.entry)) AddLine(html, Section::kComingUp, line);
        break;
    }
  }
  html += "</pre>\n</body>\n</html>\n";
  return html;
}

}  // namespace yestral::bulletin
