// Fuzzes the vCard reader: whatever the bytes, the birthdays it reads merge
// as every import must (see merge_properties.h).
#include <cstdint>
#include <string_view>

#include "merge_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  yestral::fuzzing::CheckReaderRecords(yestral::import::ReadVcards(bytes, "cards.vcf").records);
  return 0;
}
