// The record writer: records that the keyed line scan reads back as meant.
// The rules it follows are listed with its interface in daydata.h.
#include <algorithm>
#include <cassert>
#include <optional>

#include "daydata.h"

namespace yestral::daydata {
namespace {

// After control bytes are replaced, the only whitespace left in a text.
constexpr bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// Control bytes would end the line (LF), vanish (CR), end the file (Ctrl-Z),
// end the text in the bulletin (NUL) or split words (VT, FF); the others
// (ESC among them) would reach the terminal that shows the bulletin. A tab is
// whitespace inside a text like a space, and stays.
constexpr bool CannotStandInText(char byte) { return static_cast<unsigned char>(byte) < 0x20 && byte != '\t'; }

// The text with control bytes as spaces and without whitespace at either end.
std::string CleanText(std::string_view text, RecordChanges& changes) {
  std::string clean(text);
  std::replace_if(clean.begin(), clean.end(), CannotStandInText, ' ');
  const std::size_t begin = clean.find_first_not_of(" \t");
  if (begin == std::string::npos) {
    changes.trimmed = !clean.empty();
    return {};
  }
  const std::size_t end = clean.find_last_not_of(" \t") + 1;
  changes.trimmed = begin > 0 || end < clean.size();
  // A replaced byte counts where it stays in the text, between words.
  const std::string_view kept = text.substr(begin, end - begin);
  changes.replaced = std::any_of(kept.begin(), kept.end(), CannotStandInText);
  return clean.substr(begin, end - begin);
}

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The words of a cleaned text: runs of bytes other than space and tab.
std::vector<Span> WordsOf(std::string_view text) {
  std::vector<Span> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t begin = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    words.push_back({begin, at});
    while (at < text.size() && IsBlank(text[at])) ++at;
  }
  return words;
}

// Puts a no-break space in front of every word but the first that would act
// on its own. From the last word back: a key word followed by a joined word
// is part of a longer word already, and needs nothing. The first word is left
// to the piece it begins.
std::string JoinWords(std::string_view text, std::string_view no_break_space, RecordChanges& changes) {
  const std::vector<Span> words = WordsOf(text);
  std::vector<bool> joined_before(words.size(), false);
  bool joined_after = false;  // the word after this one is part of its word
  for (std::size_t i = words.size(); i-- > 1;) {
    const std::string_view word = text.substr(words[i].begin, words[i].end - words[i].begin);
    const bool acts = IsEndWord(word) || (!joined_after && IsDateKey(word));
    joined_before[i] = acts;
    // Only a single space between the two makes them one word; the no-break
    // space then stands where that space was.
    joined_after = acts && words[i].begin - words[i - 1].end == 1 && text[words[i].begin - 1] == ' ';
  }
  std::string joined;
  joined.reserve(text.size() + words.size() * no_break_space.size());
  std::size_t copied = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!joined_before[i]) continue;
    changes.joined = true;
    const std::size_t at = words[i].begin;
    // The space right before the word becomes the no-break space; a tab
    // stays, and the no-break space follows it.
    const std::size_t kept_up_to = text[at - 1] == ' ' ? at - 1 : at;
    joined.append(text.substr(copied, kept_up_to - copied));
    joined.append(no_break_space);
    copied = at;
  }
  joined.append(text.substr(copied));
  return joined;
}

// Whether the byte at `at` continues a UTF-8 character begun before it.
bool InsideCharacter(std::string_view bytes, std::size_t at) {
  const auto is_continuation = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
  if (at >= bytes.size() || !is_continuation(bytes[at])) return false;
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const auto lead = static_cast<unsigned char>(bytes[at - back]);
    if (is_continuation(static_cast<char>(lead))) continue;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return back < length;
  }
  return false;
}

struct CutPoint {
  std::size_t at = 0;         // where the next piece begins
  bool inside_word = false;   // false at a no-break space or the word's end
};

// Where a piece that begins `from` bytes into `word` ends, given `room`
// bytes. Within a word joined by no-break spaces it ends before the last
// one that fits, so the rest keeps its no-break space in front.
CutPoint CutWord(std::string_view word, std::size_t from, std::size_t room, std::string_view no_break_space,
                 bool utf8) {
  if (word.size() - from <= room) return {word.size(), false};
  const std::size_t limit = from + room;
  // Only the bytes of this piece are searched, so that a long word costs
  // time in proportion to its length.
  const std::size_t space = word.substr(from, room + no_break_space.size()).rfind(no_break_space, room);
  if (space != std::string_view::npos && space > 0) return {from + space, false};
  std::size_t at = limit;
  while (utf8 && at > from + 1 && InsideCharacter(word, at)) --at;
  return {at, true};
}

// The joined text in pieces of at most kPieceLimit bytes: as many words as
// fit, then a new piece; the whitespace where a piece ends is dropped.
std::vector<std::string> WrapIntoPieces(std::string_view joined, std::string_view no_break_space, bool utf8,
                                        RecordChanges& changes) {
  std::vector<std::string> pieces;
  std::string piece;
  bool open = false;  // `piece` holds words and may still grow
  for (std::size_t at = 0; at < joined.size();) {
    const std::size_t gap = at;
    while (at < joined.size() && IsBlank(joined[at])) ++at;
    const std::size_t begin = at;
    while (at < joined.size() && !IsBlank(joined[at])) ++at;
    const std::string_view word = joined.substr(begin, at - begin);
    if (open && piece.size() + (begin - gap) + word.size() <= kPieceLimit) {
      piece.append(joined.substr(gap, at - gap));
      continue;
    }
    if (open) pieces.push_back(std::move(piece));
    // A word too long for one piece goes on in the next.
    for (std::size_t from = 0;;) {
      CutPoint cut = CutWord(word, from, kPieceLimit, no_break_space, utf8);
      // The first word of a piece is a word of the line, so it must not act.
      std::string_view prefix;
      if (NeedsJoining(word.substr(from, cut.at - from))) {
        prefix = no_break_space;
        cut = CutWord(word, from, kPieceLimit - prefix.size(), no_break_space, utf8);
        changes.joined = true;
      }
      piece.clear();
      piece.append(prefix).append(word.substr(from, cut.at - from));
      if (cut.at == word.size()) break;
      changes.cut = changes.cut || cut.inside_word;
      pieces.push_back(std::move(piece));
      from = cut.at;
    }
    open = true;
  }
  if (open) pieces.push_back(std::move(piece));
  changes.wrapped = pieces.size() > 1;
  return pieces;
}

}  // namespace

std::string_view NoBreakSpaceBytes(NoBreakSpace encoding) {
  switch (encoding) {
    case NoBreakSpace::kCp437:
      return "\xFF";
    case NoBreakSpace::kLatin1:
      return "\xA0";
    case NoBreakSpace::kUtf8:
      break;
  }
  return "\xC2\xA0";
}

WrittenRecords WriteRecord(std::string_view key, std::string_view text, const RecordWriteOptions& options) {
  assert(!key.empty() && key.find_first_of(" \t\n\v\f\r") == std::string_view::npos);
  WrittenRecords written;
  const std::string_view no_break_space = NoBreakSpaceBytes(options.no_break_space);
  const std::string joined = JoinWords(CleanText(text, written.changes), no_break_space, written.changes);
  const bool utf8 = options.no_break_space == NoBreakSpace::kUtf8;
  for (const std::string& piece : WrapIntoPieces(joined, no_break_space, utf8, written.changes)) {
    written.pieces.push_back(" " + piece);
    written.lines.append(key).append(written.pieces.back()).append(options.line_end);
  }
  return written;
}

}  // namespace yestral::daydata
