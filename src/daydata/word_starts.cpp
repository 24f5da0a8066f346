// The word-start search, written once with Highway's portable vector
// operations and compiled here for each instruction set (this file is read
// once per target by foreach_target.h).
//
// Without the extras left out below, which the search has no use for, the
// builds ask for fewer processor features, all of them tested by the choice
// at the end.
#ifndef HWY_DISABLE_PCLMUL_AES
#define HWY_DISABLE_PCLMUL_AES
#endif
#ifndef HWY_DISABLE_F16C
#define HWY_DISABLE_F16C
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "daydata/word_starts.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <bit>

#include "daydata/daydata.h"
#include "daydata/word_starts.h"
#include "platform/names.h"

HWY_BEFORE_NAMESPACE();
namespace yestral::daydata::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The whole test for one byte, for the bytes the vectors leave at the end.
bool StartsWordOf(const char* byte, const char* end, char initial, std::string_view tail) {
  if (!IsWordSpace(byte[-1])) return false;
  if (*byte == kEndWordInitial) return true;
  if (*byte != initial) return false;
  const auto rest = std::min(tail.size(), static_cast<std::size_t>(end - byte - 1));
  return std::equal(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(rest), byte + 1);
}

// The lanes of a mask as bits, lane 0 the lowest.
template <class D, class M>
HWY_INLINE std::uint64_t MaskBits(D d, M mask) {
  std::uint8_t bytes[8] = {};
  (void)hn::StoreMaskBits(d, mask, bytes);
  std::uint64_t bits = 0;
  for (int at = 7; at >= 0; --at) bits = (bits << 8) | bytes[at];
  return bits;
}

// Whether the DOS text rules change the byte at `byte`, the one at `end`
// being unread.
bool ChangedByDosText(const char* byte, const char* end) {
  return *byte == platform::kCtrlZ || (*byte == '\r' && (byte + 1 == end || byte[1] != '\n'));
}

bool FindWordStarts(const char* begin, std::size_t size, const WordStartPattern& pattern,
                    std::span<std::vector<std::uint32_t>> offsets) {
  // At most 64 lanes, so that a vector's mask fits in one word.
  const hn::CappedTag<std::uint8_t, 64> d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t keys = pattern.initials.size();
  const std::string_view tail = pattern.tail;
  const auto zero = hn::Zero(d);
  const auto one = hn::Set(d, 1);
  const auto space = hn::Set(d, ' ');
  const auto end_initial = hn::Set(d, static_cast<std::uint8_t>(kEndWordInitial));
  const auto second = hn::Set(d, static_cast<std::uint8_t>(tail[0]));
  const auto third = hn::Set(d, static_cast<std::uint8_t>(tail[1]));
  const auto carriage_return = hn::Set(d, '\r');
  const auto line_feed = hn::Set(d, '\n');
  const auto ctrl_z = hn::Set(d, static_cast<std::uint8_t>(platform::kCtrlZ));
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(begin);
  const char* const end = begin + size;
  bool dos_text_changes = ChangedByDosText(begin, end);
  // Lanes that end up other than 0 stand where the DOS text rules change a
  // byte.
  auto changed = zero;

  // Each byte is looked at with the one before and the two after it, by a
  // test looser than the whole one and cheaper: any byte up to a space
  // counts as whitespace before it, and the initial is not compared. What
  // it lets through is tested again, byte by byte. The tests are sums of
  // differences, 0 where a byte passes, so that a vector takes a single
  // comparison.
  std::size_t at = 1;
  for (; at + lanes + 2 <= size; at += lanes) {
    const auto before = hn::LoadU(d, bytes + at - 1);
    const auto byte = hn::LoadU(d, bytes + at);
    const auto after = hn::LoadU(d, bytes + at + 1);
    const auto after_next = hn::LoadU(d, bytes + at + 2);
    const auto not_tail = hn::Or(hn::Xor(after, second), hn::Xor(after_next, third));
    const auto not_word = hn::Min(not_tail, hn::Xor(byte, end_initial));
    const auto missed = hn::Or(not_word, hn::SaturatedSub(before, space));
    const auto passes = hn::Eq(missed, zero);
    // 1 where the byte is not a CR, and where the next is not an LF: a lone
    // CR is where the second is the greater. A Ctrl-Z is where the third
    // is 0.
    const auto not_carriage_return = hn::Min(hn::Xor(byte, carriage_return), one);
    const auto not_line_feed_after = hn::Min(hn::Xor(after, line_feed), one);
    const auto not_ctrl_z = hn::Min(hn::Xor(byte, ctrl_z), one);
    changed = hn::Or(changed, hn::Or(hn::SaturatedSub(not_line_feed_after, not_carriage_return),
                                     hn::Xor(not_ctrl_z, one)));
    if (HWY_LIKELY(hn::AllFalse(d, passes))) continue;
    for (std::uint64_t found = MaskBits(d, passes); found != 0; found &= found - 1) {
      const std::size_t offset = at + static_cast<std::size_t>(std::countr_zero(found));
      for (std::size_t key = 0; key < keys; ++key) {
        if (StartsWordOf(begin + offset, end, pattern.initials[key], tail)) {
          offsets[key].push_back(static_cast<std::uint32_t>(offset));
        }
      }
    }
  }
  dos_text_changes = dos_text_changes || !hn::AllFalse(d, hn::Ne(changed, zero));
  for (; at < size; ++at) {
    dos_text_changes = dos_text_changes || ChangedByDosText(begin + at, end);
    for (std::size_t key = 0; key < keys; ++key) {
      if (StartsWordOf(begin + at, end, pattern.initials[key], tail)) {
        offsets[key].push_back(static_cast<std::uint32_t>(at));
      }
    }
  }
  return dos_text_changes;
}

}  // namespace yestral::daydata::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace yestral::daydata {

std::vector<WordStartSearch> UsableWordStartSearches() {
  std::vector<WordStartSearch> searches;
  // The processor is asked directly, feature by feature, for exactly what
  // each build was compiled to use.
#if HWY_ARCH_X86
  __builtin_cpu_init();
  const bool ssse3 = __builtin_cpu_supports("ssse3");
  const bool sse4 = ssse3 && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2");
  const bool avx2 = sse4 && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
  const bool avx3 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                    __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#if HWY_TARGETS & HWY_AVX3
  if (avx3) searches.push_back(&N_AVX3::FindWordStarts);
#endif
#if HWY_TARGETS & HWY_AVX2
  if (avx2) searches.push_back(&N_AVX2::FindWordStarts);
#endif
#if HWY_TARGETS & HWY_SSE4
  if (sse4) searches.push_back(&N_SSE4::FindWordStarts);
#endif
#if HWY_TARGETS & HWY_SSSE3
  if (ssse3) searches.push_back(&N_SSSE3::FindWordStarts);
#endif
  (void)avx3;
#endif
  // The build for the processor the program was compiled for runs anywhere
  // the program does; when it is one of those above, it is the last.
  const WordStartSearch baseline = &HWY_STATIC_DISPATCH(FindWordStarts);
  // cppcheck-suppress knownConditionTrueFalse ; it reads the list as empty, not seeing the builds above
  if (searches.empty() || searches.back() != baseline) searches.push_back(baseline);
  return searches;
}

WordStartSearch BestWordStartSearch() {
  static const WordStartSearch best = UsableWordStartSearches().front();
  return best;
}

}  // namespace yestral::daydata
#endif  // HWY_ONCE
