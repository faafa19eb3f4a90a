#include "ax/tree.h"

#include <gtest/gtest.h>

#include "ax/test_desktop.h"

namespace ax {
namespace {

using testing::child;
using testing::desktop;
using Lines = std::vector<std::string>;

// n nested groups, the outermost as the app's only child.
std::string chain(int n) {
  std::string node = R"({"AXRole": "AXGroup"})";
  for (int i = 1; i < n; ++i) node = R"({"AXRole": "AXGroup", "AXChildren": [)" + node + "]}";
  return R"({"AXRole": "AXApplication", "AXChildren": [)" + node + "]}";
}

TEST(All, BoundsTheWalkByDepth) {
  Element root = child(desktop(chain(15)), 0);
  EXPECT_EQ(all(root).size(), 11u);
  EXPECT_EQ(all(root, 0, 0).size(), 1u);
  EXPECT_EQ(all(root, 0, -1).size(), 0u);
  EXPECT_EQ(all(root, 0, 6).size(), 7u);
}

TEST(All, ListsParentsBeforeChildrenAndRepeatsWhatIsReachedTwice) {
  Element app = desktop(R"({"AXRole": "AXApplication", "AXChildren": [
      {"id": "a", "AXRole": "AXGroup", "AXTitle": "a", "AXChildren": [
        {"AXRole": "AXButton", "AXTitle": "a1"}, {"id": "b", "AXRole": "AXGroup", "AXTitle": "b"}]},
      {"ref": "b"}]})");
  Lines titles;
  for (const Element& e : all(app)) titles.push_back(title(e));
  EXPECT_EQ(titles, (Lines{"", "a", "a1", "b", "b"}));
}

TEST(All, EndsOnATreeThatRefersBackToItself) {
  Element app = desktop(R"({"AXRole": "AXApplication", "AXChildren": [
      {"id": "loop", "AXRole": "AXGroup", "AXChildren": [{"ref": "loop"}]}]})");
  EXPECT_EQ(all(child(app, 0)).size(), 11u);
  Lines dump;
  describe(child(app, 0), dump);
  EXPECT_EQ(dump.size(), 10u);
}

TEST(All, StopsAtItsLimitOnATreeThatListsItselfManyTimes) {
  // Eight references to itself: 8^10 entries at level 10 without the limit.
  Element app = desktop(R"({"AXRole": "AXApplication", "AXChildren": [{"id": "fan", "AXRole": "AXGroup",
      "AXChildren": [{"ref": "fan"}, {"ref": "fan"}, {"ref": "fan"}, {"ref": "fan"},
                     {"ref": "fan"}, {"ref": "fan"}, {"ref": "fan"}, {"ref": "fan"}]}]})");
  EXPECT_EQ(all(child(app, 0)).size(), allLimit);
  Lines dump;
  describe(child(app, 0), dump);
  EXPECT_EQ(dump.size(), 251u);
}

TEST(Describe, WritesEachPieceInOrder) {
  Element app = desktop(R"({"AXRole": "AXApplication", "AXChildren": [
      {"AXRole": "AXWindow", "AXSubrole": "AXDialog", "AXTitle": "Synchronize", "AXChildren": [
        {"AXRole": "AXGroup", "AXChildren": [
          {"AXRole": "AXButton", "AXTitle": "OK", "AXEnabled": false},
          {"AXRole": "AXCheckBox", "AXTitle": "Audio", "AXValue": 1, "AXEnabled": true},
          {"AXRole": "AXTextField", "AXDescription": "say \"hi\"", "AXHelp": "h", "AXValue": ""},
          {"AXRole": "AXSlider", "AXValue": 0.25},
          {"AXRole": "AXImage", "AXValue": {"opaque": "x=1 y=2"}},
          {"AXRole": "AXButton", "AXValue": true}]}]}]})");
  Lines dump{"earlier"};
  describe(child(app, 0), dump);
  EXPECT_EQ(dump, (Lines{"earlier", "AXWindow/AXDialog AXTitle=\"Synchronize\"", "  AXGroup",
                         "    AXButton AXTitle=\"OK\" (disabled)", "    AXCheckBox AXTitle=\"Audio\" value=1",
                         "    AXTextField AXDescription=\"say \"hi\"\" AXHelp=\"h\" value=", "    AXSlider value=0.25",
                         "    AXImage value=x=1 y=2", "    AXButton value=1"}));
}

// What a replay must answer, in the order it is asked: each element's
// attributes, then its children, as the scenarios' counts and timings assume.
TEST(Describe, ReadsEachElementInOrderThenItsChildren) {
  Element group = child(desktop(chain(2)), 0);
  Lines dump;
  platform::sim::keepReads(true);
  describe(group, dump);
  platform::sim::keepReads(false);
  const Lines element = {"AXRole", "AXSubrole", "AXTitle", "AXDescription", "AXHelp", "AXValue", "AXEnabled", "AXChildren"};
  Lines both = element;
  both.insert(both.end(), element.begin(), element.end());
  EXPECT_EQ(platform::sim::reads(), both);
}

TEST(Describe, StopsAtLevelNine) {
  Element root = child(desktop(chain(12)), 0);
  Lines dump;
  describe(root, dump);
  ASSERT_EQ(dump.size(), 10u);
  EXPECT_EQ(dump.back(), std::string(18, ' ') + "AXGroup");
}

TEST(Describe, StopsOnceTheDumpHoldsMoreThan250Lines) {
  Element root = child(desktop(chain(3)), 0);
  Lines dump(250, "x");
  describe(root, dump);
  EXPECT_EQ(dump.size(), 251u);
  describe(root, dump);
  EXPECT_EQ(dump.size(), 251u);
}

TEST(Describe, AnUnreadableElementGivesItsIndentationAlone) {
  Element app = desktop(R"({"AXRole": "AXApplication", "AXWindows": [
      {"id": "w", "AXRole": "AXWindow", "AXChildren": [{"id": "x", "AXRole": "AXButton", "AXTitle": "Close"}]}]})",
                        R"([{"on": {"press": "x"}, "do": [{"close": "w"}]}])");
  Element window = windows(app).at(0);
  platform::performAction(child(window, 0), "AXPress");
  Lines dump;
  describe(window, dump, 0);
  describe(window, dump, 2);
  EXPECT_EQ(dump, (Lines{"", "    "}));
}

}  // namespace
}  // namespace ax
