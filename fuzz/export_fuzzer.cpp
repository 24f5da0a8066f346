// Fuzzes yestral-export's reading of a day file: for any bytes, what it
// exports, merged by yestral-import into an empty file, shows on every date
// the words that the bulletin of that date shows (in UTF-8), and libical
// reads the calendar made of it back with one event for each entry.
#include <libical/ical.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "import/import.h"

namespace {

using namespace yestral;

// The texts without their spaces, no-break spaces and control characters,
// each up to its NUL byte as on the bulletin: where the writer wraps or cuts
// a text, and how it joins words, leaves this as it was.
std::string Letters(const std::vector<std::string>& texts) {
  std::string words;
  for (const std::string& whole : texts) {
    const std::string text = whole.substr(0, whole.find('\0'));
    std::string word;
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const bool no_break_space = text.compare(at, 2, "\xC2\xA0") == 0;
      if (at == text.size() || no_break_space || static_cast<unsigned char>(text[at]) <= ' ' || text[at] == '\x7f') {
        words += word;
        word.clear();
        if (no_break_space) ++at;
      } else {
        word += text[at];
      }
    }
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const exporting::ShownEntries shown =
      exporting::ReadShownEntries(bytes, "yest.jun", 6, daydata::Encoding::kUtf8);
  std::vector<import::SourceRecord> records;
  std::vector<exporting::CalendarEvent> events;
  for (const exporting::Entry& entry : shown.entries) {
    std::string summary = exporting::SummaryOf(entry.text, daydata::Encoding::kUtf8);
    if (summary.empty()) continue;
    records.push_back({.kind = entry.kind, .month = 6, .day = entry.day, .text = summary, .origin = {}});
    events.push_back({.kind = entry.kind, .month = 6, .day = entry.day, .summary = std::move(summary)});
  }
  const import::MergedFile merged = import::MergeRecords("yest.jun", std::nullopt, records, {});
  for (int day = 1; day <= 30; ++day) {
    for (const daydata::KeyKind kind : {daydata::KeyKind::kEvent, daydata::KeyKind::kBirthday}) {
      const std::string key = daydata::FormKey(kind, daydata::FormKeyDigits(day, 6));
      // Bytes that are no UTF-8 are exported as U+FFFD: so are they here. A
      // text the scan cut at its limit ends before a character the cut
      // split, which the fuzzer cannot tell from a line of that length that
      // ends inside one: either reading may hold.
      std::vector<std::string> shown_texts = import::ScanTexts(bytes, key);
      std::vector<std::string> cut_texts = shown_texts;
      for (std::size_t i = 0; i < shown_texts.size(); ++i) {
        const std::string text = shown_texts[i].substr(0, shown_texts[i].find('\0'));
        shown_texts[i] = exporting::SummaryOf(text, daydata::Encoding::kUtf8);
        cut_texts[i] = text.size() == daydata::kTextLimit
                           ? exporting::SummaryOf(daydata::WithoutSplitCharacter(text, daydata::Encoding::kUtf8),
                                                  daydata::Encoding::kUtf8)
                           : shown_texts[i];
      }
      const std::string exported = Letters(import::ScanTexts(merged.bytes, key));
      if (exported != Letters(shown_texts) && exported != Letters(cut_texts)) std::abort();
    }
  }

  const std::string calendar = exporting::WriteCalendar(events);
  icalcomponent* root = icalparser_parse_string(calendar.c_str());
  if (root == nullptr) std::abort();
  if (static_cast<std::size_t>(icalcomponent_count_components(root, ICAL_VEVENT_COMPONENT)) != events.size()) {
    std::abort();
  }
  icalcomponent_free(root);
  return 0;
}
