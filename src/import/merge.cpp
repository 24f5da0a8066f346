// Merging imported records into a data file: where they go, which are there
// already, and the file's own line ends.
#include <algorithm>
#include <iterator>
#include <map>

#include "import.h"

namespace yestral::import {
namespace {

// Where records go into `bytes`, and what the file needs around them.
struct InsertionPoint {
  std::size_t offset = 0;
  bool needs_line_end_before = false;  // the last line has no line end
  bool needs_end_word_after = false;   // no word ends the scan yet
};

// Just before the line holding the first word a scan stops at (a word that
// begins with "z", even inside a text): records there are read by every
// scan. Otherwise at the first Ctrl-Z, where the file ends for the scan (so
// what stands before it on its line stays where it is), or at the end of the
// file; both then need an end word after the records.
InsertionPoint FindInsertionPoint(std::string_view bytes) {
  std::size_t line_start = 0;
  bool word_start = true;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (byte == platform::kCtrlZ) {
      return {.offset = i, .needs_line_end_before = i > 0 && bytes[i - 1] != '\n', .needs_end_word_after = true};
    }
    if (word_start && byte == daydata::kEndWordInitial) {
      return {.offset = line_start, .needs_line_end_before = false, .needs_end_word_after = false};
    }
    // The scan drops every CR, so one joins the bytes around it into a word.
    if (byte == '\r') continue;
    word_start = daydata::IsWordSpace(byte);
    if (byte == '\n') line_start = i + 1;
  }
  return {.offset = bytes.size(),
          .needs_line_end_before = !bytes.empty() && bytes.back() != '\n',
          .needs_end_word_after = true};
}

std::string FormatOrigin(const Origin& origin) {
  return origin.line > 0 ? origin.file + ":" + std::to_string(origin.line) : origin.file;
}

// The writer's changes, in the user's words.
std::vector<std::string> ChangeWords(const daydata::WrittenRecords& written) {
  std::vector<std::string> words;
  if (written.changes.wrapped) words.push_back("wrapped into " + std::to_string(written.pieces.size()) + " records");
  if (written.changes.joined) {
    words.emplace_back("words joined by a no-break space, so that the scan reads them as text");
  }
  if (written.changes.replaced) words.emplace_back("control bytes written as spaces");
  if (written.changes.cut) words.emplace_back("a word too long for a line cut");
  return words;
}

// What the scan finds already for one key. An imported record whose pieces
// equal a run of these texts claims the run, so a record the source holds
// twice is there already only if the file holds it twice.
class FoundTexts {
 public:
  explicit FoundTexts(std::vector<std::string> texts) : texts_(std::move(texts)), claimed_(texts_.size(), false) {}

  // False when no unclaimed run equals `pieces`.
  bool Claim(const std::vector<std::string>& pieces) {
    if (pieces.empty() || pieces.size() > texts_.size()) return false;
    for (std::size_t start = 0; start + pieces.size() <= texts_.size(); ++start) {
      bool fits = true;
      for (std::size_t i = 0; i < pieces.size() && fits; ++i)
        fits = !claimed_[start + i] && texts_[start + i] == pieces[i];
      if (!fits) continue;
      std::fill_n(claimed_.begin() + static_cast<std::ptrdiff_t>(start), pieces.size(), true);
      return true;
    }
    return false;
  }

 private:
  std::vector<std::string> texts_;
  std::vector<bool> claimed_;
};

}  // namespace

std::string_view LineEndOf(const std::optional<std::string>& existing, bool crlf) {
  if (existing) {
    const std::size_t feed = existing->find('\n');
    if (feed != std::string::npos) return feed > 0 && (*existing)[feed - 1] == '\r' ? "\r\n" : "\n";
  }
  return crlf ? "\r\n" : "\n";
}

std::string KeyOf(const SourceRecord& record) {
  return daydata::FormKey(record.kind, daydata::FormKeyDigits(record.day, record.month));
}

std::vector<std::string> ScanTexts(std::string_view bytes, std::string_view key) {
  platform::InputStream input(std::size_t{16} * 1024);
  input.OpenBytes(bytes);
  std::vector<std::string> texts;
  std::string text;
  (void)daydata::ScanKeyedLines(input, key, text, [&texts](const std::string& found) { texts.push_back(found); });
  return texts;
}

MergedFile MergeRecords(const std::string& name, const std::optional<std::string>& existing,
                        const std::vector<SourceRecord>& records, const MergeOptions& options) {
  const daydata::RecordWriteOptions writing{.line_end = LineEndOf(existing, options.crlf),
                                            .no_break_space = options.no_break_space};
  const std::string_view old_bytes = existing ? std::string_view(*existing) : std::string_view{};
  const InsertionPoint point = FindInsertionPoint(old_bytes);

  std::map<std::string, FoundTexts> found;

  std::vector<const SourceRecord*> ordered;
  ordered.reserve(records.size());
  std::ranges::transform(records, std::back_inserter(ordered), [](const SourceRecord& record) { return &record; });
  std::ranges::stable_sort(ordered, {}, [](const SourceRecord* record) { return record->month * 100 + record->day; });

  MergedFile merged;
  std::string block;
  int line = 1 + static_cast<int>(std::ranges::count(old_bytes.substr(0, point.offset), '\n')) +
             (point.needs_line_end_before ? 1 : 0);
  for (const SourceRecord* record : ordered) {
    const std::string key = KeyOf(*record);
    const daydata::WrittenRecords written = daydata::WriteRecord(key, record->text, writing);
    if (written.pieces.empty()) continue;
    auto entry = found.find(key);
    if (entry == found.end()) entry = found.emplace(key, FoundTexts(ScanTexts(old_bytes, key))).first;
    if (entry->second.Claim(written.pieces)) {
      ++merged.present;
      continue;
    }
    ++merged.added;
    for (const std::string& words : ChangeWords(written)) {
      merged.notes.push_back(
          {.origin = {.file = name, .line = line}, .message = words + " (from " + FormatOrigin(record->origin) + ")",
           .kind = words});
    }
    block += written.lines;
    line += static_cast<int>(written.pieces.size());
  }

  if (merged.added == 0) {
    merged.bytes = old_bytes;
    return merged;
  }
  merged.bytes.reserve(old_bytes.size() + block.size() + 4);
  merged.bytes = old_bytes.substr(0, point.offset);
  if (point.needs_line_end_before) merged.bytes += writing.line_end;
  merged.bytes += block;
  if (point.needs_end_word_after) {
    merged.bytes += daydata::kEndWordInitial;
    merged.bytes += writing.line_end;
  }
  merged.bytes += old_bytes.substr(point.offset);
  return merged;
}

}  // namespace yestral::import
