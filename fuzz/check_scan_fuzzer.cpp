// Fuzzes yestral-check's reading of the scan against the run's own scan: for
// any bytes and every key of a day file and of wit.wit, the checker's one
// pass over all keys must find the same texts, in the same order, and stop
// at an end word exactly when the scan does.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check/lines.h"
#include "check/scan_reading.h"
#include "daydata/daydata.h"

namespace {

using namespace yestral;

// Small, so that the scan's texts and words cross its buffer's borders.
constexpr std::size_t kCapacity = 512;

struct Outcome {
  std::vector<std::string> texts;
  bool ended_at_end_word = false;
  bool operator==(const Outcome&) const = default;
};

class Outcomes : public check::ScanObserver {
 public:
  Outcomes(std::string_view seen, std::size_t keys) : seen_(seen), outcomes_(keys) {}
  void Matched(std::size_t key, std::size_t /*word*/, std::size_t text_begin, std::size_t text_end,
               bool /*first_on_line*/) override {
    outcomes_[key].texts.emplace_back(seen_.substr(text_begin, text_end - text_begin));
  }
  void Ended(std::size_t key, std::size_t /*word*/) override { outcomes_[key].ended_at_end_word = true; }
  [[nodiscard]] const Outcome& operator[](std::size_t key) const { return outcomes_[key]; }

 private:
  std::string_view seen_;
  std::vector<Outcome> outcomes_;
};

Outcome RunScan(std::string_view bytes, std::string_view key) {
  platform::InputStream input(kCapacity);
  input.OpenBytes(bytes);
  Outcome outcome;
  std::string text;
  outcome.ended_at_end_word =
      daydata::ScanKeyedLines(input, key, text, [&outcome](const std::string& found) { outcome.texts.push_back(found); }) ==
      daydata::ScanEnd::kEndWord;
  return outcome;
}

void Compare(std::string_view bytes, const check::FileRole& role) {
  const check::DosText text(bytes);
  const check::KeySet keys(role);
  Outcomes outcomes(text.seen(), keys.size());
  check::ReadScans(text.seen(), keys, outcomes);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!(outcomes[i] == RunScan(bytes, keys[i].key))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Compare(bytes, check::FileRole{.kind = check::FileKind::kDay, .month = std::nullopt});
  Compare(bytes, check::FileRole{.kind = check::FileKind::kWitticism, .month = std::nullopt});
  return 0;
}
