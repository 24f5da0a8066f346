// Writing the bulletin's pieces.
#include "bulletin.h"

namespace yestral::bulletin {
namespace {

// ESC "[" and the parameters: a longer run is no colour sequence of ours.
constexpr std::size_t kLongestColour = 32;

struct SectionPieces {
  std::string_view heading;
  std::string_view line_prefix;
};

SectionPieces PiecesOf(Section section) {
  switch (section) {
    case Section::kEvents:
      return {kEventsHeading, kEventLinePrefix};
    case Section::kBirthdays:
      return {kBirthdaysHeading, kBirthdayLinePrefix};
    case Section::kWitticism:
      return {kWitticismHeading, kWitticismLinePrefix};
  }
  return {};
}

// Every piece is whole, and none ends inside a colour sequence that the next
// one would finish (prefixes end in spaces, texts before a line feed), so
// each can be stripped on its own.
void WritePiece(platform::OutputStream& out, std::string_view piece, Colours colours) {
  if (colours == Colours::kShown) {
    out.Write(piece);
  } else {
    out.Write(WithoutColours(piece));
  }
}

}  // namespace

std::string FileBeginning() {
  std::string bytes;
  for (const char byte : kEventsHeading) bytes += byte == '\n' ? std::string_view("\r\n") : std::string_view(&byte, 1);
  return bytes;
}

void WriteHeading(platform::OutputStream& out, Section section, Colours colours) {
  WritePiece(out, PiecesOf(section).heading, colours);
}

void WriteRecordLine(platform::OutputStream& out, Section section, std::string_view text, Colours colours) {
  const std::string_view prefix = PiecesOf(section).line_prefix;
  const std::string_view shown = text.substr(0, text.find('\0'));
  if (colours == Colours::kShown) {
    out.WriteLine(prefix, shown);
  } else {
    out.WriteLine(WithoutColours(prefix), WithoutColours(shown));
  }
}

void WriteReminder(platform::OutputStream& out, int day_of_month, Colours colours) {
  if (day_of_month <= 5) WritePiece(out, kEarlyReminder, colours);
  if (day_of_month >= 27) WritePiece(out, kLateReminder, colours);
}

std::size_t ColourSequenceLength(std::string_view text) {
  if (!text.starts_with("\x1b[")) return 0;
  const std::size_t end = text.find_first_not_of("0123456789;", 2);
  if (end == std::string_view::npos || text[end] != 'm' || end > kLongestColour) return 0;
  return end + 1;
}

std::string WithoutColours(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t colour = ColourSequenceLength(text.substr(at))) {
      at += colour;
      continue;
    }
    kept += text[at++];
  }
  return kept;
}

}  // namespace yestral::bulletin
