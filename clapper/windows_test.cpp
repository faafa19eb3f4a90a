#include "clapper/windows.h"

#include <gtest/gtest.h>

#include "clapper/test_state.h"

namespace clapper {
namespace {

using testing::premiere;

std::string app(const std::string& windows) { return R"({"AXRole": "AXApplication", "AXWindows": )" + windows + "}"; }

TEST(Dialog, TakesATitleMatchBeforeAnyNewWindow) {
  premiere(app(R"([{"id": "old", "AXTitle": "Synchronize"}])"), R"([{"on": {"at": 1}, "do": [
      {"open": {"id": "new", "AXRole": "AXWindow"}, "app": 7}]}])");
  state.before = ax::elementSet(ax::windows(state.app));
  platform::sleep(1'000'000);
  EXPECT_EQ(ax::title(dialog()), "Synchronize");
}

TEST(Dialog, ANewUntitledWindowBeforeAnOldMatchStillLosesToTheTitle) {
  premiere(app(R"([{"id": "old", "AXTitle": "SYNCHRONIZE clips"}])"));
  state.before = ax::elementSet(ax::windows(state.app));
  premiere(app(R"([{"id": "new", "AXRole": "AXWindow"}, {"id": "old", "AXTitle": "SYNCHRONIZE clips"}])"));
  EXPECT_EQ(ax::title(dialog()), "SYNCHRONIZE clips");
}

TEST(Dialog, FallsBackToTheFirstNewWindow) {
  premiere(app(R"([{"id": "main", "AXTitle": "Project"}])"), R"([{"on": {"at": 1}, "do": [
      {"open": {"id": "a", "AXTitle": " Synchronize"}, "app": 7},
      {"open": {"id": "b", "AXTitle": "Alert"}, "app": 7}]}])");
  state.before = ax::elementSet(ax::windows(state.app));
  EXPECT_FALSE(dialog());
  platform::sleep(1'000'000);
  EXPECT_EQ(ax::title(dialog()), " Synchronize");
  EXPECT_FALSE(isNew(ax::windows(state.app).at(0)));  // another handle of the same window
  EXPECT_TRUE(isNew(ax::windows(state.app).at(1)));
}

TEST(Dialog, NothingWhenTheWindowsCannotBeReadOrThereAreNone) {
  premiere(app(R"({"error": -25204})"));
  EXPECT_FALSE(dialog());
  premiere(app("[]"));
  EXPECT_FALSE(dialog());
}

TEST(IsNew, EveryWindowIsNewWithoutASnapshot) {
  premiere(app(R"([{"AXTitle": "Project"}])"));
  EXPECT_TRUE(isNew(ax::windows(state.app).at(0)));
  EXPECT_EQ(ax::title(dialog()), "Project");
}

}  // namespace
}  // namespace clapper
