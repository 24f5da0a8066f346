// The birthdays kept while the day file is read for its events.
#include <array>

#include "run.h"

namespace yestral::run {

void BirthdaysReadAhead::Clear() {
  kept_.clear();
  kept_.shrink_to_fit();
  to_spill_.clear();
  to_spill_.shrink_to_fit();
  spilled_.Clear();
  stamp.reset();
  complete = false;
}

void BirthdaysReadAhead::Add(std::string_view lines) {
  if (spilled_.Empty() && to_spill_.empty() && kept_.size() + lines.size() <= kMemoryBudget) {
    // Reserved whole, so that growing never takes twice the budget; only
    // the pages written to count.
    if (kept_.capacity() < kMemoryBudget) kept_.reserve(kMemoryBudget);
    kept_ += lines;
    return;
  }
  if (to_spill_.empty() && lines.size() >= kSpillBlock) {
    spilled_.Write(lines);
    return;
  }
  if (to_spill_.capacity() < 2 * kSpillBlock) to_spill_.reserve(2 * kSpillBlock);
  to_spill_ += lines;
  if (to_spill_.size() >= kSpillBlock) {
    spilled_.Write(to_spill_);
    to_spill_.clear();
  }
}

bool BirthdaysReadAhead::Replay(platform::OutputStream& out) {
  out.WriteAsIs(kept_);
  if (spilled_.Empty()) {
    out.WriteAsIs(to_spill_);
    return true;
  }
  spilled_.Write(to_spill_);
  to_spill_.clear();
  spilled_.Rewind();
  std::array<char, std::size_t{16} * 1024> block{};
  for (;;) {
    const std::size_t got = spilled_.Read(block.data(), block.size());
    if (got == 0) break;
    out.WriteAsIs({block.data(), got});
  }
  return !spilled_.Failed();
}

}  // namespace yestral::run
