// Mach absolute time played on the simulated desktop's virtual clock.
#include <mach/mach_time.h>

#include <cstdlib>

#include "platform/apple-standins/jitter.h"
#include "platform/platform.h"
#include "platform/sim/calls.h"

namespace {

// A tick is one microsecond, the virtual clock's own unit, so that every
// time on it, up to its end at 2^63 - 1 µs, is a tick count (nanosecond
// ticks would end after 584 years). numer and denom are kept apart, so that
// a conversion that drops or swaps either is seen.
constexpr mach_timebase_info_data_t timebase{3000, 3};

}  // namespace

namespace standins {

std::int64_t jitter() {
  static const std::int64_t most = [] {
    const char* text = std::getenv("CLAPPER_SIM_JITTER");
    return text == nullptr ? 0 : std::atoll(text);
  }();
  if (most <= 0) return 0;
  // xorshift64: the same amounts in every run.
  static std::uint64_t x = 88172645463325252ull;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return static_cast<std::int64_t>(x % static_cast<std::uint64_t>(most + 1));
}

void delay() {
  if (const std::int64_t t = jitter()) platform::sim::sleep(t);
}

}  // namespace standins

extern "C" {

// developer.apple.com/documentation/driverkit/mach_absolute_time
std::uint64_t mach_absolute_time(void) { return static_cast<std::uint64_t>(platform::sim::clock()); }

// developer.apple.com/documentation/driverkit/mach_timebase_info_data_t
kern_return_t mach_timebase_info(mach_timebase_info_t info) {
  *info = timebase;
  return KERN_SUCCESS;
}

// mach_wait_until, which Apple documents only in <mach/mach_time.h>: waits
// until the deadline, in ticks; here the clock moves there, or stops at its end.
kern_return_t mach_wait_until(std::uint64_t deadline) {
  const std::int64_t now = platform::sim::clock();
  const std::int64_t until =
      deadline > static_cast<std::uint64_t>(platform::clockEnd) ? platform::clockEnd : static_cast<std::int64_t>(deadline);
  if (until > now) platform::sim::sleep(platform::later(until - now, standins::jitter()));
  return KERN_SUCCESS;
}

}  // extern "C"
