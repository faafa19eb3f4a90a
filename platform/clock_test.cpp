// The boundary's own sums and conversions of clock times.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/platform.h"

namespace {

using platform::clockEnd;

TEST(Microseconds, RoundsAndStaysOnTheClock) {
  const struct {
    double seconds;
    std::int64_t microseconds;
  } cases[] = {
      {0, 0},
      {0.3, 300'000},
      {1.5, 1'500'000},
      {0.0000006, 1},
      {0.0000004, 0},
      {604800, 604800'000'000},
      {9.21e12, 9'210'000'000'000'000'000},  // still on the clock, near its end
      {9.3e12, clockEnd},
      {1e300, clockEnd},
      {INFINITY, clockEnd},
      {-1, 0},
      {NAN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::microseconds(c.seconds), c.microseconds) << c.seconds;
}

TEST(Later, StopsAtTheClocksEnd) {
  EXPECT_EQ(platform::later(5, 7), 12);
  EXPECT_EQ(platform::later(clockEnd - 1, 5), clockEnd);
  EXPECT_EQ(platform::later(clockEnd, clockEnd), clockEnd);
}

}  // namespace
