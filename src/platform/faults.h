// Faults a test can inject into this layer, to make reads, stagings and
// renames fail as the system would. The seam is built only where the build
// turns on YESTRAL_FAULT_SEAM (the test builds); a released program carries
// no fault checks, and there FaultStrikes is false at compile time.
#pragma once

#include <functional>

namespace yestral::platform {

// The operations a test can make fail.
enum class Fault {
  kRead,    // a read from an open file, as with EIO
  kStage,   // StageFile
  kCommit,  // CommitStagedFile
  kNewFile, // WriteNewFile, as on a full disk
};

#if YESTRAL_FAULT_SEAM
inline constexpr bool kFaultSeamBuilt = true;

// Makes the operation fail once `after_successes` more of it have succeeded;
// it keeps failing until ClearFaults.
void InjectFault(Fault fault, int after_successes = 0);
void ClearFaults();
// Runs `action` once, right before the next call of `fault`'s operation
// (which then goes on as usual): another program's doing at that moment.
void RunBefore(Fault fault, std::function<void()> action);

// True when an injected fault makes this call of `fault`'s operation fail.
bool FaultStrikes(Fault fault);
#else
inline constexpr bool kFaultSeamBuilt = false;

inline void ClearFaults() {}
constexpr bool FaultStrikes(Fault /*fault*/) { return false; }
#endif

}  // namespace yestral::platform
