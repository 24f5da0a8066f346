// Fuzzes the positional scan, which yestral-check and the other tools read
// files through, against the run's own scan: for any bytes and every key of
// a day file and of wit.wit, its one pass over all keys must find the same
// texts, in the same order, and stop at an end word exactly when the scan
// does.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "daydata/daydata.h"
#include "daydata/file_scan.h"

namespace {

using namespace yestral;

// Small, so that the scan's texts and words cross its buffer's borders.
constexpr std::size_t kCapacity = 512;

struct Outcome {
  std::vector<std::string> texts;
  bool ended_at_end_word = false;
  bool operator==(const Outcome&) const = default;
};

Outcome RunScan(std::string_view bytes, std::string_view key) {
  // One stream for every scan: a page-aligned buffer for each of the
  // hundreds of keys of every input would only feed the sanitizer's
  // quarantine.
  static daydata::DosTextStream input(kCapacity);
  input.Close();
  input.OpenBytes(bytes);
  Outcome outcome;
  std::string text;
  outcome.ended_at_end_word =
      daydata::ScanKeyedLines(input, key, text, [&outcome](const std::string& found) { outcome.texts.push_back(found); }) ==
      daydata::ScanEnd::kEndWord;
  return outcome;
}

void Compare(std::string_view bytes, daydata::DataFileKind kind) {
  const daydata::DataFileText text(bytes);
  const daydata::ScanKeys keys(kind);
  std::vector<Outcome> outcomes(keys.size());
  const daydata::FileScanEnd end = daydata::ScanFileLines(text, keys, [&](const daydata::ScannedLine& line) {
    for (const daydata::KeyMatch& match : line.matches) {
      outcomes[match.key].texts.emplace_back(text.Bytes(match.text_begin, match.text_end));
    }
  });
  for (std::size_t i = 0; i < keys.size(); ++i) {
    outcomes[i].ended_at_end_word = end.ended_at[i].has_value();
    if (!(outcomes[i] == RunScan(bytes, keys[i].key))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Compare(bytes, daydata::DataFileKind::kDay);
  Compare(bytes, daydata::DataFileKind::kWitticism);
  return 0;
}
