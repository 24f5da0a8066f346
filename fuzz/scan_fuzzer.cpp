// Fuzzes the keyed line scan: any bytes, with one of the real keys (picked by
// the first input byte), must give texts within the limit and free of CR and
// LF, and a reader with a one-byte buffer must see exactly what one with the
// default buffer sees, down to where the scan stopped.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "daydata/daydata.h"

namespace {

struct Outcome {
  std::vector<std::string> texts;
  yestral::daydata::ScanEnd end = yestral::daydata::ScanEnd::kEndOfFile;
  std::string unread;
  bool operator==(const Outcome&) const = default;
};

Outcome Scan(std::string_view bytes, std::string_view key, std::size_t capacity) {
  yestral::platform::InputStream input(capacity);
  input.OpenBytes(bytes);
  Outcome outcome;
  std::string text;
  outcome.end = yestral::daydata::ScanKeyedLines(input, key, text,
                                                 [&outcome](const std::string& found) { outcome.texts.push_back(found); });
  for (auto rest = input.Look(); !rest.empty(); rest = input.Look()) {
    outcome.unread.append(rest.data(), rest.size());
    input.Consume(rest.size());
  }
  return outcome;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 5> kKeys = {"S07", "B31", "W0607", "S1", "S"};
  if (size == 0) return 0;
  const std::string_view key = kKeys[data[0] % kKeys.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Outcome whole = Scan(bytes, key, yestral::platform::InputStream::kDefaultCapacity);
  for (const std::string& text : whole.texts) {
    Require(text.size() <= yestral::daydata::kTextLimit);
    Require(text.find_first_of("\r\n") == std::string::npos);
  }
  Require(Scan(bytes, key, 1) == whole);
  Require(Scan(bytes, key, 3) == whole);
  return 0;
}
