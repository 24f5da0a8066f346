// Fixing one record line: its key, and its text through the record writer.
#include "line_fix.h"

#include <algorithm>
#include <vector>

#include "messages.h"

namespace yestral::check {
namespace {

namespace msg = messages;

// "\"zoo\" joined to the word before it with a no-break space": the words
// the record writer joined, as its pieces show them, the first few named.
Message JoinedWords(const daydata::WrittenRecords& written, std::string_view no_break_space) {
  constexpr std::size_t kNamedAtMost = 4;
  std::vector<Message> words;
  std::size_t joined = 0;
  for (const std::string_view piece : written.pieces) {
    for (std::size_t at = piece.find(no_break_space); at != std::string_view::npos;
         at = piece.find(no_break_space, at + no_break_space.size())) {
      const std::size_t begin = at + no_break_space.size();
      const std::size_t end = std::min(WordEnd(piece, begin), piece.find(no_break_space, begin));
      const std::string_view word = piece.substr(begin, end - begin);
      if (!daydata::NeedsJoining(word)) continue;
      if (++joined <= kNamedAtMost) words.emplace_back(msg::Word(word));
    }
  }
  if (words.empty()) return "words joined with no-break spaces";
  if (joined > kNamedAtMost) words.emplace_back(std::to_string(joined - kNamedAtMost) + " more");
  return msg::Joined(words) + (joined == 1 ? " joined to the word before it with a no-break space"
                                               : " joined to the words before them with no-break spaces");
}

// The CRs inside the bytes a fix writes again: the scan drops them, and so
// does the new line, so the fix says so.
void TellDroppedCrs(std::string_view replaced, std::vector<Message>& what) {
  const auto crs = static_cast<std::size_t>(std::ranges::count(replaced, '\r'));
  if (crs == 0) return;
  what.emplace_back(crs == 1 ? Message("a CR without a line feed dropped, as the run drops it")
                             : cli::Count(crs, "CR", "CRs") + " without a line feed dropped, as the run drops them");
}

// The blanks the scan passes over around a text's words: space, tab, VT, FF.
constexpr bool IsTextBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\v' || byte == '\f'; }

// The writer's records, with the blanks that stood between the key and the
// text (a continuation's mark among them) and after the text put back as they
// were: the bulletin shows them. Each blank run is kept where its piece still
// fits in what the scan reads of a text, and named in `what` where it does not.
std::string WithBlanksKept(std::string_view key, const daydata::WrittenRecords& written, std::string_view lead,
                           std::string_view trail, std::string_view line_end, std::vector<Message>& what) {
  const std::size_t last = written.pieces.size() - 1;
  const auto fits = [&](std::string_view first_lead, std::string_view last_trail) {
    for (std::size_t i = 0; i <= last; ++i) {
      std::size_t size = written.pieces[i].size();
      if (i == 0) size += first_lead.size() - 1;
      if (i == last) size += last_trail.size();
      if (size > daydata::kTextLimit) return false;
    }
    return true;
  };
  if (!fits(lead, trail)) {
    const bool lead_fits = fits(lead, {});
    const bool trail_fits = !lead_fits && fits(" ", trail);
    if (!lead_fits && lead != " ") what.emplace_back("the blanks between the key and the text written as one space");
    if (!trail_fits && !trail.empty()) what.emplace_back("the blanks after the text dropped");
    if (!lead_fits) lead = " ";
    if (!trail_fits) trail = {};
  }
  std::string lines;
  for (std::size_t i = 0; i <= last; ++i) {
    const std::string_view piece = written.pieces[i];
    lines += key;
    lines += i == 0 ? std::string(lead) + std::string(piece.substr(1)) : std::string(piece);
    if (i == last) lines += trail;
    if (i < last) lines += line_end;
  }
  return lines;
}

}  // namespace

bool NeedsWriter(std::string_view text, const KeySet& keys) {
  return text.size() > daydata::kTextLimit || daydata::HoldsEndWordOrKey(text, keys);
}

std::optional<LineFix> FixRecordLine(const Line& line, const DataFileText& text, const KeySet& keys,
                                     const daydata::RecordWriteOptions& options) {
  const daydata::WordReading& meant = line.meant;
  if (!keys.FindMeant(meant)) return std::nullopt;
  // Behind invisible bytes in the middle of the file the key stays hidden
  // whatever is mended after them: the finding says so, and the line stays.
  if (line.meant_word != line.word && !line.meant_after_file_mark) return std::nullopt;
  const std::string key = meant.Key();
  const auto bytes = [&text](std::size_t begin, std::size_t end) { return text.Bytes(begin, end); };
  // Where the key's digits end in the file, and where the line's content
  // ends: at a Ctrl-Z, which stays with what follows it, or before the CRs
  // of its line end.
  // On a line with no CR inside, the key's bytes are where they stand.
  const std::size_t key_end = !line.lone_crs && line.meant_word + meant.key_size < line.content_end
                                  ? line.meant_word + meant.key_size
                                  : text.Offset(text.Index(line.meant_word) + meant.key_size);
  std::size_t end = line.content_end;
  if (const auto ctrl_z = text.ctrl_z(); ctrl_z && text.Index(line.end) > *ctrl_z) end = text.Offset(*ctrl_z);
  end = daydata::WithoutTrailingCrs(text.raw(), line.word_end, end);
  const bool space_needed = meant.tail == KeyTail::kGlued || meant.tail == KeyTail::kRunIn;
  std::vector<Message> what;
  if (meant.lower_case) what.push_back("key " + msg::Word(bytes(line.meant_word, key_end)) + " written " + key);
  if (meant.tail == KeyTail::kPunctuation) {
    what.push_back(msg::Word(bytes(key_end, line.word_end)) + " after the key " + key + " dropped");
  }
  if (space_needed) what.push_back("space put after the key " + key);
  // The text as it would stand, made only when the writer is needed: the
  // space put in changes no word of it.
  const std::string_view rest = bytes(space_needed ? key_end : line.word_end, end);
  const std::size_t text_size = rest.size() + (space_needed ? 1 : 0);
  // A NUL byte ends what the bulletin shows of a text: written again, the
  // text would show more than it does. So it stays as it is, and where it
  // needs the writer, so does the line.
  if (HoldsNul(rest)) {
    if (NeedsWriter(rest, keys)) return std::nullopt;
  } else if (text_size > daydata::kTextLimit || NeedsWriter(rest, keys)) {
    const std::string record_text = (space_needed ? " " : "") + std::string(rest);
    const daydata::WrittenRecords written = daydata::WriteRecord(key, record_text, options);
    // A text of blanks alone has no words to write again: the line keeps it.
    if (!written.pieces.empty()) {
      const std::string_view all = record_text;
      const auto words_begin = static_cast<std::size_t>(std::ranges::find_if_not(all, IsTextBlank) - all.begin());
      const auto words_end =
          static_cast<std::size_t>(std::find_if_not(all.rbegin(), all.rend(), IsTextBlank).base() - all.begin());
      const std::string_view lead = words_begin > 0 ? all.substr(0, words_begin) : " ";
      std::vector<Message> blanks;
      std::string lines = WithBlanksKept(key, written, lead, all.substr(words_end), options.line_end, blanks);
      if (written.changes.joined) {
        what.push_back(JoinedWords(written, daydata::NoBreakSpaceBytes(options.no_break_space)));
      }
      if (written.changes.wrapped) {
        what.push_back("text wrapped into " + std::to_string(written.pieces.size()) + " records of " + key);
      }
      if (written.changes.replaced) what.emplace_back("control bytes in the text written as spaces");
      if (written.changes.cut) what.emplace_back("a word too long for a line cut");
      what.insert(what.end(), blanks.begin(), blanks.end());
      if (what.empty()) what.emplace_back("record " + key + " written again");
      TellDroppedCrs(text.raw().substr(line.meant_word, end - line.meant_word), what);
      return LineFix{.begin = line.meant_word, .end = end, .bytes = std::move(lines),
                     .description = msg::Joined(what)};
    }
  }
  if (what.empty()) return std::nullopt;
  std::string word = key;
  if (space_needed) word += " " + std::string(bytes(key_end, line.word_end));
  // A word that ends the line ends before the CRs of its line end, which stay.
  const std::size_t word_end = std::min(line.word_end, std::max(line.content_end, key_end));
  TellDroppedCrs(text.raw().substr(line.meant_word, word_end - line.meant_word), what);
  return LineFix{.begin = line.meant_word, .end = word_end, .bytes = std::move(word),
                 .description = msg::Joined(what)};
}

}  // namespace yestral::check
