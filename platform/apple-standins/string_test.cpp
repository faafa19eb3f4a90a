// Strings: UTF-16 lengths, conversion of ranges and what stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/apple-standins/runtime.h"

namespace {

CFStringRef units(std::vector<UniChar> chars) {
  return CFStringCreateWithCharacters(kCFAllocatorDefault, chars.data(), static_cast<CFIndex>(chars.size()));
}

CFStringRef text(const std::string& utf8) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(utf8.data()),
                                 static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}

// One call of CFStringGetBytes: the units converted, the bytes, and their count.
struct Converted {
  CFIndex units;
  std::string bytes;
  CFIndex used;
};
Converted convert(CFStringRef string, CFRange range, CFIndex room, UInt8 lossByte = 0) {
  std::string buffer(static_cast<std::size_t>(room), '\0');
  CFIndex used = -1;
  const CFIndex done = CFStringGetBytes(string, range, kCFStringEncodingUTF8, lossByte, false,
                                        reinterpret_cast<UInt8*>(buffer.data()), room, &used);
  buffer.resize(static_cast<std::size_t>(used));
  return {done, buffer, used};
}

TEST(Strings, TheLengthCountsUtf16Units) {
  CFStringRef mixed = text("a\xF0\x9F\x8E\xAC" "б");  // a, U+1F3AC (two units), б
  EXPECT_EQ(CFStringGetLength(mixed), 4);
  CFStringRef withNul = text(std::string("a\0b", 3));
  EXPECT_EQ(CFStringGetLength(withNul), 3);
  CFRelease(mixed);
  CFRelease(withNul);
}

TEST(Strings, ARangeConvertsWholeCharactersThatFit) {
  CFStringRef mixed = text("a\xF0\x9F\x8E\xAC" "б");
  // Without a buffer the conversion is only measured.
  CFIndex used = 0;
  EXPECT_EQ(CFStringGetBytes(mixed, CFRangeMake(0, 4), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used), 4);
  EXPECT_EQ(used, 7);

  const Converted middle = convert(mixed, CFRangeMake(1, 3), 16);
  EXPECT_EQ(middle.units, 3);
  EXPECT_EQ(middle.bytes, "\xF0\x9F\x8E\xAC" "б");
  // A character that does not fit whole is not begun.
  const Converted tight = convert(mixed, CFRangeMake(0, 4), 4);
  EXPECT_EQ(tight.units, 1);
  EXPECT_EQ(tight.bytes, "a");
  CFRelease(mixed);
}

TEST(Strings, ALoneSurrogateStopsTheConversionUnlessALossByteStandsForIt) {
  CFStringRef lone = units({'a', 0xD800, 'b'});
  EXPECT_EQ(CFStringGetLength(lone), 3);
  const Converted stopped = convert(lone, CFRangeMake(0, 3), 16);
  EXPECT_EQ(stopped.units, 1);
  EXPECT_EQ(stopped.bytes, "a");
  const Converted after = convert(lone, CFRangeMake(2, 1), 16);
  EXPECT_EQ(after.bytes, "b");
  const Converted lossy = convert(lone, CFRangeMake(0, 3), 16, '?');
  EXPECT_EQ(lossy.units, 3);
  EXPECT_EQ(lossy.bytes, "a?b");
  CFRelease(lone);

  // A range that ends inside a pair leaves half of it alone.
  CFStringRef pair = units({0xD83C, 0xDFAC});
  EXPECT_EQ(convert(pair, CFRangeMake(0, 1), 16).units, 0);
  EXPECT_EQ(convert(pair, CFRangeMake(0, 2), 16).bytes, "\xF0\x9F\x8E\xAC");
  CFRelease(pair);
}

TEST(Strings, BytesThatAreNotUtf8GiveNoString) {
  const std::size_t before = standins::liveObjects();
  for (const char* bad : {"\xFF", "a\x80", "\xC0\x80", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_EQ(text(bad), nullptr) << bad;
  }
  EXPECT_EQ(standins::liveObjects(), before);
}

TEST(StringsDeathTest, ARangeBeyondTheStringStops) {
  CFStringRef two = text("ab");
  EXPECT_DEATH(convert(two, CFRangeMake(1, 2), 16), "^CFStringGetBytes: the range exceeds the string\n$");
  EXPECT_DEATH(CFStringGetLength(reinterpret_cast<CFStringRef>(kCFBooleanTrue)),
               "^CFStringGetLength: given type CFBoolean, not CFString\n$");
  CFRelease(two);
}

}  // namespace
