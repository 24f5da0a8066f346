// Fuzzes the keyed line scan: any bytes, with one of the real keys or a
// shorter one (picked by the first input byte), must give texts within the
// limit and free of CR and LF, and exactly what a plain byte-at-a-time
// reading of the record format gives, down to where the scan stopped, with
// buffers small enough to cross every border and some that hold whole blocks
// of the vector search.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/scan_reference.h"
#include "daydata/daydata.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 5> kKeys = {"S07", "B31", "W0607", "S1", "S"};
  static constexpr std::array<std::size_t, 10> kCapacities = {1, 2, 3, 5, 64, 67, 100, 131, 300, 700};
  if (size == 0) return 0;
  const std::string_view key = kKeys[data[0] % kKeys.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  using yestral::testing::ScanWithBuffer;
  const yestral::testing::ScanResult whole =
      ScanWithBuffer(bytes, key, yestral::platform::InputStream::kDefaultCapacity);
  for (const std::string& text : whole.texts) {
    Require(text.size() <= yestral::daydata::kTextLimit);
    Require(text.find_first_of("\r\n") == std::string::npos);
  }
  Require(yestral::testing::ReferenceScan(bytes, key) == whole);
  for (const std::size_t capacity : kCapacities) Require(ScanWithBuffer(bytes, key, capacity) == whole);
  return 0;
}
