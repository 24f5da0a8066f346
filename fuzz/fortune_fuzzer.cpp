// Fuzzes the fortune reader and the choice of fortunes: whatever the bytes,
// the witticisms chosen for the year merge as every import must (see
// merge_properties.h), and none takes more lines than asked.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "merge_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yestral;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<import::Fortune> fortunes = import::ReadFortunes(bytes, "fortunes");
  // Every thirtieth date of the year, 29 February among them, is free.
  std::vector<platform::LocalDate> dates;
  int date = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
      if (date++ % 30 == 29) dates.push_back({.month = month, .day = day});
    }
  }
  constexpr std::size_t kMaxLines = 3;
  const daydata::RecordWriteOptions writing{.columns = daydata::kBulletinColumns};
  const import::FortuneChoice choice = import::ChooseFortunes(fortunes, dates, size, kMaxLines, writing);
  for (const import::SourceRecord& record : choice.records) {
    if (daydata::WriteRecord(import::KeyOf(record), record.text, writing).pieces.size() > kMaxLines) std::abort();
  }
  fuzzing::CheckReaderRecords(choice.records);
  return 0;
}
