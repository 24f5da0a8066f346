// What the processor offers the vector loops of the scan, asked of it once,
// when a loop first needs to know: a run that needs none asks nothing (the
// asking costs a small run more than its reading, on a virtual machine).
#pragma once

namespace yestral::daydata {

struct ProcessorFeatures {
  bool ssse3 = false;
  bool sse4 = false;    // SSE4.1 and SSE4.2
  bool avx2 = false;    // with AVX, BMI1, BMI2 and FMA, and the system keeping the AVX registers
  bool avx512 = false;  // F, VL, DQ and BW, and the system keeping their registers
};

// The features of this processor (none but the baseline's off x86-64).
const ProcessorFeatures& Processor();

}  // namespace yestral::daydata

// Marks a function of vector loops that has a second build for AVX2, which
// its callers pick through Processor(); only on x86-64.
#if defined(__x86_64__)
#define YESTRAL_HAS_AVX2_BUILD 1
#define YESTRAL_AVX2_BUILD __attribute__((target("avx2")))
#endif
