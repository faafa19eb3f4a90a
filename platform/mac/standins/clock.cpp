// Mach absolute time played on the simulated desktop's virtual clock.
#include <mach/mach_time.h>

#include "platform/platform.h"
#include "platform/sim/calls.h"

namespace {

// A tick is one microsecond, the virtual clock's own unit, so that every
// time on it, up to its end at 2^63 - 1 µs, is a tick count (nanosecond
// ticks would end after 584 years). numer and denom are kept apart, so that
// a conversion that drops or swaps either is seen.
constexpr mach_timebase_info_data_t timebase{3000, 3};

}  // namespace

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
  if (until > now) platform::sim::sleep(until - now);
  return KERN_SUCCESS;
}

}  // extern "C"
