// Text across the boundary, on the real Core Foundation.
#include "platform/mac/cf.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

Owned<CFStringRef> utf16(std::vector<UniChar> units) {
  return Owned<CFStringRef>(
      CFStringCreateWithCharacters(kCFAllocatorDefault, units.data(), static_cast<CFIndex>(units.size())));
}

// The conversion assumes that CFStringGetBytes stops at a unit that UTF-8
// cannot carry and reports how far it got.
TEST(Text, ALoneSurrogateBecomesTheReplacementCharacterAndTheRestIsKept) {
  EXPECT_EQ(utf8(utf16({'a', 0xD800, 'b'}).get()),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8(utf16({0xDC00}).get()), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8(utf16({'x', 0xD83D}).get()), "x\xEF\xBF\xBD");
  EXPECT_EQ(utf8(utf16({0xDC00, 0xD800, 'z'}).get()),
            "\xEF\xBF\xBD\xEF\xBF\xBD"
            "z");
}

TEST(Text, APairOfSurrogatesIsOneCharacter) { EXPECT_EQ(utf8(utf16({0xD83C, 0xDFAC}).get()), "\xF0\x9F\x8E\xAC"); }

TEST(Text, Utf8GoesThereAndBackAndInvalidBytesGiveNoString) {
  const std::string text = "Синхронизация — 同期";
  Owned<CFStringRef> string = cfString(text);
  ASSERT_TRUE(string);
  EXPECT_EQ(utf8(string.get()), text);
  EXPECT_FALSE(cfString("bad \xFF byte"));
  EXPECT_EQ(utf8(nullptr), "");
}

}  // namespace
}  // namespace platform
