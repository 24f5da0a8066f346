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
#include <cstring>

#include "daydata/daydata.h"
#include "daydata/processor_features.h"
#include "daydata/word_starts.h"
#include "daydata/dos_text.h"

HWY_BEFORE_NAMESPACE();
namespace yestral::daydata::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Appends the word at `word` to the lists it belongs to, if any: after
// whitespace, the end word to every list, and the word of an initial with
// the tail after it to that initial's; `compared` bytes of the tail are
// known to match, and bytes past `end` are taken to match.
void AddIfWordStart(const char* begin, const char* word, const char* end, const WordStartPattern& pattern,
                    std::size_t compared, std::span<std::vector<std::uint32_t>> offsets) {
  if (!IsWordSpace(word[-1])) return;
  const auto offset = static_cast<std::uint32_t>(word - begin);
  if (*word == kEndWordInitial) {
    for (std::vector<std::uint32_t>& list : offsets) list.push_back(offset);
    return;
  }
  const std::size_t initial = pattern.initials.find(*word);
  if (initial == std::string_view::npos) return;
  const std::size_t available = std::min(pattern.tail.size(), static_cast<std::size_t>(end - word - 1));
  if (available > compared && !SameFewBytes(word + 1 + compared, pattern.tail.data() + compared, available - compared)) {
    return;
  }
  offsets[initial].push_back(offset);
}

// The lanes of a mask as bits, lane 0 the lowest.
template <class D, class M>
HWY_INLINE std::uint64_t MaskBits(D d, M mask) {
  std::uint8_t bytes[8] = {};
  (void)hn::StoreMaskBits(d, mask, bytes);
  std::uint64_t bits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, bytes, sizeof bits);
  } else {
    for (int at = 7; at >= 0; --at) bits = (bits << 8) | bytes[at];
  }
  return bits;
}

bool FindWordStarts(const char* begin, std::size_t size, const WordStartPattern& pattern,
                    std::span<std::vector<std::uint32_t>> offsets) {
  // At most 64 lanes, so that a vector's mask fits in one word.
  const hn::CappedTag<std::uint8_t, 64> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto zero = hn::Zero(d);
  const auto one = hn::Set(d, 1);
  const auto space = hn::Set(d, ' ');
  const auto end_initial = hn::Set(d, static_cast<std::uint8_t>(kEndWordInitial));
  const auto second = hn::Set(d, static_cast<std::uint8_t>(pattern.tail[0]));
  const auto third = hn::Set(d, static_cast<std::uint8_t>(pattern.tail[1]));
  const auto carriage_return = hn::Set(d, kCarriageReturn);
  const auto line_feed = hn::Set(d, '\n');
  const auto ctrl_z = hn::Set(d, static_cast<std::uint8_t>(kCtrlZ));
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(begin);
  const char* const end = begin + size;
  bool dos_text_changes = ChangedByDosRules(begin, end);
  // Lanes other than 0 stand where the DOS text rules change a byte: a
  // lone CR in the first, a Ctrl-Z where the second is 0.
  auto lone_carriage_returns = zero;
  auto not_ctrl_z = hn::Set(d, 0xFF);

  // Each byte is looked at with the one before and the two after it, by a
  // test looser than the whole one and cheaper: any byte up to a space
  // counts as whitespace before it, and the initial is not compared. What
  // it lets through is tested again, byte by byte. The tests are sums of
  // differences, 0 where a byte passes, so that a vector takes a single
  // comparison. The vectors of a block are tested first, their masks kept,
  // and the few bytes let through handled after, so that the loop over the
  // vectors calls nothing and keeps its constants in registers.
  constexpr std::size_t kBlockVectors = 32;
  std::uint64_t masks[kBlockVectors];
  std::size_t at = 1;
  while (at + lanes + 2 <= size) {
    const std::size_t block_start = at;
    std::size_t vectors = 0;
    for (; vectors < kBlockVectors && at + lanes + 2 <= size; ++vectors, at += lanes) {
      const auto before = hn::LoadU(d, bytes + at - 1);
      const auto byte = hn::LoadU(d, bytes + at);
      const auto after = hn::LoadU(d, bytes + at + 1);
      const auto after_next = hn::LoadU(d, bytes + at + 2);
      const auto not_tail = hn::Or(hn::Xor(after, second), hn::Xor(after_next, third));
      const auto not_word = hn::Min(not_tail, hn::Xor(byte, end_initial));
      masks[vectors] = MaskBits(d, hn::Eq(hn::Or(not_word, hn::SaturatedSub(before, space)), zero));
      // 1 where the byte is not a CR and where the next is not an LF: a
      // lone CR is where the second is the greater.
      const auto not_carriage_return = hn::Min(hn::Xor(byte, carriage_return), one);
      const auto not_line_feed_after = hn::Min(hn::Xor(after, line_feed), one);
      lone_carriage_returns =
          hn::Or(lone_carriage_returns, hn::SaturatedSub(not_line_feed_after, not_carriage_return));
      not_ctrl_z = hn::Min(not_ctrl_z, hn::Xor(byte, ctrl_z));
    }
    for (std::size_t vector = 0; vector < vectors; ++vector) {
      for (std::uint64_t found = masks[vector]; found != 0; found &= found - 1) {
        const char* const word =
            begin + block_start + vector * lanes + static_cast<std::size_t>(std::countr_zero(found));
        AddIfWordStart(begin, word, end, pattern, 2, offsets);
      }
    }
  }
  dos_text_changes = dos_text_changes || !hn::AllFalse(d, hn::Ne(lone_carriage_returns, zero)) ||
                     !hn::AllFalse(d, hn::Eq(not_ctrl_z, zero));
  for (; at < size; ++at) {
    dos_text_changes = dos_text_changes || ChangedByDosRules(begin + at, end);
    AddIfWordStart(begin, begin + at, end, pattern, 0, offsets);
  }
  return dos_text_changes;
}

}  // namespace yestral::daydata::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace yestral::daydata {

std::vector<WordStartSearchBuild> CompiledWordStartSearches() {
  std::vector<WordStartSearchBuild> builds;
  // The processor is asked directly, feature by feature, for exactly what
  // each build was compiled to use.
#if HWY_ARCH_X86
  const ProcessorFeatures& processor = Processor();
  const bool ssse3 = processor.ssse3;
  const bool sse4 = processor.sse4;
  const bool avx2 = processor.avx2;
  const bool avx3 = processor.avx512;
#if HWY_TARGETS & HWY_AVX3
  builds.push_back({"AVX-512", &N_AVX3::FindWordStarts, avx3});
#endif
#if HWY_TARGETS & HWY_AVX2
  builds.push_back({"AVX2", &N_AVX2::FindWordStarts, avx2});
#endif
#if HWY_TARGETS & HWY_SSE4
  builds.push_back({"SSE4", &N_SSE4::FindWordStarts, sse4});
#endif
#if HWY_TARGETS & HWY_SSSE3
  builds.push_back({"SSSE3", &N_SSSE3::FindWordStarts, ssse3});
#endif
  (void)avx3;
  (void)avx2;
  (void)sse4;
  (void)ssse3;
#endif
  // The build for the processor the program was compiled for runs anywhere
  // the program does; when it is one of those above, it is the last.
  const WordStartSearch baseline = &HWY_STATIC_DISPATCH(FindWordStarts);
  // cppcheck-suppress knownConditionTrueFalse ; it reads the list as empty, not seeing the builds above
  if (builds.empty() || builds.back().search != baseline) builds.push_back({"baseline", baseline, true});
  return builds;
}

std::vector<WordStartSearch> UsableWordStartSearches() {
  std::vector<WordStartSearch> searches;
  for (const WordStartSearchBuild& build : CompiledWordStartSearches()) {
    if (build.usable) searches.push_back(build.search);
  }
  return searches;
}

WordStartSearch BestWordStartSearch() {
  static const WordStartSearch best = UsableWordStartSearches().front();
  return best;
}

}  // namespace yestral::daydata
#endif  // HWY_ONCE
