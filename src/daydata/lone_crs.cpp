// CRs that end no line, and the invisible bytes before a word: where the
// checker and --fix take the author to mean something else than the run
// reads.
#include <algorithm>

#include "file_scan.h"

namespace yestral::daydata {
namespace {

constexpr std::string_view kUtf8NoBreakSpace = "\xC2\xA0";
constexpr char kLatin1NoBreakSpace = '\xA0';

// The word that begins at `at` in raw bytes, up to whitespace or `end`.
std::string_view RawWordAt(std::string_view raw, std::size_t at, std::size_t end) {
  return raw.substr(at, std::max(at, WordEnd(raw.substr(0, end), at)) - at);
}

// Whether `at` stands after a match's key word begins and before its text
// ends: CRs right after the key come before the offset its text begins at,
// yet the text reads past them.
bool InsideShownText(const ScannedLine& line, std::size_t at) {
  return std::ranges::any_of(line.matches,
                             [at](const KeyMatch& match) { return match.word < at && at < match.text_end; });
}

// The words beginning with "z" in [after, segment_end) that a line end at
// `after` would make end the scans passing over them now.
void FindFreedEndWords(std::string_view raw, const ScannedLine& line, LoneCrRun& run, std::size_t segment_end) {
  for (std::size_t at = run.after; at < segment_end; ++at) {
    if (raw[at] != kEndWordInitial || (at > run.after && !IsWordSpace(raw[at - 1]))) continue;
    const bool split = at == run.after && run.begin > 0 && !IsWordSpace(raw[run.begin - 1]);
    if (split || InsideShownText(line, at)) run.freed_end_words.push_back(at);
  }
}

}  // namespace

bool HasLoneCrs(std::string_view raw) {
  for (std::size_t cr = raw.find(kCarriageReturn); cr != std::string_view::npos; cr = raw.find(kCarriageReturn, cr + 1)) {
    if (CrInsideLine(raw, cr)) return true;
  }
  return false;
}

bool HasCrLfLineEnds(std::string_view raw) { return raw.find(kCrLf) != std::string_view::npos; }

std::optional<std::string_view> LineEndOf(std::string_view raw) {
  if (HasCrLfLineEnds(raw)) return kCrLf;
  if (raw.find('\n') != std::string_view::npos) return kLineFeed;
  // Line ends of a CR alone, as old Macs wrote them: the run drops every CR,
  // so a record ended by one never shows.
  if (raw.find(kCarriageReturn) != std::string_view::npos) return kCrLf;
  return std::nullopt;
}

std::size_t InvisiblePrefixSize(std::string_view word) {
  std::size_t at = 0;
  for (;;) {
    const std::string_view rest = word.substr(at);
    if (rest.starts_with(kByteOrderMark)) {
      at += kByteOrderMark.size();
    } else if (rest.starts_with(kUtf8NoBreakSpace)) {
      at += kUtf8NoBreakSpace.size();
    } else if (rest.starts_with(kLatin1NoBreakSpace)) {
      ++at;
    } else {
      return at;
    }
  }
}

std::size_t ByteOrderMarksSize(std::string_view bytes) {
  std::size_t at = 0;
  while (bytes.substr(at).starts_with(kByteOrderMark)) at += kByteOrderMark.size();
  return at;
}

std::size_t WithoutTrailingCrs(std::string_view raw, std::size_t floor, std::size_t end) {
  while (end > floor && raw[end - 1] == kCarriageReturn) --end;
  return end;
}

bool HoldsEndWordOrKey(std::string_view text, const ScanKeys& keys) {
  // Only an end word or a key written exactly counts: most words are passed
  // over by their first two bytes.
  for (std::size_t at = 0; at < text.size();) {
    if (IsWordSpace(text[at])) {
      ++at;
      continue;
    }
    const std::string_view word = RawWordAt(text, at, text.size());
    const char initial = word.front();
    if (initial == kEndWordInitial) return true;
    if ((initial == 'S' || initial == 'B' || initial == 'W') && word.size() > 1 && word[1] >= '0' && word[1] <= '9' &&
        keys.Find(ParseWord(word))) {
      return true;
    }
    at += word.size();
  }
  return false;
}

std::vector<LoneCrRun> LoneCrRuns(const DataFileText& text, const ScannedLine& line) {
  std::vector<LoneCrRun> runs;
  if (!line.lone_crs) return runs;
  const std::string_view raw = text.raw();
  const std::string_view content = raw.substr(0, line.content_end);
  for (std::size_t cr = content.find(kCarriageReturn, line.begin); cr != std::string_view::npos;
       cr = content.find(kCarriageReturn, cr)) {
    LoneCrRun run{.begin = cr, .after = cr, .ends_line = false, .freed_end_words = {}};
    while (run.after < line.end && raw[run.after] == kCarriageReturn) ++run.after;
    cr = run.after;
    // The byte order marks that begin the file stand before no word.
    const std::size_t line_start = line.begin == 0 ? ByteOrderMarksSize(raw) : line.begin;
    const bool inside_word = run.begin > line_start && !IsWordSpace(raw[run.begin - 1]) && !IsWordSpace(raw[run.after]);
    std::size_t next_word = run.after;
    while (next_word < line.content_end && IsWordSpace(raw[next_word])) ++next_word;
    // The word after it as the scan reads it, CRs inside it dropped.
    const WordShape shape = ParseWord(text.Word(next_word)).shape;
    const bool glues_a_record = shape == WordShape::kKey || shape == WordShape::kEndWord;
    run.ends_line = text.ends_lines_with_crs()
                        ? !inside_word || glues_a_record
                        : !inside_word && glues_a_record && !InsideShownText(line, run.begin);
    runs.push_back(std::move(run));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i].ends_line) continue;
    FindFreedEndWords(raw, line, runs[i], i + 1 < runs.size() ? runs[i + 1].begin : line.end);
  }
  return runs;
}

}  // namespace yestral::daydata
