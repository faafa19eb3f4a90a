// Numbers keep being integer or floating, and say when a conversion loses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/apple-standins/runtime.h"

namespace {

template <class T>
CFNumberRef make(CFNumberType type, T value) {
  return CFNumberCreate(kCFAllocatorDefault, type, &value);
}

template <class T>
struct Got {
  bool exact;
  T value;
};
template <class T>
Got<T> get(CFNumberRef number, CFNumberType type) {
  T value{};
  const bool exact = CFNumberGetValue(number, type, &value);
  return {exact, value};
}

TEST(Numbers, FloatingIsKeptFromTheTypeOfCreation) {
  CFNumberRef whole = make(kCFNumberDoubleType, 1.0);
  CFNumberRef single = make(kCFNumberFloat32Type, 0.25f);
  CFNumberRef small = make(kCFNumberSInt8Type, std::int8_t{-3});
  EXPECT_TRUE(CFNumberIsFloatType(whole));
  EXPECT_TRUE(CFNumberIsFloatType(single));
  EXPECT_FALSE(CFNumberIsFloatType(small));
  EXPECT_EQ(get<double>(single, kCFNumberDoubleType).value, 0.25);
  EXPECT_EQ(get<std::int64_t>(small, kCFNumberSInt64Type).value, -3);
  for (CFNumberRef n : {whole, single, small}) CFRelease(n);
}

TEST(Numbers, ALossyConversionGivesAnApproximationAndFalse) {
  CFNumberRef big = make(kCFNumberSInt64Type, std::int64_t{1} << 40);
  EXPECT_FALSE(get<std::int32_t>(big, kCFNumberSInt32Type).exact);
  EXPECT_EQ(get<std::int32_t>(big, kCFNumberSInt32Type).value, std::numeric_limits<std::int32_t>::max());
  EXPECT_TRUE(get<double>(big, kCFNumberDoubleType).exact);

  CFNumberRef odd = make(kCFNumberSInt64Type, (std::int64_t{1} << 53) + 1);
  EXPECT_FALSE(get<double>(odd, kCFNumberDoubleType).exact);
  EXPECT_EQ(get<double>(odd, kCFNumberDoubleType).value, 9007199254740992.0);
  CFNumberRef most = make(kCFNumberSInt64Type, std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(get<double>(most, kCFNumberDoubleType).exact);

  CFNumberRef half = make(kCFNumberDoubleType, 2.5);
  EXPECT_EQ((get<std::int32_t>(half, kCFNumberSInt32Type).value), 2);
  EXPECT_FALSE(get<std::int32_t>(half, kCFNumberSInt32Type).exact);
  EXPECT_TRUE(get<float>(half, kCFNumberFloat32Type).exact);
  CFNumberRef three = make(kCFNumberDoubleType, 3.0);
  EXPECT_TRUE(get<std::int8_t>(three, kCFNumberSInt8Type).exact);
  CFNumberRef tenth = make(kCFNumberDoubleType, 0.1);
  EXPECT_FALSE(get<float>(tenth, kCFNumberFloat32Type).exact);
  CFNumberRef huge = make(kCFNumberDoubleType, 1e300);
  EXPECT_FALSE(get<std::int64_t>(huge, kCFNumberSInt64Type).exact);
  EXPECT_EQ(get<std::int64_t>(huge, kCFNumberSInt64Type).value, std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(get<float>(huge, kCFNumberFloat32Type).exact);
  EXPECT_EQ(get<float>(huge, kCFNumberFloat32Type).value, std::numeric_limits<float>::max());
  CFNumberRef nan = make(kCFNumberDoubleType, std::nan(""));
  EXPECT_FALSE(get<std::int64_t>(nan, kCFNumberSInt64Type).exact);
  EXPECT_TRUE(get<float>(nan, kCFNumberFloat32Type).exact);
  for (CFNumberRef n : {big, odd, most, half, three, tenth, huge, nan}) CFRelease(n);
}

}  // namespace
