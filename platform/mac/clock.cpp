// The monotonic clock and sleep of the boundary, on Mach absolute time: the
// system's own clock, in its ticks, converted with its timebase.
#include <mach/kern_return.h>
#include <mach/mach_time.h>

#include <cstdint>

#include "platform/backend.h"

namespace platform::backend {

namespace {

// Ticks times numer times 1000 overflows 64 bits long before the clock
// ends, so the conversions are made in 128.
__extension__ typedef unsigned __int128 Wide;

mach_timebase_info_data_t timebase() {
  mach_timebase_info_data_t info{1, 1};
  mach_timebase_info(&info);
  return info;
}

std::int64_t microsecondsOf(std::uint64_t ticks) {
  const mach_timebase_info_data_t t = timebase();
  const Wide microseconds = Wide{ticks} * t.numer / t.denom / 1000;
  return microseconds > Wide{clockEnd} ? clockEnd : static_cast<std::int64_t>(microseconds);
}

// Rounded up, so that a sleep is never cut short by the conversion.
std::uint64_t ticksOf(std::int64_t microseconds) {
  const mach_timebase_info_data_t t = timebase();
  const Wide ticks = (Wide(microseconds) * 1000 * t.denom + t.numer - 1) / t.numer;
  return ticks > Wide{UINT64_MAX} ? UINT64_MAX : static_cast<std::uint64_t>(ticks);
}

}  // namespace

std::int64_t now() { return microsecondsOf(mach_absolute_time()); }

void sleep(std::int64_t microseconds) {
  if (microseconds <= 0) return;
  const std::uint64_t start = mach_absolute_time();
  const std::uint64_t span = ticksOf(microseconds);
  const std::uint64_t deadline = span > UINT64_MAX - start ? UINT64_MAX : start + span;
  // A signal cuts the wait short; the rest of the time is still slept.
  while (mach_wait_until(deadline) == KERN_ABORTED) {
  }
}

}  // namespace platform::backend
