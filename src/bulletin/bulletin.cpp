// The bulletin's look, and its pieces written as the file's bytes and as the
// plain bulletin's.
#include <array>

#include "bulletin.h"

namespace yestral::bulletin {
namespace {

// ESC "[" and the parameters: a longer run is no colour sequence of ours.
constexpr std::size_t kLongestColour = 32;

// HeadingLook and ReminderLook return views of these arrays, so the arrays must live as long as
// the program. Each begins with an uncoloured span, so its line feeds are written before the
// colour changes. FileBeginning is made from kEventsHeading in the header, not from this array, so
// the two must change together.
constexpr std::array<Span, 2> kEventsHeadingLook = {{{std::nullopt, "\n\n"}, {Colour::kMagenta, " Events on this day...  \n"}}};
constexpr std::array<Span, 2> kBirthdaysHeadingLook = {{{std::nullopt, "\n"}, {Colour::kYellow, "  Happy Birthday to: \n"}}};
constexpr std::array<Span, 2> kWitticismHeadingLook = {{{std::nullopt, "\n"}, {Colour::kGreen, "  Todays Witticism: \n"}}};
constexpr std::array<Span, 2> kComingUpHeadingLook = {{{std::nullopt, "\n"}, {Colour::kYellow, "  Coming up: \n"}}};
// The early reminder ends with a space after its last line feed; the late
// one does not.
constexpr std::array<Span, 3> kEarlyReminderLook = {
    {{std::nullopt, "\n"}, {Colour::kMagenta, "  And Remember!\n   "}, {Colour::kWhite, "     Pay the Mortgage\n "}}};
constexpr std::array<Span, 3> kLateReminderLook = {
    {{std::nullopt, "\n"}, {Colour::kMagenta, "  And Remember!\n   "}, {Colour::kWhite, "     Pay the Mortgage\n"}}};

// Must equal the number of Section's enumerators, which run from 0 without gaps: ShownPrefix casts
// indices to sections and back, and its at() throws for a section beyond this count.
constexpr std::size_t kSections = 4;

// Each section's prefix with its colour sequence, made once: record lines
// are the bulk of a bulletin.
const std::string& ShownPrefix(Section section) {
  // A local static is initialised once even when several threads arrive together, which
  // AppendRecordLine needs, as it may run on a thread of its own. The optional colour is read
  // without a check, so LinePrefixLook must give every section a colour.
  static const std::array<std::string, kSections> prefixes = [] {
    std::array<std::string, kSections> made;
    for (std::size_t at = 0; at < kSections; ++at) {
      const Span look = LinePrefixLook(static_cast<Section>(at));
      made.at(at) = TerminalColour(*look.colour) + std::string(look.text);
    }
    return made;
  }();
  return prefixes.at(static_cast<std::size_t>(section));
}

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Text gathered as an output stream with LF line ends would write it.
struct TextOut {
  std::string text;
  void Write(std::string_view bytes) { text += bytes; }
  void WriteLine(std::string_view first, std::string_view second) {
    text += first;
    text += second;
    text += '\n';
  }
};

// Bytes as an output stream would write them to its file, its line ends
// (CR LF, or LF alone) made.
struct FileBytesOut {
  std::string& bytes;
  std::string_view line_end;
  void Write(std::string_view piece) {
    // Each line feed is replaced on its own, so "\n\nA" becomes "\r\n\r\nA" with CR LF ends. What
    // follows the last line feed is added after the loop.
    for (std::size_t line_feed = piece.find('\n'); line_feed != std::string_view::npos; line_feed = piece.find('\n')) {
      bytes.append(piece.substr(0, line_feed)).append(line_end);
      piece.remove_prefix(line_feed + 1);
    }
    bytes += piece;
  }
  // Both parts go through Write, so a line feed inside them is converted too; only the closing
  // line end is added directly.
  void WriteLine(std::string_view first, std::string_view second) {
    Write(first);
    Write(second);
    bytes += line_end;
  }
};

// `Out` is anything with Write and WriteLine: the platform's stream, TextOut or FileBytesOut.
// Sharing these templates keeps the renderings alike. Without colours only the sequences go; the
// spans' text, and so the layout, stays.
template <typename Out>
void WriteSpans(Out& out, std::span<const Span> spans, Colours colours) {
  for (const Span& span : spans) {
    if (span.colour && colours == Colours::kShown) out.Write(TerminalColour(*span.colour));
    out.Write(span.text);
  }
}

// Expects `text` already cut at its first NUL, which the callers see to. With colours shown, the
// text's own sequences pass through unchanged.
template <typename Out>
void WriteLineOf(Out& out, Section section, std::string_view text, Colours colours) {
  if (colours == Colours::kShown) {
    out.WriteLine(ShownPrefix(section), text);
  } else {
    out.WriteLine(LinePrefixLook(section).text, WithoutColours(text));
  }
}

// Lays out a kept piece as FileRendering does when told it directly, so a change to either belongs
// in both.
template <typename Out>
void WritePiece(Out& out, const Piece& piece, Colours colours) {
  switch (piece.kind) {
    case Piece::Kind::kHeading:
      WriteSpans(out, HeadingLook(piece.section), colours);
      return;
    case Piece::Kind::kRecord:
      WriteLineOf(out, piece.section, piece.text, colours);
      return;
    case Piece::Kind::kReminder:
      WriteSpans(out, ReminderLook(piece.day_of_month), colours);
      return;
    case Piece::Kind::kComingUp:
      for (const std::string& line : ComingUpLines(piece.entry)) WriteLineOf(out, Section::kComingUp, line, colours);
      return;
  }
}

}  // namespace

std::string FileBeginning() {
  std::string bytes;
  // The view of `byte` lasts only for this turn of the loop, which is enough because += copies it
  // at once.
  for (const char byte : kEventsHeading) bytes += byte == '\n' ? std::string_view("\r\n") : std::string_view(&byte, 1);
  return bytes;
}

std::span<const Span> HeadingLook(Section section) {
  switch (section) {
    case Section::kEvents:
      return kEventsHeadingLook;
    case Section::kBirthdays:
      return kBirthdaysHeadingLook;
    case Section::kWitticism:
      return kWitticismHeadingLook;
    case Section::kComingUp:
      return kComingUpHeadingLook;
  }
  return {};
}

Span LinePrefixLook(Section section) {
  switch (section) {
    case Section::kEvents:
      return {Colour::kCyan, "       "};
    case Section::kBirthdays:
    case Section::kComingUp:
      return {Colour::kWhite, "       "};
    case Section::kWitticism:
      return {Colour::kRed, "   "};
  }
  return {};
}

std::span<const Span> ReminderLook(int day_of_month) {
  // Days 6 to 26 get an empty span, for which WriteSpans writes nothing, so callers need no test
  // of their own.
  if (day_of_month <= 5) return kEarlyReminderLook;
  if (day_of_month >= 27) return kLateReminderLook;
  return {};
}

namespace {

struct ColourFacts {
  int foreground;  // the terminal's code
  std::string_view css;
};

// One table serves both TerminalColour and CssColour, so a new colour needs its two values only
// here.
ColourFacts FactsOf(Colour colour) {
  switch (colour) {
    case Colour::kRed:
      return {31, "#ff5555"};
    case Colour::kGreen:
      return {32, "#55ff55"};
    case Colour::kYellow:
      return {33, "#ffff55"};
    case Colour::kMagenta:
      return {35, "#ff55ff"};
    case Colour::kCyan:
      return {36, "#55ffff"};
    case Colour::kWhite:
      return {37, "#ffffff"};
  }
  return {37, "#ffffff"};
}

}  // namespace

// Yellow gives "\033[1;33;40m", a form that ColourSequenceLength recognises.
std::string TerminalColour(Colour colour) { return "\033[1;" + std::to_string(FactsOf(colour).foreground) + ";40m"; }

std::string_view CssColour(Colour colour) { return FactsOf(colour).css; }

void Document::Heading(Section section) {
  Piece& piece = pieces.emplace_back();
  piece.kind = Piece::Kind::kHeading;
  piece.section = section;
}

void Document::Record(Section section, std::string_view text) {
  Piece& piece = pieces.emplace_back();
  piece.kind = Piece::Kind::kRecord;
  piece.section = section;
  // The piece's string takes a copy, so the caller's text need not outlive the call.
  piece.text = UpToNul(text);
}

// Kept for every day, even one that shows nothing; the choice falls when the piece is rendered.
void Document::Reminder(int day_of_month) {
  Piece& piece = pieces.emplace_back();
  piece.kind = Piece::Kind::kReminder;
  piece.day_of_month = day_of_month;
}

void Document::ComingUp(const ComingUpEntry& entry) {
  Piece& piece = pieces.emplace_back();
  piece.kind = Piece::Kind::kComingUp;
  piece.section = Section::kComingUp;
  piece.entry = entry;
}

// `sink` must not be `document` itself: adding pieces during the loop could move the vector's
// storage from under it.
void Replay(const Document& document, Sink& sink) {
  for (const Piece& piece : document.pieces) {
    switch (piece.kind) {
      case Piece::Kind::kHeading:
        sink.Heading(piece.section);
        break;
      case Piece::Kind::kRecord:
        sink.Record(piece.section, piece.text);
        break;
      case Piece::Kind::kReminder:
        sink.Reminder(piece.day_of_month);
        break;
      case Piece::Kind::kComingUp:
        sink.ComingUp(piece.entry);
        break;
    }
  }
}

void FileRendering::Heading(Section section) { WriteSpans(out_, HeadingLook(section), colours_); }

void FileRendering::Record(Section section, std::string_view text) {
  // The text comes here straight from the caller, not through a Document, so it has to be cut at
  // its NUL here.
  WriteLineOf(out_, section, UpToNul(text), colours_);
}

void FileRendering::Reminder(int day_of_month) { WriteSpans(out_, ReminderLook(day_of_month), colours_); }

void FileRendering::ComingUp(const ComingUpEntry& entry) {
  for (const std::string& line : ComingUpLines(entry)) WriteLineOf(out_, Section::kComingUp, line, colours_);
}

std::string PlainText(const Document& document) {
  TextOut out;
  for (const Piece& piece : document.pieces) WritePiece(out, piece, Colours::kLeftOut);
  // A member of a local is not moved by a plain return, so the explicit move saves copying the
  // whole bulletin.
  return std::move(out.text);
}

void WriteHeading(platform::OutputStream& out, Section section, Colours colours) {
  // A rendering holds just the stream's reference and the colour choice, so a temporary one writes
  // the same bytes as one kept for the whole run.
  FileRendering(out, colours).Heading(section);
}

void WriteRecordLine(platform::OutputStream& out, Section section, std::string_view text, Colours colours) {
  FileRendering(out, colours).Record(section, text);
}

void AppendRecordLine(std::string& out, Section section, std::string_view text, Colours colours,
                      bool line_feeds_only) {
  FileBytesOut bytes{.bytes = out, .line_end = line_feeds_only ? "\n" : "\r\n"};
  WriteLineOf(bytes, section, UpToNul(text), colours);
}

void WriteReminder(platform::OutputStream& out, int day_of_month, Colours colours) {
  FileRendering(out, colours).Reminder(day_of_month);
}

std::size_t ColourSequenceLength(std::string_view text) {
  if (!text.starts_with("\x1b[")) return 0;
  // The search starts after ESC "[" and stops at the first byte that is no digit or ";". For
  // "\033[1;35;40m" that is the "m" at index 9, so the length is 10. Parameters fill indices 2 to
  // 31 at most, hence the limit of 30. The npos test must come before text[end] is read.
  const std::size_t end = text.find_first_not_of("0123456789;", 2);
  if (end == std::string_view::npos || text[end] != 'm' || end > kLongestColour) return 0;
  return end + 1;
}

std::string WithoutColours(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  // The loop header has no step: each turn skips a whole sequence or keeps one byte. A match is at
  // least three bytes long, so 0 can only mean none, and the loop moves on either way.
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
