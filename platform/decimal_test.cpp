#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ShortestDecimal, FewestDigitsThatReadBackWithoutExponent) {
  EXPECT_EQ(platform::shortestDecimal(3.0), "3");
  EXPECT_EQ(platform::shortestDecimal(0.5), "0.5");
  EXPECT_EQ(platform::shortestDecimal(1.234567), "1.234567");
  EXPECT_EQ(platform::shortestDecimal(-0.1), "-0.1");
  EXPECT_EQ(platform::shortestDecimal(1e21), "1000000000000000000000");
  EXPECT_EQ(platform::shortestDecimal(1.5e-7), "0.00000015");
  EXPECT_EQ(platform::shortestDecimal(std::numeric_limits<double>::infinity()), "inf");
}

TEST(ShortestDecimal, AFloatReadsBackAsAFloat) {
  // As a double, 0.3f is 0.30000001192092896.
  EXPECT_EQ(platform::shortestDecimal(0.3f), "0.3");
  EXPECT_EQ(platform::shortestDecimal(static_cast<double>(0.3f)), "0.30000001192092896");
  EXPECT_EQ(platform::shortestDecimal(3.0f), "3");
  EXPECT_EQ(platform::shortestDecimal(16777217.0f), "16777216");
}

}  // namespace
