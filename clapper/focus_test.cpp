#include "clapper/focus.h"

#include <gtest/gtest.h>

#include "clapper/test_state.h"

namespace clapper {
namespace {

using platform::sim::actions;
using testing::menu;
using testing::menuBar;
using testing::premiere;
using Lines = std::vector<std::string>;

// The sequence name, as the run takes it from its first argument (a string:
// GCC 12 at -O3 takes a short literal assigned in place for an overlapping copy).
void sequence(std::string name) { state.sequence = std::move(name); }

std::string timelines(const std::string& title, const std::string& lines) {
  return R"({"AXTitle": ")" + title + R"(", "AXChildren": [{"AXRole": "AXMenu", "AXChildren": [)" + lines + "]}]}";
}

const std::string ab = R"({"id": "a", "AXTitle": "A"}, {"id": "b", "AXTitle": "B"})";

TEST(FocusTimeline, PressesTheOneTimelineOfTheSequence) {
  premiere(menuBar(menu("Window", timelines("Timelines", ab))));
  sequence("B");
  focusTimeline();
  EXPECT_EQ(state.steps, (Lines{"focus Timelines → B"}));
  EXPECT_EQ(actions(), (Lines{"press b"}));
  EXPECT_FALSE(state.focusKeySent);
  EXPECT_EQ(platform::now(), 300'000);
}

TEST(FocusTimeline, SendsShiftThreeOnceWhenNothingMatches) {
  premiere(menuBar(menu("Window", timelines("Timelines", ab))));
  sequence("");
  focusTimeline();
  focusTimeline();
  EXPECT_EQ(state.steps, (Lines{"focus shift+3", "focus: shift+3 already sent"}));
  EXPECT_EQ(actions(), (Lines{"key 7 20 down shift", "key 7 20 up shift"}));
  EXPECT_EQ(platform::now(), 360'000);
}

TEST(FocusTimeline, CountsTwoTimelinesOfTheSameNameAndGoesOn) {
  premiere(menuBar(menu("Window", timelines("Timelines", R"({"AXTitle": "S"}, {"AXTitle": "S"})")) + ", " +
                   menu("Help", timelines("Timeline", R"({"id": "s3", "AXTitle": "S"})"))));
  sequence("S");
  focusTimeline();
  EXPECT_EQ(state.steps, (Lines{"focus: 2 open lines are named \"S\"", "focus Timeline → S"}));
  EXPECT_EQ(actions(), (Lines{"press s3"}));
}

TEST(FocusTimeline, MatchesTitlesExactlyAndPrefixesOnlyInWindowMenus) {
  premiere(
      menuBar(menu("View", timelines("Timelines (all)", R"({"AXTitle": "S"})")) + ", " +
              menu("Fenster", timelines("Timelines", R"({"AXTitle": "s"})") + ", " + R"({"AXTitle": "Timelines"})") +
              ", " + menu("Fenêtre", timelines("Timeline panels", R"({"id": "hit", "AXTitle": "S"})"))));
  sequence("S");
  focusTimeline();
  EXPECT_EQ(state.steps, (Lines{"focus Timeline panels → S"}));
  EXPECT_EQ(actions(), (Lines{"press hit"}));
}

TEST(FocusTimeline, AFocusKeyAlreadySentStaysSentAfterAPress) {
  premiere(menuBar(menu("Window", timelines("Timelines", ab))));
  sequence("A");
  state.focusKeySent = true;
  focusTimeline();
  EXPECT_TRUE(state.focusKeySent);
  EXPECT_EQ(actions(), (Lines{"press a"}));
}

TEST(FocusTimeline, ComparesTheSequenceUnderCanonicalEquivalence) {
  premiere(menuBar(menu("Window", timelines("Timelines", R"({"id": "e", "AXTitle": "Séquence"})"))));
  sequence("Se\u0301quence");
  focusTimeline();
  EXPECT_EQ(actions(), (Lines{"press e"}));
}

}  // namespace
}  // namespace clapper
