// Fixing one record line: its key, and its text through the record writer.
#include "line_fix.h"

#include <algorithm>
#include <vector>

#include "messages.h"

namespace yestral::check {
namespace {

using daydata::IsWordSpace;
namespace msg = messages;

// Whether a text holds a word that would end the scan or match a key of the
// file, or is longer than the scan takes.
bool NeedsWriter(std::string_view text, const KeySet& keys) {
  if (text.size() > daydata::kTextLimit) return true;
  for (std::size_t at = 0; at < text.size();) {
    if (IsWordSpace(text[at])) {
      ++at;
      continue;
    }
    const std::size_t end = WordEnd(text, at);
    if (text[at] == daydata::kEndWordInitial || keys.Find(UpToNul(text.substr(at, end - at)))) return true;
    at = end;
  }
  return false;
}

// "\"zoo\" joined to the word before it with a no-break space": the words
// the record writer joined, as its pieces show them, the first few named.
std::string JoinedWords(const daydata::WrittenRecords& written, std::string_view no_break_space) {
  constexpr std::size_t kNamedAtMost = 4;
  std::vector<std::string> words;
  std::size_t joined = 0;
  for (const std::string_view piece : written.pieces) {
    for (std::size_t at = piece.find(no_break_space); at != std::string_view::npos;
         at = piece.find(no_break_space, at + no_break_space.size())) {
      const std::size_t begin = at + no_break_space.size();
      const std::size_t end = std::min(WordEnd(piece, begin), piece.find(no_break_space, begin));
      const std::string_view word = piece.substr(begin, end - begin);
      if (!daydata::NeedsJoining(word)) continue;
      if (++joined <= kNamedAtMost) words.push_back(msg::Quoted(word));
    }
  }
  if (words.empty()) return "words joined with no-break spaces";
  if (joined > kNamedAtMost) words.push_back(std::to_string(joined - kNamedAtMost) + " more");
  return msg::JoinedList(words) + (joined == 1 ? " joined to the word before it with a no-break space"
                                               : " joined to the words before them with no-break spaces");
}

}  // namespace

daydata::NoBreakSpace NoBreakSpaceOf(Encoding encoding) {
  switch (encoding) {
    case Encoding::kCp437:
      return daydata::NoBreakSpace::kCp437;
    case Encoding::kLatin1:
      return daydata::NoBreakSpace::kLatin1;
    case Encoding::kUtf8:
      break;
  }
  return daydata::NoBreakSpace::kUtf8;
}

std::optional<LineFix> FixRecordLine(const Line& line, std::string_view all, std::size_t seen_size, const KeySet& keys,
                                     const daydata::RecordWriteOptions& options) {
  if (line.shape != KeyShape::kKey || !keys.Find(line.key)) return std::nullopt;
  const auto bytes = [all](std::size_t begin, std::size_t end) { return all.substr(begin, end - begin); };
  const std::size_t end = std::min(line.end, seen_size);  // a Ctrl-Z and what follows stay
  const bool space_needed = line.tail == KeyTail::kGlued || line.tail == KeyTail::kRunIn;
  std::vector<std::string> what;
  if (line.lower_case) what.push_back("key " + msg::Quoted(bytes(line.meant_word, line.key_end)) + " written " + line.key);
  if (line.tail == KeyTail::kPunctuation) {
    what.push_back(msg::Quoted(bytes(line.key_end, line.word_end)) + " after the key " + line.key + " dropped");
  }
  if (space_needed) what.push_back("space put after the key " + line.key);
  const std::string text = (space_needed ? " " : "") + std::string(bytes(space_needed ? line.key_end : line.word_end, end));
  if (NeedsWriter(text, keys)) {
    const daydata::WrittenRecords written = daydata::WriteRecord(line.key, text, options);
    std::string lines = written.lines;
    if (std::string_view(lines).ends_with(options.line_end)) lines.resize(lines.size() - options.line_end.size());
    if (written.changes.joined) what.push_back(JoinedWords(written, daydata::NoBreakSpaceBytes(options.no_break_space)));
    if (written.changes.wrapped) {
      what.push_back("text wrapped into " + std::to_string(written.pieces.size()) + " records of " + line.key);
    }
    if (written.changes.replaced) what.emplace_back("control bytes in the text written as spaces");
    if (written.changes.cut) what.emplace_back("a word too long for a line cut");
    if (what.empty()) what.emplace_back("record " + line.key + " written again");
    return LineFix{.begin = line.meant_word, .end = end, .bytes = std::move(lines), .to_line_end = true,
                   .description = msg::JoinedList(what)};
  }
  if (what.empty()) return std::nullopt;
  std::string word = line.key;
  if (space_needed) word += " " + std::string(bytes(line.key_end, line.word_end));
  return LineFix{.begin = line.meant_word, .end = line.word_end, .bytes = std::move(word), .to_line_end = false,
                 .description = msg::JoinedList(what)};
}

}  // namespace yestral::check
