// Merging imported records into a data file: where they go, which are there
// already, and the file's own line ends.
#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_map>

#include "daydata/file_scan.h"
#include "import.h"

namespace yestral::import {
namespace {

// The text as a reader of the bulletin sees it: blanks at its end show as
// nothing, so "S05 Opening of the new bridge " holds what the writer writes
// without the last space.
std::string_view AsShown(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string FormatOrigin(const Origin& origin) {
  return origin.line > 0 ? origin.file + ":" + std::to_string(origin.line) : origin.file;
}

// The notes of a long text wrapped are of one kind, whatever the number of
// records.
constexpr std::string_view kWrappedKind = "wrapped into several records";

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

// What the scan finds already for one key, looked up by text. An imported
// record whose pieces equal a run of these texts claims the run, so a
// record the source holds twice is there already only if the file holds it
// twice.
class FoundTexts {
 public:
  explicit FoundTexts(const std::vector<std::string>& texts) : claimed_(texts.size(), false) {
    texts_.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      texts_.emplace_back(AsShown(texts[i]));
      starts_[texts_.back()].push_back(i);
    }
  }

  // False when no unclaimed run equals `pieces`.
  bool Claim(const std::vector<std::string>& pieces) {
    if (pieces.empty()) return false;
    const auto candidates = starts_.find(std::string(AsShown(pieces.front())));
    if (candidates == starts_.end()) return false;
    for (const std::size_t start : candidates->second) {
      if (start + pieces.size() > texts_.size()) break;
      bool fits = true;
      for (std::size_t i = 0; i < pieces.size() && fits; ++i) {
        fits = !claimed_[start + i] && texts_[start + i] == AsShown(pieces[i]);
      }
      if (!fits) continue;
      std::fill_n(claimed_.begin() + static_cast<std::ptrdiff_t>(start), pieces.size(), true);
      // Claimed runs are passed over from now on.
      std::erase(candidates->second, start);
      return true;
    }
    return false;
  }

 private:
  std::vector<std::string> texts_;
  std::vector<bool> claimed_;
  std::unordered_map<std::string, std::vector<std::size_t>> starts_;  // by text, where it stands, in order
};

}  // namespace

std::string_view LineEndOf(const std::optional<std::string>& existing, bool crlf) {
  const std::optional<std::string_view> own = existing ? daydata::LineEndOf(*existing) : std::nullopt;
  return own.value_or(crlf ? daydata::kCrLf : daydata::kLineFeed);
}

std::string KeyOf(const SourceRecord& record) {
  return daydata::FormKey(record.kind, daydata::FormKeyDigits(record.day, record.month));
}

std::vector<std::string> ScanTexts(std::string_view bytes, std::string_view key) {
  daydata::DosTextStream input(std::size_t{16} * 1024);
  input.OpenBytes(bytes);
  std::vector<std::string> texts;
  std::string text;
  (void)daydata::ScanKeyedLines(input, key, text, [&texts](const std::string& found) { texts.push_back(found); });
  return texts;
}

MergedFile MergeRecords(const std::string& name, const std::optional<std::string>& existing,
                        const std::vector<SourceRecord>& records, const MergeOptions& options) {
  const daydata::RecordWriteOptions writing{.line_end = LineEndOf(existing, options.crlf),
                                            .no_break_space = options.no_break_space,
                                            .columns = daydata::kBulletinColumns};
  const std::string_view old_bytes = existing ? std::string_view(*existing) : std::string_view{};
  const bool witticisms = std::ranges::any_of(
      records, [](const SourceRecord& record) { return record.kind == daydata::KeyKind::kWitticism; });
  const daydata::ShownRecords shown =
      daydata::ReadShownRecords(old_bytes, witticisms ? daydata::DataFileKind::kWitticism : daydata::DataFileKind::kDay);
  const daydata::InsertionPoint point = shown.insertion;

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
    if (entry == found.end()) {
      static const std::vector<std::string> kNone;
      const std::optional<std::size_t> number = shown.keys.Find(key);
      entry = found.emplace(key, FoundTexts(number ? shown.texts[*number] : kNone)).first;
    }
    // A text wrapped into several records may stand there as an import
    // wrapped it before its continuations were marked, or before texts were
    // fitted to the bulletin's columns, by bytes alone.
    const auto claimed_as_before = [&](std::size_t columns) {
      return entry->second.Claim(daydata::WriteRecord(key, record->text,
                                                      {.no_break_space = writing.no_break_space,
                                                       .columns = columns,
                                                       .mark_continuations = false})
                                     .pieces);
    };
    if (entry->second.Claim(written.pieces) ||
        (written.pieces.size() > 1 && (claimed_as_before(daydata::kBulletinColumns) || claimed_as_before(0)))) {
      ++merged.present;
      continue;
    }
    ++merged.added;
    merged.added_records += written.pieces.size();
    if (written.pieces.size() > 1) ++merged.wrapped;
    for (const std::string& words : ChangeWords(written)) {
      const bool wrapped = words.starts_with("wrapped");
      merged.notes.push_back({.origin = {.file = name, .line = line},
                              .message = words + " (from " + FormatOrigin(record->origin) + ")",
                              .kind = wrapped ? std::string(kWrappedKind) : words,
                              .routine = wrapped});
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
  if (point.needs_line_end_before) {
    // A CR that ends the file becomes the CR of a CR LF.
    const bool after_cr = merged.bytes.ends_with('\r') && writing.line_end == "\r\n";
    merged.bytes += after_cr ? std::string_view("\n") : writing.line_end;
  }
  merged.bytes += block;
  if (point.needs_end_word_after) {
    merged.bytes += daydata::kEndWordInitial;
    merged.bytes += writing.line_end;
  }
  merged.bytes += old_bytes.substr(point.offset);
  return merged;
}

}  // namespace yestral::import
