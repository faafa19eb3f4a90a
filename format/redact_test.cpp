// Placeholders: the shape of a text without its letters and digits, the
// words clapper matches kept, and one placeholder for each text as clapper
// tells texts apart.
#include "format/redact.h"

#include <gtest/gtest.h>

#include "clapper/premiere.h"
#include "clapper/text.h"

namespace {

using format::placeholder;

TEST(Redact, KeepsTheLengthInCodePoints) {
  const std::pair<const char*, const char*> cases[] = {
      {"Sequence 01", "xxxxxxxx 00"},
      {"My Project.prproj", "xx xxxxxxx.xxxxxx"},
      {"Клип №3 — дубль", "xxxx №0 — xxxxx"},
      {"同期 クリップ2", "同期 xxxx0"},
      {"Cafe\xCC\x81", "xxxxx"},  // a combining accent is part of its letter
      {"", ""},
      // Not UTF-8: each bad byte once, and on to the next (never back).
      {"a\xff" "b\xe2\x82", "x?x??"},
      {"\xc3", "?"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(placeholder(text), want) << text;
}

TEST(Redact, KeepsTheWordsThatClapperMatches) {
  const std::pair<const char*, const char*> cases[] = {
      {"Synchronize Clips", "Synchronixx xxxxx"},
      {"SYNCHRONIZE...", "SYNCHRONIxx..."},
      {"Audio 2", "Audio 0"},
      {"Clip", "Clip"},
      {"Clip ", "Clip "},
      {"Clip Alpha", "xxxx xxxxx"},
      {"Fene\xcc\x82tre", "Fene\xcc\x82tre"},  // the table's title in another form
      {"Timelines", "Timelines"},
      {"Timeline: Demo", "Timeline: xxxx"},
      {"OK", "OK"},
      {"Ok Go", "xx xx"},
      {"Clip \"Demo\" could not be synchronized: Error 12", "xxxx \"xxxx\" could not xx xxxxxxxxxxxx: Error 00"},
      {"このクリップは同期できません", "xxxxxxxxxできません"},
      {"Demo fail\xff", "xxxx fail?"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(placeholder(text), want) << text;
}

// What clapper compares stays as it compared: the tables, the patterns and
// equality under NFC.
TEST(Redact, ClapperComparesThePlaceholdersAsTheTexts) {
  const std::vector<std::string> texts = {
      "Sequence 01", "Sequence 02", "Séquence 01", "Se\xcc\x81quence 01", "Synchronize...", "Synchronisé",
      "Clip", "Clips", "Window", "Timelines", "Timeline 1", "Audio", "Audiox", "OK", "Ok", "ОК", "xxxx", "abcd",
      "wxyz", "The clip could not be synchronized", "Error", "Warning", "—", "\xff", "?", "", "a\xff", "b\xff"};
  format::Redaction r;
  std::vector<std::string> redacted;
  for (const std::string& text : texts) redacted.push_back(format::redact(r, text));
  const clapper::Pattern sync = clapper::compile(clapper::syncPattern);
  const clapper::Pattern audio = clapper::compile(clapper::audioPattern);
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& a = texts[i];
    const std::string& p = redacted[i];
    EXPECT_EQ(clapper::search(sync, p), clapper::search(sync, a)) << a;
    EXPECT_EQ(clapper::search(audio, p), clapper::search(audio, a)) << a;
    EXPECT_EQ(clapper::search(clapper::errorPattern(), p), clapper::search(clapper::errorPattern(), a)) << a;
    EXPECT_EQ(clapper::startsWith(p, clapper::timelinePrefix), clapper::startsWith(a, clapper::timelinePrefix)) << a;
    for (const clapper::Titles* table : {&clapper::clipMenuNames(), &clapper::windowMenuNames(),
                                         &clapper::timelinesTitles(), &clapper::confirmLabels()})
      EXPECT_EQ(clapper::sameAsAny(p, *table), clapper::sameAsAny(a, *table)) << a;
    EXPECT_EQ(format::redact(r, a), p) << "the same text, the same placeholder";
    for (size_t j = 0; j < texts.size(); ++j)
      EXPECT_EQ(clapper::sameText(p, redacted[j]), clapper::sameText(a, texts[j])) << a << " / " << texts[j];
  }
  EXPECT_EQ(redacted[2], redacted[3]) << "composed and decomposed are one text";
}

TEST(Redact, AllButTheSystemsOwnNames) {
  for (const char* kept : {"AXRole", "AXSubrole", "AXRoleDescription", "AXMenuItemCmdChar"})
    EXPECT_FALSE(format::redacted(kept)) << kept;
  for (const char* replaced : {"AXTitle", "AXValue", "AXDescription", "AXHelp", "AXDocument", "AXURL", "AXIdentifier"})
    EXPECT_TRUE(format::redacted(replaced)) << replaced;
  EXPECT_FALSE(format::redacted("AXTitle", true)) << "the application's name";
  EXPECT_TRUE(format::redacted("AXValue", true));
}

}  // namespace
