// A preload that sets the clock and nothing else: time, gettimeofday and the
// realtime clocks of clock_gettime answer with the seconds in
// YESTRAL_FIXED_TIME, so a run's date is chosen without slowing its reads.
// The other clocks go straight to the kernel: looking up the C library's own
// clock_gettime would call the dynamic loader, which may allocate, and a
// sanitizer's allocator asks this very clock while it holds its lock.
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

std::time_t FixedSeconds() {
  const char* value = std::getenv("YESTRAL_FIXED_TIME");
  return value != nullptr ? static_cast<std::time_t>(std::strtoll(value, nullptr, 10)) : 0;
}

}  // namespace

extern "C" {

std::time_t time(std::time_t* out) noexcept {
  const std::time_t now = FixedSeconds();
  if (out != nullptr) *out = now;
  return now;
}

int gettimeofday(struct timeval* out, void* /*zone*/) noexcept {
  *out = {.tv_sec = FixedSeconds(), .tv_usec = 0};
  return 0;
}

int clock_gettime(clockid_t clock, struct timespec* out) noexcept {
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    *out = {.tv_sec = FixedSeconds(), .tv_nsec = 0};
    return 0;
  }
  return static_cast<int>(::syscall(SYS_clock_gettime, clock, out));
}

}  // extern "C"
