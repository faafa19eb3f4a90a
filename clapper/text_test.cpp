#include "clapper/text.h"

#include <gtest/gtest.h>

namespace clapper {
namespace {

// "é" composed (U+00E9) and decomposed (e, U+0301).
const std::string composed = "Fen\xc3\xaatre S\xc3\xa9quence";
const std::string decomposed = "Fene\xcc\x82tre Se\xcc\x81quence";

TEST(SameText, CanonicalEquivalenceDecides) {
  EXPECT_TRUE(sameText(composed, decomposed));
  EXPECT_TRUE(sameText("Clip", "Clip"));
  EXPECT_FALSE(sameText("Clip", "Clip "));
  EXPECT_FALSE(sameText("Clip", "clip"));
  EXPECT_TRUE(sameText("\xff", "\xff")) << "bytes that are not UTF-8 compare as they are";
  EXPECT_FALSE(sameText("\xff", "\xfe"));
}

TEST(SameAsAny, NamesAndTextMeetInEitherForm) {
  const Titles fromComposed = titles({"Window", composed});
  const Titles fromDecomposed = titles({decomposed, "Window"});
  for (const Titles* list : {&fromComposed, &fromDecomposed}) {
    EXPECT_TRUE(sameAsAny(composed, *list));
    EXPECT_TRUE(sameAsAny(decomposed, *list));
    EXPECT_TRUE(sameAsAny("Window", *list));
    EXPECT_FALSE(sameAsAny("Windows", *list));
    EXPECT_FALSE(sameAsAny("", *list));
  }
  EXPECT_FALSE(sameAsAny("Window", titles({})));
}

TEST(StartsWith, ComparesTheNormalizedForms) {
  EXPECT_TRUE(startsWith("Timelines", "Timeline"));
  EXPECT_TRUE(startsWith(decomposed, "Fen\xc3\xaa"));
  // A combining mark after the prefix joins its last letter in NFC.
  EXPECT_FALSE(startsWith("Timeline\xcc\x81", "Timeline"));
  EXPECT_FALSE(startsWith("Time", "Timeline"));
}

TEST(Upper, CodePointByCodePointBadBytesKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"a", "A"}, {"ä", "Ä"}, {"é", "É"}, {"A", "A"}, {"", ""},
      // Not UTF-8: the byte stays and the next one is read, never the one before.
      {"a\xff" "b", "A\xff" "B"}, {"\xe2\x82", "\xe2\x82"}, {"\xc3" "a", "\xc3" "A"}};
  for (const auto& [text, want] : cases) EXPECT_EQ(upper(text), want) << text;
}

}  // namespace
}  // namespace clapper
