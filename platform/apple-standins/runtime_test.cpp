// The object model: retain counts, tombstones, type ids, equality and hashes.
#include "platform/apple-standins/runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

CFStringRef text(const char* utf8) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(utf8),
                                 static_cast<CFIndex>(std::strlen(utf8)), kCFStringEncodingUTF8, false);
}

CFNumberRef integer(std::int64_t value) { return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value); }
CFNumberRef real(double value) { return CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value); }

TEST(Objects, CreateAndCopyGiveOneReferenceAndTheGetRuleNone) {
  const std::size_t before = standins::liveObjects();
  CFStringRef name = text("AXRole");
  CFStringRef description = CFCopyDescription(name);
  EXPECT_EQ(standins::liveObjects(), before + 2);
  CFRelease(description);

  // The array retains its items: the string outlives the caller's release,
  // and what CFArrayGetValueAtIndex gives is borrowed.
  const void* items[] = {name, kCFBooleanTrue};
  CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, items, 2, &kCFTypeArrayCallBacks);
  CFRelease(name);
  EXPECT_EQ(standins::liveObjects(), before + 2);
  EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 0))), 6);
  CFRelease(array);
  EXPECT_EQ(standins::liveObjects(), before);
}

TEST(Objects, ADictionaryRetainsKeysAndValuesAndWithoutCallbacksNothing) {
  const std::size_t before = standins::liveObjects();
  CFStringRef key = text("AXTrustedCheckOptionPrompt");
  CFNumberRef value = integer(7);
  const void* keys[] = {key};
  const void* values[] = {value};
  CFDictionaryRef dictionary = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                                  &kCFTypeDictionaryValueCallBacks);
  CFRelease(value);
  CFStringRef sameKey = text("AXTrustedCheckOptionPrompt");
  EXPECT_EQ(CFDictionaryGetValue(dictionary, sameKey), value);
  CFRelease(sameKey);
  CFRelease(dictionary);
  EXPECT_EQ(standins::liveObjects(), before + 1);  // the caller's key

  CFArrayRef unretaining = CFArrayCreate(kCFAllocatorDefault, keys, 1, nullptr);
  CFRelease(unretaining);
  CFRelease(key);
  EXPECT_EQ(standins::liveObjects(), before);
}

TEST(Objects, ConstantsAreNeitherCountedNorReleased) {
  const std::size_t before = standins::liveObjects();
  for (int i = 0; i < 3; ++i) CFRelease(CFRetain(kCFBooleanTrue));
  CFRelease(kCFBooleanFalse);
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
  EXPECT_EQ(standins::liveObjects(), before);
}

TEST(ObjectsDeathTest, AReleaseAfterTheLastNamesTheTypeAndWhereItWasMade) {
  EXPECT_DEATH(
      {
        CFStringRef name = text("AXTitle");
        CFRelease(name);
        CFRelease(name);
      },
      "^CFRelease: given the CFString made by CFStringCreateWithBytes after its last release\n$");
  EXPECT_DEATH(
      {
        const void* none = nullptr;
        CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, &none, 0, &kCFTypeArrayCallBacks);
        CFRelease(array);
        CFRetain(array);
      },
      "^CFRetain: given the CFArray made by CFArrayCreate after its last release\n$");
  // An array releases its items itself; one release too many of an item
  // shows when the array goes.
  EXPECT_DEATH(
      {
        CFNumberRef one = integer(1);
        const void* items[] = {one};
        CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, items, 1, &kCFTypeArrayCallBacks);
        CFRelease(one);
        CFRelease(one);
        CFRelease(array);
      },
      "^CFRelease: given the CFNumber made by CFNumberCreate after its last release\n$");
  EXPECT_DEATH(CFRelease(nullptr), "^CFRelease: called with NULL, which crashes on a Mac\n$");
}

// A kind of its own, as the Accessibility objects are: equal by the
// payload's number, finalized at the last release.
struct Token {
  int id;
  int* finalized;
};
const standins::Kind tokenKind{
    "Token",
    [](void* payload) {
      auto* token = static_cast<Token*>(payload);
      ++*token->finalized;
      delete token;
    },
    [](const void* a, const void* b) { return static_cast<const Token*>(a)->id == static_cast<const Token*>(b)->id; },
    [](const void* payload) -> CFHashCode { return static_cast<CFHashCode>(static_cast<const Token*>(payload)->id); },
    [](const void* payload) { return "token " + std::to_string(static_cast<const Token*>(payload)->id); }};

std::string utf8(CFStringRef string) {
  std::string bytes(static_cast<std::size_t>(CFStringGetLength(string)) * 3, '\0');
  CFIndex used = 0;
  CFStringGetBytes(string, CFRangeMake(0, CFStringGetLength(string)), kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()), &used);
  bytes.resize(static_cast<std::size_t>(used));
  return bytes;
}

TEST(Objects, ARegisteredKindIsATypeOfItsOwnAnsweredByItsFunctions) {
  static const CFTypeID tokenType = standins::registerKind(tokenKind);
  int finalized = 0;
  auto* payload = new Token{5, &finalized};
  CFTypeRef token = standins::createObject(tokenType, payload, "test");
  CFTypeRef twin = standins::createObject(tokenType, new Token{5, &finalized}, "test");
  CFTypeRef other = standins::createObject(tokenType, new Token{6, &finalized}, "test");
  EXPECT_EQ(CFGetTypeID(token), tokenType);
  EXPECT_EQ(standins::payloadOf(token), payload);
  CFStringRef name = text("x");
  EXPECT_EQ(standins::payloadOf(name), nullptr);
  EXPECT_TRUE(CFEqual(token, twin));
  EXPECT_EQ(CFHash(token), CFHash(twin));
  EXPECT_FALSE(CFEqual(token, other));
  CFStringRef description = CFCopyDescription(token);
  EXPECT_EQ(utf8(description), "token 5");

  const std::vector<CFTypeID> types{CFGetTypeID(name), CFGetTypeID(kCFBooleanTrue), CFGetTypeID(description),
                                    tokenType};
  EXPECT_EQ(types[0], CFStringGetTypeID());
  EXPECT_EQ(types[1], CFBooleanGetTypeID());
  EXPECT_NE(CFBooleanGetTypeID(), CFNumberGetTypeID());
  for (CFTypeRef object : {token, twin, other, static_cast<CFTypeRef>(name), static_cast<CFTypeRef>(description)})
    CFRelease(object);
  EXPECT_EQ(finalized, 3);
}

TEST(Objects, EveryTypeHasItsOwnId) {
  const std::vector<CFTypeID> ids{CFStringGetTypeID(), CFNumberGetTypeID(), CFBooleanGetTypeID(), CFArrayGetTypeID()};
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
  CFNumberRef one = integer(1);
  EXPECT_EQ(CFGetTypeID(one), CFNumberGetTypeID());
  EXPECT_NE(CFGetTypeID(kCFBooleanTrue), CFNumberGetTypeID());
  CFRelease(one);
}

// Pairs of objects that must be equal, with equal hashes, and pairs that
// must not be.
TEST(Objects, EqualObjectsHashAlike) {
  CFTypeRef a = text("Синхронизиране");
  CFTypeRef b = text("Синхронизиране");
  CFTypeRef c = text("Синхронизиране ");
  CFTypeRef one = integer(1);
  CFTypeRef oneReal = real(1.0);
  CFTypeRef half = real(0.5);
  const void* abItems[] = {a, one};
  const void* baItems[] = {b, oneReal};
  const void* acItems[] = {a, half};
  CFTypeRef ab = CFArrayCreate(kCFAllocatorDefault, abItems, 2, &kCFTypeArrayCallBacks);
  CFTypeRef ba = CFArrayCreate(kCFAllocatorDefault, baItems, 2, &kCFTypeArrayCallBacks);
  CFTypeRef ac = CFArrayCreate(kCFAllocatorDefault, acItems, 2, &kCFTypeArrayCallBacks);
  const void* keys[] = {a};
  const void* values[] = {one};
  const void* otherValues[] = {half};
  CFTypeRef dictionary = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  CFTypeRef sameDictionary = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                                &kCFTypeDictionaryValueCallBacks);
  CFTypeRef otherDictionary = CFDictionaryCreate(kCFAllocatorDefault, keys, otherValues, 1,
                                                 &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);

  const std::vector<std::pair<CFTypeRef, CFTypeRef>> equal{
      {a, b}, {one, oneReal}, {ab, ba}, {dictionary, sameDictionary}, {kCFBooleanTrue, kCFBooleanTrue}};
  for (const auto& [x, y] : equal) {
    EXPECT_TRUE(CFEqual(x, y));
    EXPECT_TRUE(CFEqual(y, x));
    EXPECT_EQ(CFHash(x), CFHash(y));
  }
  const std::vector<std::pair<CFTypeRef, CFTypeRef>> unequal{
      {a, c}, {one, half}, {ab, ac}, {dictionary, otherDictionary}, {kCFBooleanTrue, kCFBooleanFalse}, {a, one},
      {kCFBooleanTrue, one}};
  for (const auto& [x, y] : unequal) {
    EXPECT_FALSE(CFEqual(x, y));
    EXPECT_FALSE(CFEqual(y, x));
  }
  for (CFTypeRef object : {a, b, c, one, oneReal, half, ab, ba, ac, dictionary, sameDictionary, otherDictionary})
    CFRelease(object);
}

TEST(Objects, DescriptionsAreText) {
  CFStringRef name = text("Audio");
  CFNumberRef half = real(0.5);
  const void* items[] = {name, half, kCFBooleanFalse};
  CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, items, 3, &kCFTypeArrayCallBacks);
  CFStringRef description = CFCopyDescription(array);
  EXPECT_EQ(utf8(description), "(Audio, 0.5, false)");
  for (CFTypeRef object : {static_cast<CFTypeRef>(name), static_cast<CFTypeRef>(half), static_cast<CFTypeRef>(array),
                           static_cast<CFTypeRef>(description)})
    CFRelease(object);
}

}  // namespace
