// The record writer: records that the keyed line scan reads back as meant.
// The rules it follows are listed with its interface in daydata.h.
#include <algorithm>
#include <cassert>
#include <numeric>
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

// One character of a text in the file's encoding: its bytes and its columns.
struct Character {
  std::size_t length = 1;
  int columns = 1;
  bool tab = false;
};

// How much of a line a piece takes: its bytes and, with a width, the columns
// of the bulletin line it makes.
class LineMeasure {
 public:
  LineMeasure(std::string_view key, const RecordWriteOptions& options)
      : utf8_(options.no_break_space == Encoding::kUtf8),
        width_(options.columns),
        first_start_(BulletinIndent(key) + 1),
        start_(first_start_),
        marked_(options.mark_continuations) {}

  // The next piece is a continuation, marked by the indent it gets (in a
  // word the piece before cut, or not): that takes bytes and columns of the
  // line.
  void Continue(bool in_word) {
    if (!marked_) return;
    const std::size_t indent = (in_word ? kCutWordIndent : kContinuationIndent).size();
    limit_ = kPieceLimit - indent;
    start_ = first_start_ + indent;
  }

  [[nodiscard]] bool Fits(std::string_view piece) const {
    if (piece.size() > limit_) return false;
    if (width_ == 0) return true;
    std::size_t column = start_;
    for (std::size_t at = 0; at < piece.size();) {
      const Character character = At(piece, at);
      column = After(column, character);
      at += character.length;
    }
    return column <= width_;
  }

  // The end of the longest run of `word` from `from` that fits a piece after
  // `prefix`: where a character and its combining marks end, or failing
  // that where a character ends, and one character at least.
  [[nodiscard]] std::size_t LongestFit(std::string_view prefix, std::string_view word, std::size_t from) const {
    std::size_t bytes = prefix.size();
    std::size_t column = start_;
    for (std::size_t at = 0; at < prefix.size();) {
      const Character character = At(prefix, at);
      column = After(column, character);
      at += character.length;
    }
    std::size_t whole_end = from;
    std::size_t character_end = from;
    for (std::size_t at = from; at < word.size();) {
      const Character character = At(word, at);
      bytes += character.length;
      column = After(column, character);
      if (bytes > limit_ || (width_ != 0 && column > width_)) break;
      at += character.length;
      character_end = at;
      if (at == word.size() || At(word, at).columns != 0) whole_end = at;
    }
    if (whole_end > from) return whole_end;
    if (character_end > from) return character_end;
    return from + At(word, from).length;
  }

 private:
  static std::size_t After(std::size_t column, const Character& character) {
    return character.tab ? (column / 8 + 1) * 8 : column + static_cast<std::size_t>(character.columns);
  }

  // The character that begins at `at`. A byte that begins no character of
  // UTF-8, and one a terminal cannot show, count as one column.
  [[nodiscard]] Character At(std::string_view bytes, std::size_t at) const {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead == '\t') return {.length = 1, .columns = 0, .tab = true};
    // Latin-1 and CP437 hold no wide characters and no combining marks.
    if (!utf8_ || lead < 0x80) return {};
    const std::size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > bytes.size()) return {};
    char32_t code = lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0U) != 0x80U) return {};
      code = (code << 6U) | (next & 0x3FU);
    }
    const int columns = platform::TerminalColumns(code);
    return {.length = length, .columns = columns < 0 ? 1 : columns};
  }

  bool utf8_;
  std::size_t width_;
  std::size_t first_start_;  // the column of the first piece's first byte
  std::size_t start_;        // the same for this piece
  bool marked_;
  std::size_t limit_ = kPieceLimit;
};

struct CutPoint {
  std::size_t at = 0;         // where the next piece begins
  bool inside_word = false;   // false at a no-break space or the word's end
};

// Where a piece that begins `from` bytes into `word`, after `prefix`, ends.
// Within a word joined by no-break spaces it ends before the last one that
// fits, so the rest keeps its no-break space in front.
CutPoint CutWord(std::string_view word, std::size_t from, std::string_view prefix, std::string_view no_break_space,
                 const LineMeasure& measure) {
  const std::size_t limit = measure.LongestFit(prefix, word, from);
  if (limit == word.size()) return {word.size(), false};
  const std::size_t room = limit - from;
  // Only the bytes of this piece are searched, so that a long word costs
  // time in proportion to its length.
  const std::size_t space = word.substr(from, room + no_break_space.size()).rfind(no_break_space, room);
  if (space != std::string_view::npos && space > 0) return {from + space, false};
  return {limit, true};
}

struct Piece {
  std::string bytes;
  bool in_word = false;  // it goes on with a word that the piece before cut
};

// The joined text in pieces that fit a line: as many words as fit, then a
// new piece; the whitespace where a piece ends is dropped.
std::vector<Piece> WrapIntoPieces(std::string_view joined, std::string_view no_break_space, LineMeasure& measure,
                                  RecordChanges& changes) {
  std::vector<Piece> pieces;
  std::string piece;
  std::string longer;
  bool open = false;  // `piece` holds words and may still grow
  bool in_word = false;
  for (std::size_t at = 0; at < joined.size();) {
    const std::size_t gap = at;
    while (at < joined.size() && IsBlank(joined[at])) ++at;
    const std::size_t begin = at;
    while (at < joined.size() && !IsBlank(joined[at])) ++at;
    const std::string_view word = joined.substr(begin, at - begin);
    if (open) {
      longer.assign(piece).append(joined.substr(gap, at - gap));
      if (measure.Fits(longer)) {
        piece.swap(longer);
        continue;
      }
      pieces.push_back({std::move(piece), in_word});
      in_word = false;
      measure.Continue(false);
    }
    // A word too long for one piece goes on in the next.
    for (std::size_t from = 0;;) {
      CutPoint cut = CutWord(word, from, {}, no_break_space, measure);
      // The first word of a piece is a word of the line, so it must not act.
      std::string_view prefix;
      if (NeedsJoining(word.substr(from, cut.at - from))) {
        prefix = no_break_space;
        cut = CutWord(word, from, prefix, no_break_space, measure);
        changes.joined = true;
      }
      piece.clear();
      piece.append(prefix).append(word.substr(from, cut.at - from));
      if (cut.at == word.size()) break;
      changes.cut = changes.cut || cut.inside_word;
      pieces.push_back({std::move(piece), in_word});
      in_word = cut.inside_word;
      measure.Continue(in_word);
      from = cut.at;
    }
    open = true;
  }
  if (open) pieces.push_back({std::move(piece), in_word});
  changes.wrapped = pieces.size() > 1;
  return pieces;
}

}  // namespace

std::size_t BulletinIndent(std::string_view key) { return key.starts_with('W') ? 3 : 7; }

WrittenRecords WriteRecord(std::string_view key, std::string_view text, const RecordWriteOptions& options) {
  assert(!key.empty() && key.find_first_of(" \t\n\v\f\r") == std::string_view::npos);
  WrittenRecords written;
  const std::string_view no_break_space = NoBreakSpaceBytes(options.no_break_space);
  const std::string joined = JoinWords(CleanText(text, written.changes), no_break_space, written.changes);
  LineMeasure measure(key, options);
  std::vector<Piece> pieces = WrapIntoPieces(joined, no_break_space, measure, written.changes);
  written.pieces.reserve(pieces.size());
  const std::size_t per_record = key.size() + 1 + kCutWordIndent.size() + options.line_end.size();
  written.lines.reserve(std::accumulate(pieces.begin(), pieces.end(), std::size_t{0},
                                        [per_record](std::size_t size, const Piece& piece) {
                                          return size + per_record + piece.bytes.size();
                                        }));
  // Each piece's bytes move into its record, so that a long text is held
  // once as pieces and once as lines, not a third time.
  for (Piece& piece : pieces) {
    std::string_view mark;
    if (!written.pieces.empty() && options.mark_continuations) {
      mark = piece.in_word ? kCutWordIndent : kContinuationIndent;
    }
    piece.bytes.insert(0, mark);
    piece.bytes.insert(0, 1, ' ');
    written.pieces.push_back(std::move(piece.bytes));
    written.lines.append(key).append(written.pieces.back()).append(options.line_end);
  }
  return written;
}

}  // namespace yestral::daydata
