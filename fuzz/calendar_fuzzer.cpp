// Fuzzes the calendar file reader: whatever the bytes of the file, the
// records it reads, as events or as birthdays, merge as every import must
// (see merge_properties.h).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "merge_properties.h"
#include "scratch_directory.h"

namespace {

// The reader takes files by name: each input is written to one file in a
// directory of its own, where an #include finds nothing else.
const std::string& InputFile() {
  static const std::string file = (yestral::fuzzing::ScratchDirectory("yestral-calendar-fuzz") / "calendar").string();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yestral;
  {
    std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  // The last byte's lowest bit picks birthdays or events.
  const bool birthdays = size > 0 && (data[size - 1] & 1U) != 0;
  const import::SourceReading reading =
      import::ReadCalendarFiles({InputFile()}, {.birthdays = birthdays, .include_directories = {}});
  fuzzing::CheckReaderRecords(reading.records);
  return 0;
}
