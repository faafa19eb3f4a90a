#include "clapper/monitor.h"

#include <gtest/gtest.h>

#include "clapper/premiere.h"
#include "clapper/test_state.h"

namespace clapper {
namespace {

using platform::sim::actions;
using testing::premiere;
using Lines = std::vector<std::string>;

// An old window that would block if it were new: old windows never hold the run up.
const std::string oldBlockingMain =
    R"({"id": "main", "AXSubrole": "AXDialog", "AXChildren": [{"AXRole": "AXProgressIndicator"}]})";

// Premiere with the given old windows (a JSON array); the given new windows open at 1 s.
void opening(const std::string& old, const std::vector<std::string>& windows) {
  std::string opens;
  for (const std::string& window : windows) {
    if (!opens.empty()) opens += ", ";
    opens += R"({"open": )" + window + R"(, "app": 7})";
  }
  premiere(R"({"AXRole": "AXApplication", "AXWindows": )" + old + "}", R"([{"on": {"at": 1}, "do": [)" + opens + "]}]");
  state.before = ax::elementSet(ax::windows(state.app));
  platform::sleep(1'000'000);
}

std::string nested(int levels, const std::string& inner) {
  std::string node = inner;
  for (int i = 0; i < levels; ++i) node = R"({"AXRole": "AXGroup", "AXChildren": [)" + node + "]}";
  return node;
}

TEST(Blocking, RecognizesDialogsModalWindowsAndIndicators) {
  opening("[]", {R"({"AXSubrole": "AXFloatingDialog"})", R"({"AXSubrole": "AXStandardWindow", "AXModal": 1})",
                 R"({"AXModal": false})", R"({"AXChildren": [)" + nested(5, R"({"AXRole": "AXBusyIndicator"})") + "]}",
                 R"({"AXChildren": [)" + nested(6, R"({"AXRole": "AXProgressIndicator"})") + "]}",
                 R"({"AXSubrole": "AXDialogue", "AXModal": "yes"})"});
  std::vector<bool> seen;
  for (const Element& w : ax::windows(state.app)) seen.push_back(blocking(w));
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false, true, false, false}));
}

TEST(SettleCheck, CountsUnreadableWindowListsAsBusy) {
  premiere(R"({"id": "app", "AXRole": "AXApplication", "AXWindows": {"error": -25204}})");
  EXPECT_FALSE(settleCheck());
  EXPECT_FALSE(settleCheck());
  EXPECT_FALSE(settleCheck());
  EXPECT_EQ(state.busy, 3);
}

TEST(SettleCheck, OldBlockingWindowsAndNewPlainOnesDoNotHoldItUp) {
  opening("[" + oldBlockingMain + "]",
          {R"({"AXSubrole": "AXStandardWindow", "AXChildren": [{"AXRole": "AXStaticText", "AXValue": "Error"}]})"});
  EXPECT_TRUE(settleCheck());
}

TEST(SettleCheck, ABlockingWindowWithoutErrorTextIsStillWorking) {
  opening("[" + oldBlockingMain + "]", {R"({"AXSubrole": "AXFloatingDialog"})"});
  EXPECT_FALSE(settleCheck());
  EXPECT_EQ(state.alertText, "");
}

TEST(SettleCheck, RecordsDumpsAndDismissesTheFirstErrorAlert) {
  opening("[" + oldBlockingMain + "]",
          {R"({"AXSubrole": "AXDialog", "AXChildren": [{"AXRole": "AXStaticText", "AXValue": "Synchronizing"}]})",
           R"({"id": "alert", "AXRole": "AXWindow", "AXSubrole": "AXDialog", "AXChildren": [
               {"AXRole": "AXStaticText", "AXValue": "Synchronize"}, {"AXRole": "AXStaticText"},
               {"AXRole": "AXGroup", "AXChildren": [{"AXRole": "AXStaticText", "AXTitle": "cannot find audio"}]},
               {"id": "ok", "AXRole": "AXButton", "AXTitle": "OK"},
               {"id": "cancel", "AXRole": "AXButton", "AXTitle": "Cancel"}]})",
           R"({"AXSubrole": "AXDialog", "AXChildren": [{"AXRole": "AXStaticText", "AXValue": "failed too"}]})"});
  state.dump = {"the synchronize dialog"};
  EXPECT_TRUE(settleCheck());
  EXPECT_EQ(state.alertText, "Synchronize  cannot find audio");
  EXPECT_EQ(state.dump, (Lines{"AXWindow/AXDialog", "  AXStaticText value=Synchronize", "  AXStaticText", "  AXGroup",
                               "    AXStaticText AXTitle=\"cannot find audio\"", "  AXButton AXTitle=\"OK\"",
                               "  AXButton AXTitle=\"Cancel\""}));
  EXPECT_EQ(actions(), (Lines{"press ok"}));
}

TEST(SettleCheck, AnAlertWithoutAButtonGetsReturn) {
  opening("[" + oldBlockingMain + "]",
          {R"({"AXModal": true, "AXChildren": [{"AXRole": "AXStaticText", "AXValue": "ОШИБКА синхронизации"}]})"});
  EXPECT_TRUE(settleCheck());
  EXPECT_EQ(actions(), (Lines{"key 7 36 down", "key 7 36 up"}));
}

// A plain new window that is being examined when, at 1.0015 s, the effect
// takes place; every call takes a millisecond.
void examinedWhile(const std::string& effect) {
  std::string rules = R"([{"on": {"at": 1}, "do": [{"open": {"id": "plain", "AXTitle": "Synchronizing"}, "app": 7}]})";
  if (!effect.empty()) rules += R"(, {"on": {"at": 1.0015}, "do": [)" + effect + "]}";
  platform::sim::load(R"({"latency": 0.001, "apps": [{"bundle": "com.adobe.PremierePro.25", "pid": 7, "ui":
      {"id": "app", "AXRole": "AXApplication", "AXWindows": [{"id": "main", "AXTitle": "Project"}]}}],
      "rules": )" + rules +
                      "]}");
  start();
  state.app = platform::createApplication(ax::testing::testPid);
  state.pid = ax::testing::testPid;
  state.before = ax::elementSet(ax::windows(state.app));
  platform::sleep(1'000'000 - platform::now());
}

struct Swap {
  const char* name;
  const char* effect;
  bool settled;
  int busy;
};

// The list is read again only when it held a new window, and settles only
// when that window is still the only new one.
TEST(SettleCheck, SettlesOnlyWhenTheNewWindowsOutlastTheirExamination) {
  const Swap swaps[] = {
      {"unchanged", "", true, 0},
      {"closed, an alert in its place",
       R"({"close": "plain"}, {"open": {"AXSubrole": "AXDialog", "AXChildren": [
           {"AXRole": "AXStaticText", "AXValue": "Error"}]}, "app": 7})",
       false, 0},
      {"closed", R"({"close": "plain"})", false, 0},
      {"another one opened", R"({"open": {"AXTitle": "Other"}, "app": 7})", false, 0},
      {"list unreadable", R"({"fail": "app", "attr": "AXWindows", "code": -25204, "for": 1})", false, 1},
  };
  for (const Swap& swap : swaps) {
    examinedWhile(swap.effect);
    EXPECT_EQ(settleCheck(), swap.settled) << swap.name;
    EXPECT_EQ(state.busy, swap.busy) << swap.name;
    EXPECT_EQ(state.alertText, "") << swap.name;
  }
}

TEST(SettleCheck, WithoutANewWindowReadsTheListOnce) {
  premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXSubrole": "AXDialog"}]})");
  state.before = ax::elementSet(ax::windows(state.app));
  const auto reads = platform::sim::counts().reads;
  EXPECT_TRUE(settleCheck());
  EXPECT_EQ(platform::sim::counts().reads - reads, 1);
}

TEST(ErrorPattern, MatchesFragmentsInAnyCase) {
  const Pattern& error = errorPattern();
  for (const char* text : {"ERROR", "Failure", "Ошибка", "Échec de la synchronisation", "konnte nicht",
                           "同期に失敗しました", "동기화할 수 없습니다"}) {
    EXPECT_TRUE(search(error, text)) << text;
  }
  for (const char* text : {"Synchronizing", "", "Done"}) EXPECT_FALSE(search(error, text)) << text;
}

}  // namespace
}  // namespace clapper
