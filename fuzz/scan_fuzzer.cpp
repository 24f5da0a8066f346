// Fuzzes the keyed line scan: any bytes, with one of the real keys or a
// shorter one (picked by the first input byte), must give texts within the
// limit and free of CR and LF, and exactly what a plain byte-at-a-time
// reading of the record format gives, down to where the scan stopped, with
// buffers small enough to cross every border and some that hold whole blocks
// of the vector search. A key of three bytes or more is also read as the run
// reads its day file, in one search shared with its partner key (S07 with
// B07), with the DOS text rules applied only where the search finds a byte
// they change.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "../tests/scan_reference.h"
#include "daydata/daydata.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The texts `key` finds and whether its scan met the end word, read in one
// search with `partner` (or alone, when it is empty).
std::pair<std::vector<std::string>, bool> SharedScan(std::string_view bytes, std::string_view key,
                                                     std::string_view partner, std::size_t capacity) {
  yestral::daydata::DosTextStream input(capacity);
  input.OpenBytes(bytes);
  std::vector<std::string> texts;
  std::string text;
  std::string partner_text;
  yestral::daydata::KeyedLineScanner scan(std::string(key), text,
                                          [&texts](const std::string& found) { texts.push_back(found); });
  yestral::daydata::KeyedLineScanner other(std::string(partner.empty() ? key : partner), partner_text,
                                           [](const std::string&) {});
  const std::array<std::string_view, 2> family = {key, partner};
  yestral::daydata::SharedWordStarts starts(std::span(family.data(), partner.empty() ? 1 : 2));
  for (;;) {
    const std::span<const char> chunk = starts.FindInNextChunk(input);
    if (chunk.empty()) break;
    if (!scan.FoundEndWord()) (void)scan.Feed(chunk, starts);
    if (!partner.empty() && !other.FoundEndWord()) (void)other.Feed(chunk, starts);
    input.Consume(chunk.size());
  }
  const bool end_word = scan.FoundEndWord();
  if (!end_word) scan.Finish();
  return {texts, end_word};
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
      ScanWithBuffer(bytes, key, yestral::daydata::DosTextStream::kDefaultCapacity);
  for (const std::string& text : whole.texts) {
    Require(text.size() <= yestral::daydata::kTextLimit);
    Require(text.find_first_of("\r\n") == std::string::npos);
  }
  Require(yestral::testing::ReferenceScan(bytes, key) == whole);
  for (const std::size_t capacity : kCapacities) Require(ScanWithBuffer(bytes, key, capacity) == whole);
  if (key.size() >= 3) {
    const std::string partner = key.front() == 'W' ? std::string() : (key.front() == 'S' ? "B" : "S") + std::string(key.substr(1));
    const std::pair expected(whole.texts, whole.end == yestral::daydata::ScanEnd::kEndWord);
    Require(SharedScan(bytes, key, partner, yestral::daydata::DosTextStream::kDefaultCapacity) == expected);
    for (const std::size_t capacity : kCapacities) Require(SharedScan(bytes, key, partner, capacity) == expected);
  }
  return 0;
}
