// Fuzzes yestral-check --fix on files made of the format's traps, by what
// it promises: every record whose key starts a line and that shows before
// the fix shows after it with the same text (a no-break space read as a
// space), a second fix changes nothing, and a record that did not show
// starts to show only where a change says why.
//
// The input's first byte chooses how it becomes a file: as it stands, or as
// a row of trap pieces, one for each byte that follows, so that short inputs
// reach the traps the format is known for.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "daydata/file_scan.h"

namespace {

using namespace yestral;

// The pieces a file is made of: keys of both kinds, end words, CRs inside
// words and texts, line ends of every kind, byte order marks and no-break
// spaces before keys, NUL bytes, a Ctrl-Z, glued and lower-case keys,
// words that a record writer has to join, and a text long enough to be cut.
constexpr std::array<std::string_view, 48> kPieces = {
    "S07",  "B07",  "S08",  "W0607", "W0608", "z",     "zoo",   " ",      "\t",    "\n",     "\r\n",   "\r",
    "\r\r", "S0\r7", "n\rumber", "Mo\rzart", "\xEF\xBB\xBF", "\xC2\xA0", "\xA0", std::string_view("\0", 1), "\x1a",
    "s07",  "S07,", "S07:30", "S7",  "event", "the",   "of",    "Amadeus", "zart",  "x",      "\xC2\xA0zoo",
    "S07 a\rzebra", "#",  "W06\r07", "B0\r8", "S08 ", "\rS08 ", "\rz", " \r", "\r ", "Battle of Midway ends",
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", "S07 ", "\nS07 ", "\nz\n", "\nB07 ",
    "\xEF\xBB\xBFS07"};

std::string FileOf(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const auto* bytes = reinterpret_cast<const char*>(data);
  if ((data[0] & 1U) == 0) return std::string(bytes + 1, size - 1);
  std::string file;
  for (std::size_t i = 1; i < size; ++i) file += kPieces[data[i] % kPieces.size()];
  return file;
}

// A shown text as a reader sees it: no-break spaces read as spaces, a run
// of blanks as one (the record writer writes a no-break space in place of
// the space before a word it joins, or after a tab or the separator), no
// blanks at its end (which the writer drops), and control bytes as the
// spaces the writer makes of them.
std::string AsRead(std::string_view text) {
  std::string read;
  const auto blank = [&read] {
    if (read.empty() || read.back() != ' ') read += ' ';
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (text.substr(at).starts_with("\xC2\xA0")) {
      blank();
      ++at;
    } else if (byte <= 0x20 || byte == 0x7F) {
      blank();
    } else {
      read += text[at];
    }
  }
  if (!read.empty() && read.back() == ' ') read.pop_back();
  return read;
}

struct Shown {
  std::string text;
  bool first_on_line = false;
};

// The texts each key's scan shows, in file order.
std::vector<std::vector<Shown>> ShownTexts(std::string_view bytes, const daydata::ScanKeys& keys) {
  const daydata::DataFileText text(bytes, daydata::DataFileText::Copy::kOnDemand);
  std::vector<std::vector<Shown>> shown(keys.size());
  daydata::ScanFileLines(text, keys, [&](const daydata::ScannedLine& line) {
    for (const daydata::KeyMatch& match : line.matches) {
      shown[match.key].push_back({.text = AsRead(daydata::ShownText(text, match)), .first_on_line = match.first_on_line});
    }
  });
  return shown;
}

// The text without its whitespace and control bytes: what survives a text
// wrapped into several records, its control bytes written as spaces.
std::string WordsOf(std::string_view text) {
  std::string words;
  std::ranges::copy_if(text, std::back_inserter(words), [](char byte) {
    return !daydata::IsWordSpace(byte) && static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F;
  });
  return words;
}

bool Says(const std::vector<check::Change>& changes, std::string_view what) {
  return std::ranges::any_of(changes,
                             [what](const check::Change& change) { return change.description.find(what) != std::string::npos; });
}

void CheckFix(const std::string& bytes, const check::FileRole& role, daydata::DataFileKind kind) {
  const check::FixedFile fixed = check::FixDataFile(bytes, role);
  // A second fix changes nothing.
  if (!fixed.report.changes.empty()) std::abort();
  const check::FixedFile again = check::FixDataFile(fixed.bytes, role);
  if (again.bytes != fixed.bytes || !again.changes.empty()) std::abort();

  const daydata::ScanKeys keys(kind, role.month);
  const std::vector<std::vector<Shown>> before = ShownTexts(bytes, keys);
  const std::vector<std::vector<Shown>> after = ShownTexts(fixed.bytes, keys);
  // Changes that rewrite a record's text: it may then come out in more
  // records than one. And where the file's own line ends are CRs, a text
  // ends at the line end put in for one.
  const bool rewritten =
      Says(fixed.changes, "wrapped") || Says(fixed.changes, "cut") || Says(fixed.changes, "control bytes") ||
      Says(fixed.changes, "written again");
  const bool lines_ended = Says(fixed.changes, "line end");
  const bool may_show_more = !fixed.changes.empty();
  std::vector<std::string> joined(keys.size());
  for (std::size_t key = 0; key < keys.size(); ++key) {
    for (const Shown& shown : after[key]) joined[key] += shown.text;
  }
  for (std::size_t key = 0; key < keys.size(); ++key) {
    std::size_t next = 0;  // in after[key]
    for (const Shown& record : before[key]) {
      // A key inside another record's text is a trap that --fix takes out.
      if (!record.first_on_line) continue;
      const auto found = std::find_if(after[key].begin() + static_cast<std::ptrdiff_t>(next), after[key].end(),
                                      [&record](const Shown& shown) { return shown.text == record.text; });
      if (found != after[key].end()) {
        next = static_cast<std::size_t>(found - after[key].begin()) + 1;
        continue;
      }
      if (lines_ended) {
        const auto cut = std::find_if(after[key].begin() + static_cast<std::ptrdiff_t>(next), after[key].end(),
                                      [&record](const Shown& shown) { return record.text.starts_with(shown.text); });
        if (cut != after[key].end()) {
          next = static_cast<std::size_t>(cut - after[key].begin()) + 1;
          continue;
        }
      }
      // Else its words must all be there still, in the records its text
      // went into.
      if (!rewritten || WordsOf(joined[key]).find(WordsOf(record.text)) == std::string::npos) std::abort();
    }
    if (after[key].size() > before[key].size() && !may_show_more) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = FileOf(data, size);
  CheckFix(bytes, {.kind = check::FileKind::kDay, .month = 6}, daydata::DataFileKind::kDay);
  CheckFix(bytes, {.kind = check::FileKind::kWitticism, .month = std::nullopt}, daydata::DataFileKind::kWitticism);
  return 0;
}
