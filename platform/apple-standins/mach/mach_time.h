// Stand-in for <mach/mach_time.h>, for the syntax and type check on Linux.
// Written from Apple's documentation (developer.apple.com/documentation/driverkit:
// mach_absolute_time, mach_timebase_info_data_t) and the SDK's declaration of
// mach_wait_until; it declares only. Off Apple, the tests run against the
// implementation beside it (clock.cpp), on the simulated desktop's clock.
#pragma once

#include <mach/kern_return.h>

#include <cstdint>

extern "C" {

// mach_timebase_info_data_t: ticks times numer / denom are nanoseconds.
struct mach_timebase_info {
  std::uint32_t numer;
  std::uint32_t denom;
};
typedef struct mach_timebase_info* mach_timebase_info_t;
typedef struct mach_timebase_info mach_timebase_info_data_t;

// mach_absolute_time, mach_timebase_info, mach_wait_until.
std::uint64_t mach_absolute_time(void);
kern_return_t mach_timebase_info(mach_timebase_info_t info);
kern_return_t mach_wait_until(std::uint64_t deadline);

}  // extern "C"
