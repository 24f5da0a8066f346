// Fuzzes the iCalendar reader: whatever the bytes, the events and birthdays
// it reads merge as every import must (see merge_properties.h).
#include <cstdint>
#include <string_view>

#include "merge_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The last byte's lowest bit picks birthdays or events.
  const bool birthdays = size > 0 && (data[size - 1] & 1U) != 0;
  // A fixed first year, so that an input gives the same records on any day.
  constexpr int kFirstYear = 2026;
  yestral::fuzzing::CheckReaderRecords(
      yestral::import::ReadIcalendar(bytes, "events.ics", birthdays, kFirstYear).records);
  return 0;
}
