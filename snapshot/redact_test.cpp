/*
 * Checks the placeholders alone, then captures a small simulated Premiere with --redact and looks
 * for what must be gone from the output and what must remain.
 */
#include "snapshot/redact.h"

#include <gtest/gtest.h>

#include "snapshot/test_capture.h"

namespace {

using snapshot::placeholder;

TEST(Redact, KeepsTheLengthInCodePoints) {
  // The accented Cafe is six bytes but five code points, so it wants five x; counting bytes or
  // visible letters would fail.
  const std::pair<const char*, const char*> cases[] = {
      {"Sequence 01", "xxxxxxxx 00"},
      {"My Project.prproj", "xx xxxxxxx.xxxxxx"},
      {"Клип №3 — дубль", "xxxx №0 — xxxxx"},
      {"同期 クリップ2", "xx xxxx0"},
      {"Cafe\xCC\x81", "xxxxx"},  // a combining accent is part of its letter
      {"", ""},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(placeholder(text), want) << text;
}

TEST(Redact, OnlyTheNamedKindsOfText) {
  const auto c = snapshot::testing::capture(
      snapshot::testing::premiere(R"({"AXRole": "AXApplication", "AXTitle": "Adobe Premiere Pro 2025",
        "AXWindows": [{"AXRole": "AXWindow", "AXSubrole": "AXDialog", "AXTitle": "Secret Project",
          "AXDocument": "file:///Users/me/Secret%20Project.prproj",
          "AXChildren": [
            {"AXRole": "AXStaticText", "AXValue": "Clip Alpha", "AXDescription": "Clip Beta", "AXRoleDescription": "text"},
            {"AXRole": "AXTextField", "AXValue": "Bin Gamma", "AXSubrole": "AXSearchField", "AXHelp": ["Delta 12"]},
            {"AXRole": "AXButton", "AXTitle": "Synchronize"}]}],
        "AXMenuBar": {"AXRole": "AXMenuBar", "AXChildren": [{"AXRole": "AXMenuBarItem", "AXTitle": "Clip"}]}})"),
      {"--redact"});
  ASSERT_EQ(c.status, 0) << c.err;
  ASSERT_NO_THROW(snapshot::testing::loaded(c));
  // Single words, so that a partly replaced string fails too. "Clip" is left out because the menu
  // bar item keeps it.
  for (const char* hidden : {"Secret", "Project", "Alpha", "Beta", "Gamma", "Delta", "Users"})
    EXPECT_EQ(c.out.find(hidden), std::string::npos) << hidden;
  // The quotes pin whole values: "xxxxxx xxxxxxx" is the window title, and "xxxxx 00" is "Delta
  // 12" from the AXHelp list, which shows that list items are replaced one by one.
  for (const char* kept : {"\"xxxxxx xxxxxxx\"", "\"xxxx xxxxx\"", "\"xxxxx 00\"", "Adobe Premiere Pro 2025",
                           "Synchronize", "\"Clip\"", "AXSearchField", "\"text\""})
    EXPECT_NE(c.out.find(kept), std::string::npos) << kept;
  EXPECT_NE(c.out.find("redacted"), std::string::npos) << "about says so";
}

}  // namespace
