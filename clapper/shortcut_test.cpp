#include "clapper/shortcut.h"

#include <gtest/gtest.h>

#include "clapper/test_state.h"

namespace clapper {
namespace {

using testing::menu;
using testing::menuBar;
using testing::premiere;

std::string item(const std::string& title, const std::string& character, const std::string& modifiers) {
  return R"({"AXTitle": ")" + title + R"(", "AXMenuItemCmdChar": )" + character + R"(, "AXMenuItemCmdModifiers": )" +
         modifiers + "}";
}

TEST(Shortcut, FindsCommandAAndShiftCommandA) {
  premiere(menuBar(menu("Edit", item("Undo", R"("Z")", "0") + ", " + item("Option A", R"("A")", "2") + ", " +
                                    item("Shift Option A", R"("A")", "3") + ", " + item("Control A", R"("A")", "4") +
                                    ", " + item("No modifiers", R"("A")", R"({"error": -25205})") + ", " +
                                    item("Two letters", R"("AA")", "0") + ", " + item("Not text", "65", "0") + ", " +
                                    item("Float", R"("A")", "1.0") + ", " + item("Deselect All", R"("A")", "1") + ", " +
                                    item("Select All", R"("a")", "0"))));
  EXPECT_EQ(ax::title(shortcut(false)), "Select All");
  EXPECT_EQ(ax::title(shortcut(true)), "Deselect All");
}

TEST(Shortcut, TheFirstInMenuOrderWinsAlsoInASubmenu) {
  premiere(menuBar(menu("Edit", R"({"AXTitle": "More", "AXChildren": [{"AXRole": "AXMenu", "AXChildren": [)" +
                                    item("Nested Select All", R"("A")", "0") + "]}]}") +
                   ", " + menu("Clip", item("Select All", R"("A")", "0"))));
  EXPECT_EQ(ax::title(shortcut(false)), "Nested Select All");
  EXPECT_FALSE(shortcut(true));
}

TEST(Shortcut, UpperCaseIsUnicode) {
  EXPECT_EQ(upper("a"), "A");
  EXPECT_EQ(upper("ä"), "Ä");
  EXPECT_EQ(upper("я"), "Я");
  EXPECT_EQ(upper("\xff"), "\xff");
}

}  // namespace
}  // namespace clapper
