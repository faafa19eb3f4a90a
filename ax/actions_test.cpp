#include "ax/actions.h"

#include <gtest/gtest.h>

#include <limits>

#include "ax/test_desktop.h"

namespace ax {
namespace {

using platform::sim::actions;
using testing::child;
using testing::desktop;
using Lines = std::vector<std::string>;

TEST(Press, ReportsWhetherTheActionWasAccepted) {
  Element app = desktop(R"({"AXRole": "AXApplication", "AXChildren": [
      {"id": "ok", "AXRole": "AXButton"},
      {"AXRole": "AXStaticText", "AXTitle": "Label", "actions": []}]})");
  EXPECT_TRUE(press(child(app, 0)));
  EXPECT_FALSE(press(child(app, 1)));
  EXPECT_EQ(actions(), (Lines{"press ok", "press \"Label\" failed"}));
}

TEST(Key, PostsDownAndUpThirtyMillisecondsApart) {
  desktop(R"({"AXRole": "AXApplication"})");
  key(7, 53);
  EXPECT_EQ(platform::now(), 60'000);
  key(7, 20, true);
  EXPECT_EQ(platform::now(), 120'000);
  EXPECT_EQ(actions(), (Lines{"key 7 53 down", "key 7 53 up", "key 7 20 down shift", "key 7 20 up shift"}));
  EXPECT_EQ(platform::sim::counts().keys, 4);
}

TEST(Wait, AZeroLimitTriesOnceWithoutSleeping) {
  desktop(R"({"AXRole": "AXApplication"})");
  int tries = 0;
  EXPECT_FALSE(wait(0, [&] { return ++tries, false; }));
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(platform::now(), 0);
}

TEST(Wait, ATrueConditionReturnsAtOnce) {
  desktop(R"({"AXRole": "AXApplication"})");
  int tries = 0;
  EXPECT_TRUE(wait(3'000'000, [&] { return ++tries, true; }));
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(platform::now(), 0);
}

TEST(Wait, ThreeSecondsOfFalseTakeThirtyOneTries) {
  desktop(R"({"AXRole": "AXApplication"})");
  int tries = 0;
  EXPECT_FALSE(wait(3'000'000, [&] { return ++tries, false; }));
  EXPECT_EQ(tries, 31);
  EXPECT_EQ(platform::now(), 3'000'000);
}

TEST(Wait, TheLastTryAfterTheDeadlineCounts) {
  desktop(R"({"AXRole": "AXApplication"})");
  int tries = 0;
  EXPECT_TRUE(wait(250'000, [&] { return ++tries, platform::now() >= 250'000; }));
  EXPECT_EQ(tries, 4);  // 0, 0.1, 0.2, then once more at 0.3
}

TEST(Wait, TimeSpentInTheConditionCountsAgainstTheDeadline) {
  desktop(R"({"AXRole": "AXApplication"})");
  int tries = 0;
  EXPECT_FALSE(wait(1'000'000, [&] { return ++tries, platform::sleep(400'000), false; }));
  EXPECT_EQ(tries, 3);  // at 0 and 0.5, then the last try at 1.0
}

// The simulated clock stops at its end; a deadline past it stops there too.
TEST(Wait, ADeadlineBeyondTheClocksEndIsItsEnd) {
  desktop(R"({"AXRole": "AXApplication"})");
  const std::int64_t end = std::numeric_limits<std::int64_t>::max();
  platform::sleep(end - 1'000'000);
  int tries = 0;
  EXPECT_FALSE(wait(5'000'000, [&] { return ++tries, false; }));
  EXPECT_EQ(tries, 11);  // ten a second before the end, the last one at it
  EXPECT_EQ(platform::now(), end);
  EXPECT_FALSE(wait(5'000'000, [&] { return ++tries, false; }));
  EXPECT_EQ(tries, 12);
}

}  // namespace
}  // namespace ax
