// Attribute values across the boundary, on the real Core Foundation.
#include "platform/mac/value.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "platform/mac/cf.h"

namespace platform {
namespace {

TEST(Value, BooleansAreNotNumbers) {
  EXPECT_EQ(std::get<bool>(toValue(kCFBooleanTrue).data), true);
  EXPECT_EQ(std::get<bool>(toValue(kCFBooleanFalse).data), false);
}

TEST(Value, IntegersAndFloatingNumbersStayApart) {
  const std::int32_t one = 1;
  const double half = 0.5;
  const double whole = 1.0;
  Owned<CFNumberRef> integer(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &one));
  Owned<CFNumberRef> floating(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &half));
  Owned<CFNumberRef> floatingOne(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &whole));
  EXPECT_EQ(std::get<std::int64_t>(toValue(integer.get()).data), 1);
  EXPECT_EQ(std::get<double>(toValue(floating.get()).data), 0.5);
  EXPECT_EQ(std::get<double>(toValue(floatingOne.get()).data), 1.0);
}

TEST(Value, ArraysKeepTheirOrderAndOtherKindsAreDescribed) {
  Owned<CFStringRef> text = cfString("Audio");
  const void* items[] = {kCFBooleanFalse, text.get(), kCFNull};
  Owned<CFArrayRef> array(CFArrayCreate(kCFAllocatorDefault, items, 3, &kCFTypeArrayCallBacks));
  const auto values = std::get<Values>(toValue(array.get()).data);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(std::get<bool>(values[0].data), false);
  EXPECT_EQ(std::get<std::string>(values[1].data), "Audio");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(values[2].data)) << "kCFNull holds nothing, in its place";

  Owned<CFDictionaryRef> other(CFDictionaryCreate(kCFAllocatorDefault, nullptr, nullptr, 0,
                                                  &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  EXPECT_FALSE(std::get<Opaque>(toValue(other.get()).data).description.empty());
}

// Creating an application element needs no permission; reading from it would.
TEST(Value, AnElementOutlivesTheReferenceItWasReadFrom) {
  Element element;
  {
    Owned<CFTypeRef> read(AXUIElementCreateApplication(getpid()));
    ASSERT_TRUE(read);
    element = std::get<Element>(toValue(read.get()).data);
  }
  const Element again = createApplication(getpid());
  EXPECT_TRUE(same(element, again));
  EXPECT_FALSE(same(element, createApplication(1)));
  EXPECT_FALSE(same(element, Element{}));
}

}  // namespace
}  // namespace platform
