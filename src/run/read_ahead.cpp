// The birthdays kept while the day file is read for its events.
#include <array>
#include <cassert>

#include "daydata/daydata.h"
#include "run.h"

namespace yestral::run {
namespace {

static_assert(daydata::kTextLimit < 256, "a text's length is kept in one byte");

// Calls `write` for each whole text in `bytes` (each after its length byte)
// and returns how many bytes those took.
std::size_t ReplayWhole(std::string_view bytes, std::string& text,
                        const std::function<void(const std::string&)>& write) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto length = static_cast<unsigned char>(bytes[at]);
    if (bytes.size() - at - 1 < length) break;
    text.assign(bytes.substr(at + 1, length));
    write(text);
    at += 1 + std::size_t{length};
  }
  return at;
}

}  // namespace

void BirthdaysReadAhead::Clear() {
  texts_.clear();
  texts_.shrink_to_fit();
  to_spill_.clear();
  to_spill_.shrink_to_fit();
  spilled_.Clear();
  stamp.reset();
  complete = false;
}

void BirthdaysReadAhead::Add(std::string_view text) {
  assert(text.size() <= daydata::kTextLimit);
  const char length = static_cast<char>(static_cast<unsigned char>(text.size()));
  if (spilled_.Empty() && to_spill_.empty() && texts_.size() + 1 + text.size() <= kMemoryBudget) {
    // Reserved whole, so that growing never takes twice the budget; only
    // the pages written to count.
    if (texts_.capacity() < kMemoryBudget) texts_.reserve(kMemoryBudget);
    texts_ += length;
    texts_ += text;
    return;
  }
  if (to_spill_.capacity() < kSpillBlock + 1 + daydata::kTextLimit) to_spill_.reserve(kSpillBlock + 1 + daydata::kTextLimit);
  to_spill_ += length;
  to_spill_ += text;
  if (to_spill_.size() >= kSpillBlock) {
    spilled_.Write(to_spill_);
    to_spill_.clear();
  }
}

bool BirthdaysReadAhead::Replay(const std::function<void(const std::string&)>& write) {
  std::string text;
  text.reserve(daydata::kTextLimit);
  (void)ReplayWhole(texts_, text, write);
  if (spilled_.Empty()) {
    (void)ReplayWhole(to_spill_, text, write);
    return true;
  }
  spilled_.Write(to_spill_);
  to_spill_.clear();
  spilled_.Rewind();
  std::array<char, std::size_t{16} * 1024> block{};
  std::string pending;  // bytes of a text cut by the end of a block
  for (;;) {
    const std::size_t got = spilled_.Read(block.data(), block.size());
    if (got == 0) break;
    pending.append(block.data(), got);
    pending.erase(0, ReplayWhole(pending, text, write));
  }
  return !spilled_.Failed() && pending.empty();
}

}  // namespace yestral::run
