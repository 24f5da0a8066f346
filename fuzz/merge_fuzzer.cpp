// Fuzzes the importer's merge on any existing day file: every record it
// counts as added or found there shows on its date (as the bulletin shows
// it), every record that showed before still
// shows, every existing byte stays in order, and a second merge of the same
// records adds nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "daydata/daydata.h"
#include "import/import.h"

namespace {

using namespace yestral;

// A text as a reader of the bulletin sees it: up to a NUL, without the
// blanks at its end.
std::string AsShown(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  return std::string(text.substr(0, text.find_last_not_of(" \t") + 1));
}

std::vector<std::string> RunTexts(std::string_view bytes, std::string_view key) {
  daydata::DosTextStream input(256);
  input.OpenBytes(bytes);
  std::vector<std::string> texts;
  std::string text;
  (void)daydata::ScanKeyedLines(input, key, text,
                                [&texts](const std::string& found) { texts.push_back(AsShown(found)); });
  return texts;
}

std::vector<std::string> Shown(const std::vector<std::string>& pieces) {
  std::vector<std::string> shown;
  for (const std::string& piece : pieces) shown.push_back(AsShown(piece));
  return shown;
}

// Whether `part` stands in `whole` in order.
template <typename Sequence>
bool IsSubsequence(const Sequence& part, const Sequence& whole) {
  std::size_t at = 0;
  for (const auto& item : whole) {
    if (at < part.size() && part[at] == item) ++at;
  }
  return at == part.size();
}

}  // namespace

// The input: a day file, then after the first byte 0xFF the records, one a
// line, each a day digit (1 to 9) and its text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(input.find('\xFF'), input.size());
  const std::string existing(input.substr(0, split));
  std::vector<import::SourceRecord> records;
  for (std::string_view rest = input.substr(std::min(split + 1, input.size())); !rest.empty();) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(line.size() + 1, rest.size()));
    if (line.empty() || line.front() < '1' || line.front() > '9') continue;
    records.push_back({.kind = daydata::KeyKind::kEvent, .month = 6, .day = line.front() - '0',
                       .text = std::string(line.substr(1)), .origin = {"fuzz", 1}});
  }
  const import::MergedFile merged = import::MergeRecords("yest.jun", existing, records, {});
  if (!IsSubsequence(std::string_view(existing), std::string_view(merged.bytes))) std::abort();
  for (int day = 1; day <= 9; ++day) {
    const std::string key = daydata::FormKey(daydata::KeyKind::kEvent, daydata::FormKeyDigits(day, 6));
    const std::vector<std::string> after = RunTexts(merged.bytes, key);
    if (!IsSubsequence(RunTexts(existing, key), after)) std::abort();
    if (merged.added == 0) continue;
    for (const import::SourceRecord& record : records) {
      if (record.day != day) continue;
      // The importer wraps each text to the bulletin's columns.
      const daydata::WrittenRecords written =
          daydata::WriteRecord(key, record.text, {.columns = daydata::kBulletinColumns});
      if (!IsSubsequence(Shown(written.pieces), after)) std::abort();
    }
  }
  const import::MergedFile again = import::MergeRecords("yest.jun", merged.bytes, records, {});
  if (again.added != 0 || again.bytes != merged.bytes) std::abort();
  return 0;
}
