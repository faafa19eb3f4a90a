// The Accessibility, keyboard and clock calls as the simulated desktop plays
// them: what each hands over, and who owns it.
#include <ApplicationServices/ApplicationServices.h>
#include <gtest/gtest.h>
#include <mach/mach_time.h>

#include <cstring>
#include <string>

#include "platform/apple-standins/runtime.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

namespace sim = platform::sim;

CFStringRef text(const char* utf8) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(utf8),
                                 static_cast<CFIndex>(std::strlen(utf8)), kCFStringEncodingUTF8, false);
}

std::string utf8(CFTypeRef string) {
  char buffer[256];
  CFIndex used = 0;
  const auto s = static_cast<CFStringRef>(string);
  CFStringGetBytes(s, CFRangeMake(0, CFStringGetLength(s)), kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8*>(buffer), sizeof buffer, &used);
  return std::string(buffer, static_cast<std::size_t>(used));
}

const char* const desktop = R"({"apps": [{"pid": 7, "ui": {
  "AXRole": "AXApplication", "AXTitle": "Prémière", "AXValue": 3, "AXSize": 1.5, "AXEnabled": true,
  "AXFrame": {"opaque": "{{0, 0}, {10, 20}}"}, "AXHelp": {"none": true}, "AXDescription": {"error": -25204},
  "AXPlaceholderValue": {"error": 0}, "AXContents": [{"none": true}, "x", [{"error": 0}]],
  "AXChildren": [{"id": "a", "AXRole": "AXButton"}, {"id": "b", "AXRole": "AXButton"}]}}]})";

struct Read {
  AXError error;
  CFTypeRef value;
};

Read read(AXUIElementRef element, const char* attribute) {
  CFStringRef name = text(attribute);
  CFTypeRef value = kCFBooleanFalse;  // stays when nothing is stored
  const AXError error = AXUIElementCopyAttributeValue(element, name, &value);
  CFRelease(name);
  return {error, value};
}

CFTypeRef child(AXUIElementRef app, CFIndex index) {
  const Read kids = read(app, "AXChildren");
  const CFTypeRef item = CFRetain(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(kids.value), index));
  CFRelease(kids.value);
  return item;
}

TEST(Accessibility, ValuesAreHandedOverAsTheirCoreFoundationTypesOwnedByTheCaller) {
  sim::load(desktop);
  const std::size_t before = standins::liveObjects();
  AXUIElementRef app = AXUIElementCreateApplication(7);

  const Read title = read(app, "AXTitle");
  ASSERT_EQ(title.error, kAXErrorSuccess);
  EXPECT_EQ(CFGetTypeID(title.value), CFStringGetTypeID());
  EXPECT_EQ(utf8(title.value), "Prémière");

  const Read integer = read(app, "AXValue");
  std::int64_t three = 0;
  ASSERT_EQ(CFGetTypeID(integer.value), CFNumberGetTypeID());
  EXPECT_FALSE(CFNumberIsFloatType(static_cast<CFNumberRef>(integer.value)));
  EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(integer.value), kCFNumberSInt64Type, &three));
  EXPECT_EQ(three, 3);

  const Read floating = read(app, "AXSize");
  ASSERT_EQ(CFGetTypeID(floating.value), CFNumberGetTypeID());
  EXPECT_TRUE(CFNumberIsFloatType(static_cast<CFNumberRef>(floating.value)));

  const Read enabled = read(app, "AXEnabled");
  EXPECT_EQ(enabled.value, kCFBooleanTrue);

  const Read frame = read(app, "AXFrame");
  EXPECT_NE(CFGetTypeID(frame.value), CFStringGetTypeID());
  CFStringRef description = CFCopyDescription(frame.value);
  EXPECT_EQ(utf8(description), "{{0, 0}, {10, 20}}");

  const Read none = read(app, "AXHelp");
  EXPECT_EQ(none.error, kAXErrorSuccess);
  EXPECT_EQ(none.value, nullptr);
  const Read zero = read(app, "AXPlaceholderValue");
  EXPECT_EQ(zero.error, kAXErrorSuccess);
  EXPECT_EQ(zero.value, nullptr) << "code 0 is success without a value";
  // An array cannot hold NULL: an item without a value is kCFNull, in its place.
  const Read contents = read(app, "AXContents");
  const auto items = static_cast<CFArrayRef>(contents.value);
  ASSERT_EQ(CFArrayGetCount(items), 3);
  EXPECT_EQ(CFArrayGetValueAtIndex(items, 0), kCFNull);
  EXPECT_EQ(CFGetTypeID(CFArrayGetValueAtIndex(items, 0)), CFNullGetTypeID());
  EXPECT_EQ(utf8(CFArrayGetValueAtIndex(items, 1)), "x");
  EXPECT_EQ(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(CFArrayGetValueAtIndex(items, 2)), 0), kCFNull);
  const Read failing = read(app, "AXDescription");
  EXPECT_EQ(failing.error, kAXErrorCannotComplete);
  EXPECT_EQ(failing.value, kCFBooleanFalse) << "nothing stored";
  EXPECT_EQ(read(app, "AXParent").error, kAXErrorAttributeUnsupported);

  const Read kids = read(app, "AXChildren");
  ASSERT_EQ(CFGetTypeID(kids.value), CFArrayGetTypeID());
  ASSERT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(kids.value)), 2);
  EXPECT_EQ(CFGetTypeID(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(kids.value), 0)), AXUIElementGetTypeID());

  for (CFTypeRef owned : {title.value, integer.value, floating.value, enabled.value, frame.value,
                          static_cast<CFTypeRef>(description), kids.value, contents.value,
                          static_cast<CFTypeRef>(app)})
    CFRelease(owned);
  EXPECT_EQ(standins::liveObjects(), before);
}

TEST(Accessibility, ElementsAreEqualAndHashAlikeExactlyWhenTheyAreOneNode) {
  sim::load(desktop);
  AXUIElementRef app = AXUIElementCreateApplication(7);
  const CFTypeRef a = child(app, 0), again = child(app, 0), b = child(app, 1);
  EXPECT_NE(a, again) << "every read hands out a new reference";
  EXPECT_TRUE(CFEqual(a, again));
  EXPECT_EQ(CFHash(a), CFHash(again));
  EXPECT_FALSE(CFEqual(a, b));
  EXPECT_FALSE(CFEqual(a, app));

  // Of a pid that no application has: one element per pid, that answers nothing.
  AXUIElementRef none = AXUIElementCreateApplication(99), noneAgain = AXUIElementCreateApplication(99),
                 other = AXUIElementCreateApplication(98);
  EXPECT_TRUE(CFEqual(none, noneAgain));
  EXPECT_EQ(CFHash(none), CFHash(noneAgain));
  EXPECT_FALSE(CFEqual(none, other));
  EXPECT_EQ(read(none, "AXRole").error, kAXErrorCannotComplete);
  for (CFTypeRef owned : {a, again, b, static_cast<CFTypeRef>(app), static_cast<CFTypeRef>(none),
                          static_cast<CFTypeRef>(noneAgain), static_cast<CFTypeRef>(other)})
    CFRelease(owned);
}

TEST(AccessibilityDeathTest, AReleaseTooManyStopsAndNamesTheElementAndItsMaker) {
  sim::load(desktop);
  EXPECT_DEATH(
      {
        AXUIElementRef app = AXUIElementCreateApplication(7);
        const CFTypeRef a = child(app, 0);
        CFRelease(a);
        CFRelease(a);
      },
      "CFRelease: given the AXUIElement made by AXUIElementCopyAttributeValue after its last release");
}

// What a copy call hands over was made by that call, whatever it is built
// from inside: the error names the call that the released code made.
TEST(AccessibilityDeathTest, AReleaseTooManyOfAnyCopiedValueNamesTheCopyCall) {
  sim::load(desktop);
  struct Case {
    const char* attribute;  // nullptr: the attribute names
    const char* error;
  };
  const Case cases[] = {
      {"AXTitle", "CFRelease: given the CFString made by AXUIElementCopyAttributeValue after its last release"},
      {"AXValue", "CFRelease: given the CFNumber made by AXUIElementCopyAttributeValue after its last release"},
      {"AXChildren", "CFRelease: given the CFArray made by AXUIElementCopyAttributeValue after its last release"},
      {nullptr, "CFRelease: given the CFArray made by AXUIElementCopyAttributeNames after its last release"},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          AXUIElementRef app = AXUIElementCreateApplication(7);
          CFTypeRef value = nullptr;
          if (c.attribute != nullptr) {
            value = read(app, c.attribute).value;
          } else {
            CFArrayRef names = nullptr;
            AXUIElementCopyAttributeNames(app, &names);
            value = names;
          }
          CFRelease(value);
          CFRelease(value);
        },
        c.error)
        << (c.attribute ? c.attribute : "attribute names");
  }
}

TEST(Accessibility, TheTrustCheckPromptsOnlyWhenTheOptionSaysTrue) {
  sim::load(R"({"trusted": false})");
  const void* keys[] = {kAXTrustedCheckOptionPrompt};
  for (CFBooleanRef prompt : {kCFBooleanTrue, kCFBooleanFalse}) {
    const void* values[] = {prompt};
    CFDictionaryRef options = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                                 &kCFTypeDictionaryValueCallBacks);
    EXPECT_FALSE(AXIsProcessTrustedWithOptions(options));
    CFRelease(options);
  }
  EXPECT_FALSE(AXIsProcessTrustedWithOptions(nullptr));
  EXPECT_FALSE(AXIsProcessTrusted());
  EXPECT_EQ(sim::actions(), (std::vector<std::string>{"trust prompt", "trust", "trust", "trust"}));
}

TEST(Events, AKeyEventIsPostedWithTheFlagsSetOnItAndReleasedByItsCreator) {
  sim::load(desktop);
  const std::size_t before = standins::liveObjects();
  CGEventRef down = CGEventCreateKeyboardEvent(nullptr, 36, true);
  CGEventRef up = CGEventCreateKeyboardEvent(nullptr, 20, false);
  CGEventSetFlags(up, kCGEventFlagMaskShift);
  CGEventPostToPid(7, down);
  CGEventPostToPid(7, up);
  EXPECT_EQ(standins::liveObjects(), before + 2);
  CFRelease(down);
  CFRelease(up);
  EXPECT_EQ(standins::liveObjects(), before);
  EXPECT_EQ(sim::actions(), (std::vector<std::string>{"key 7 36 down", "key 7 20 up shift"}));
}

// platform/mac's clock.cpp on Mach time as played here: exact to the
// microsecond, and stopping at the clock's end.
TEST(Clock, TheBoundarysClockRunsOnTheVirtualClockToItsEnd) {
  sim::load("{}");
  mach_timebase_info_data_t timebase{};
  ASSERT_EQ(mach_timebase_info(&timebase), KERN_SUCCESS);
  EXPECT_NE(timebase.numer, timebase.denom) << "a conversion that ignores the timebase must show";
  EXPECT_EQ(platform::now(), 0);
  platform::sleep(1'234'567);
  EXPECT_EQ(platform::now(), 1'234'567);
  EXPECT_EQ(sim::statsLine(), "stats reads=0 actions=0 keys=0 elapsed=1.234567");
  platform::sleep(platform::clockEnd);
  EXPECT_EQ(platform::now(), platform::clockEnd);
  platform::sleep(1);
  EXPECT_EQ(platform::now(), platform::clockEnd);
}

}  // namespace
