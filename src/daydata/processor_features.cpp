// The processor's features, from CPUID and, for the registers the system
// keeps, XGETBV.
#include "processor_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace yestral::daydata {
namespace {

#if defined(__x86_64__)
// Asks the processor once and keeps the answer for the rest of the run. Each level builds on the
// one below, so avx512 implies avx2 and that implies sse4 and ssse3; an early return leaves the
// levels not yet settled false.
constexpr unsigned kBit(unsigned at) { return 1U << at; }

ProcessorFeatures AskProcessor() {
  ProcessorFeatures features;
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
  const unsigned leaf1_ecx = ecx;
  features.ssse3 = (leaf1_ecx & kBit(9)) != 0;
  features.sse4 = features.ssse3 && (leaf1_ecx & kBit(19)) != 0 && (leaf1_ecx & kBit(20)) != 0;
  const bool avx = (leaf1_ecx & kBit(28)) != 0;
  const bool fma = (leaf1_ecx & kBit(12)) != 0;
  const bool os_saves = (leaf1_ecx & kBit(27)) != 0;
  // XGETBV is an invalid instruction unless the system has enabled it, so this return must come
  // before it.
  if (!os_saves || __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return features;
  unsigned saved_low = 0;
  unsigned saved_high = 0;
  __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
  // All bits of a mask must be set: 0x7 passes for YMM but not for ZMM, 0xE7 for both.
  const bool ymm_saved = (saved_low & 0x6U) == 0x6U;     // SSE and AVX state
  const bool zmm_saved = (saved_low & 0xE6U) == 0xE6U;   // and the AVX-512 state
  const bool bmi = (ebx & kBit(3)) != 0;
  const bool avx2 = (ebx & kBit(5)) != 0;
  const bool bmi2 = (ebx & kBit(8)) != 0;
  features.avx2 = features.sse4 && avx && avx2 && bmi && bmi2 && fma && ymm_saved;
  features.avx512 = features.avx2 && zmm_saved && (ebx & kBit(16)) != 0 && (ebx & kBit(17)) != 0 &&
                    (ebx & kBit(30)) != 0 && (ebx & kBit(31)) != 0;
  return features;
}
#else
ProcessorFeatures AskProcessor() { return {}; }
#endif

}  // namespace

const ProcessorFeatures& Processor() {
  // Initialised by the first call, even when several threads make it together.
  static const ProcessorFeatures features = AskProcessor();
  return features;
}

}  // namespace yestral::daydata
