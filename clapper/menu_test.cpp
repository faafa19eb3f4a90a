#include "clapper/menu.h"

#include <gtest/gtest.h>

#include "ax/actions.h"
#include "clapper/test_state.h"

namespace clapper {
namespace {

using testing::menu;
using testing::menuBar;
using testing::premiere;
using Lines = std::vector<std::string>;

TEST(MenuItems, ListsTwoLevelsInMenuBarOrder) {
  premiere(menuBar(
      menu("File", R"({"AXTitle": "A"}, {"AXTitle": "B", "AXChildren": [{"AXRole": "AXMenu",
      "AXChildren": [{"AXTitle": "B1"}, {"AXTitle": "B2", "AXChildren": [{"AXRole": "AXMenu",
      "AXChildren": [{"AXTitle": "deep"}]}]}]}]})") +
      ", " + menu("Clip", R"({"AXTitle": "C"})") +
      R"(, {"AXRole": "AXMenuBarItem", "AXChildren": [{"AXRole": "AXMenu", "AXChildren": [{"AXTitle": "D"}]}]})"));
  Lines seen;
  for (const MenuEntry& entry : menuItems()) seen.push_back(entry.menu + "/" + ax::title(entry.item));
  EXPECT_EQ(seen, (Lines{"File/A", "File/B", "File/B1", "File/B2", "Clip/C", "/D"}));
}

TEST(MenuItems, NoReadableMenuBarGivesNothing) {
  premiere(R"({"AXRole": "AXApplication", "AXMenuBar": {"error": -25204}})");
  EXPECT_TRUE(menuItems().empty());
  EXPECT_FALSE(findSync());
  EXPECT_TRUE(state.steps.empty());
  premiere(R"({"AXRole": "AXApplication", "AXMenuBar": "not an element"})");
  EXPECT_TRUE(menuItems().empty());
}

TEST(Matches, RecognizesSynchronizeAtTheStartInAnyCase) {
  premiere(R"({"AXRole": "AXApplication"})");
  struct Case {
    const char* title;
    bool match;
  };
  for (const Case& c :
       {Case{"synchronize clips", true}, Case{"SYNCHRONIZE", true}, Case{" Synchronize", false},
        Case{"Sync Settings", false}, Case{"Synchronisieren...", true}, Case{"СИНХРОНИЗИРОВАТЬ", true},
        Case{"同期...", true}, Case{"Audio Synchronize", false}, Case{"Sincronizar", true}, Case{"", false}}) {
    EXPECT_EQ(matches(c.title), c.match) << c.title;
  }
}

TEST(FindSync, PrefersTheClipMenuAndLogsEveryCandidate) {
  premiere(menuBar(menu("Sequence", R"({"AXTitle": "Synchronize Sequence"})") + ", " +
                   menu("Clip", R"({"id": "sync", "AXTitle": "Synchronize...", "AXEnabled": false})")));
  Element item = findSync();
  EXPECT_EQ(ax::title(item), "Synchronize...");
  EXPECT_EQ(state.steps, (Lines{"menu Sequence → Synchronize Sequence", "menu Clip → Synchronize... (disabled)"}));
  EXPECT_EQ(state.times.size(), state.steps.size());
}

TEST(FindSync, WithoutAClipMenuTakesTheFirstCandidate) {
  premiere(menuBar(menu("clip", R"({"AXTitle": "Synchronize A"})") + ", " +
                   menu("Sequence", R"({"AXTitle": "Synchronize B"})")));
  EXPECT_EQ(ax::title(findSync()), "Synchronize A");
}

TEST(FindSync, ClipWithATrailingBlankIsAClipMenu) {
  premiere(menuBar(menu("Sequence", R"({"AXTitle": "Synchronize A"})") + ", " +
                   menu("Clip ", R"({"AXTitle": "Synchronize B", "AXEnabled": {"error": -25204}})")));
  EXPECT_EQ(ax::title(findSync()), "Synchronize B");
  EXPECT_EQ(state.steps.back(), "menu Clip  → Synchronize B");  // unreadable state: no suffix
}

TEST(FindSync, SkipsAnItemThatOpensASubmenu) {
  premiere(menuBar(menu("Clip", R"({"AXTitle": "Synchronize", "AXChildren": [{"AXRole": "AXMenu"}]})")));
  EXPECT_FALSE(findSync());
  EXPECT_TRUE(state.steps.empty());
}

TEST(FindSync, LogsAnUnchangedLineOnceAndAChangeAgain) {
  premiere(menuBar(menu("Clip", R"({"id": "sync", "AXTitle": "Synchronize", "AXEnabled": false},
                                   {"id": "select", "AXTitle": "Select"})")),
           R"([{"on": {"press": "select"}, "do": [{"set": "sync", "attr": "AXEnabled", "value": true}]}])");
  findSync();
  findSync();
  for (const MenuEntry& entry : menuItems()) {
    if (ax::title(entry.item) == "Select") ax::press(entry.item);
  }
  findSync();
  EXPECT_EQ(state.steps, (Lines{"menu Clip → Synchronize (disabled)", "menu Clip → Synchronize"}));
}

TEST(FindSync, ComparesTheLastLineUnderCanonicalEquivalence) {
  premiere(menuBar(menu("Clip", R"({"AXTitle": "Synchronisé"})")));
  state.steps = {"menu Clip → Synchronise\u0301"};  // the same text, decomposed
  findSync();
  EXPECT_EQ(state.steps.size(), 1u);
}

}  // namespace
}  // namespace clapper
