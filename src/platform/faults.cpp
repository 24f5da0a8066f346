// The fault seam of the test builds: which operation fails, and when.
#include <array>
#include <cstddef>
#include <functional>
#include <utility>

#include "faults.h"

namespace yestral::platform {
namespace {

// One slot per Fault: tests fill it, and FaultStrikes uses it up call by call.
struct FaultState {
  bool armed = false;
  int successes_left = 0;
  std::function<void()> before;
};
// Indexed by the enumerator's value, so a fifth Fault needs a larger array; at() throws otherwise.
std::array<FaultState, 4> fault_states;

FaultState& StateOf(Fault fault) { return fault_states.at(static_cast<std::size_t>(fault)); }

}  // namespace

bool FaultStrikes(Fault fault) {
  FaultState& state = StateOf(fault);
  // Emptied before it runs, so an action that reaches the same operation does not recurse; a fault
  // it arms already counts for this call.
  if (state.before) std::exchange(state.before, nullptr)();
  if (!state.armed) return false;
  // After InjectFault(fault, 2), two calls pass and the third and later ones fail, the count
  // staying at 0.
  if (state.successes_left == 0) return true;
  --state.successes_left;
  return false;
}

void InjectFault(Fault fault, int after_successes) {
  FaultState& state = StateOf(fault);
  state.armed = true;
  state.successes_left = after_successes;
}

void RunBefore(Fault fault, std::function<void()> action) { StateOf(fault).before = std::move(action); }

void ClearFaults() { fault_states = {}; }

}  // namespace yestral::platform
