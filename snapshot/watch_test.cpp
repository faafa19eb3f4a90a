#include "snapshot/watch.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/sim/sim.h"
#include "snapshot/file.h"
#include "snapshot/program.h"
#include "snapshot/test_capture.h"

namespace {

using json = nlohmann::ordered_json;
using snapshot::testing::capture;
using snapshot::testing::premiere;

constexpr std::int64_t tick = snapshot::pollEvery;

// The titles of the app's windows at each tick from 0 to `ticks`, on the
// desktop loaded from text.
std::vector<std::vector<std::string>> windowsOverTime(const std::string& scenario, int ticks) {
  platform::sim::load(scenario);
  const platform::Element app = platform::createApplication(snapshot::testing::testPid);
  std::vector<std::vector<std::string>> out;
  for (int k = 0; k <= ticks; ++k) {
    platform::sleep(k * tick - platform::now());
    std::vector<std::string> titles;
    const platform::Read read = platform::copyAttribute(app, "AXWindows");
    if (const auto* items = std::get_if<platform::Values>(&read.value.data)) {
      for (const platform::Value& item : *items) {
        const platform::Read title = platform::copyAttribute(std::get<platform::Element>(item.data), "AXTitle");
        const auto* text = std::get_if<std::string>(&title.value.data);
        titles.push_back(text ? *text : "?");
      }
    }
    out.push_back(titles);
  }
  return out;
}

const std::string app = R"({"AXRole": "AXApplication", "AXWindows": [{"id": "main", "AXRole": "AXWindow",
    "AXTitle": "Project"}]})";

// Synchronize by hand: its dialog, a progress window, the dialog again.
const std::string rules = R"([
  {"on": {"at": 0.25}, "do": [{"open": {"id": "sync", "AXRole": "AXWindow", "AXTitle": "Synchronize",
     "AXChildren": [{"AXRole": "AXButton", "AXTitle": "OK"}]}}]},
  {"on": {"at": 0.73}, "do": [{"close": "sync"}, {"open": {"id": "progress", "AXRole": "AXWindow",
     "AXTitle": "Synchronizing", "AXChildren": [{"AXRole": "AXProgressIndicator", "AXValue": 0.5}]}}]},
  {"on": {"at": 1.5}, "do": [{"close": "progress"}]},
  {"on": {"at": 2.02}, "do": [{"open": {"ref": "sync"}}]},
  {"on": {"at": 2.5}, "do": [{"set": "app", "attr": "AXWindows", "value": [{"ref": "sync"}, {"ref": "main"}]}]}])";

TEST(Watch, RecordsWindowsWithinATickAndReplaysTheirList) {
  std::string ui = app;
  ui.insert(1, R"("id": "app", )");
  const std::string original = premiere(ui, rules);
  const auto c = capture(original, {"--watch", "3"});
  ASSERT_EQ(c.status, 0) << c.err;
  ASSERT_NO_THROW(snapshot::testing::loaded(c));
  const json file = json::parse(c.out);
  std::vector<std::pair<double, std::string>> events;
  for (const json& rule : file["rules"]) {
    const json& effect = rule["do"][0];
    const std::string what = effect.contains("close")
                                 ? "close " + effect["close"].get<std::string>()
                                 : "open " + (effect["open"].contains("ref") ? effect["open"]["ref"].get<std::string>()
                                                                             : effect["open"]["id"].get<std::string>());
    events.emplace_back(rule["on"]["at"].get<double>(), what);
  }
  // The main window is e2; the dialog, its button, the progress window and
  // its indicator are found while watching.
  const std::vector<std::pair<double, std::string>> want = {
      {0.3, "open e3"},
      {0.8, "close e3"},
      {0.8, "open e5"},
      {1.5, "close e5"},
      {2.1, "open e3"},
      // The dialog came to the front: the list is rebuilt in its order.
      {2.5, "close e2"},
      {2.5, "close e3"},
      {2.5, "open e3"},
      {2.5, "open e2"}};
  ASSERT_EQ(events.size(), want.size()) << file["rules"].dump();
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(events[i].first, want[i].first, 1e-9) << i;
    EXPECT_EQ(events[i].second, want[i].second) << i;
  }
  EXPECT_EQ(file["rules"][0]["do"][0]["app"], snapshot::testing::testPid);
  EXPECT_NE(file["about"].get<std::string>().find(
                "watched 3.0 s: 3 opens and 2 closes of windows, 2 reordered (each written as a close and an "
                "open), 4 elements more"),
            std::string::npos)
      << file["about"];
  EXPECT_EQ(windowsOverTime(c.out, 35), windowsOverTime(original, 35));
}

// A window that the application lists among its children or as focused,
// but not in AXWindows, is named in about with where it was seen, before
// the others, and no rule opens it: a replay's window list stays what
// clapper saw.
TEST(Watch, SaysWhereEachWindowWasSeen) {
  std::string ui = app;
  ui.insert(1, R"("id": "app", "AXChildren": [{"ref": "main"}], "AXFocusedWindow": {"ref": "main"}, )");
  const std::string seen = premiere(ui, R"([
    {"on": {"at": 1.0}, "do": [{"set": "app", "attr": "AXChildren", "value": [{"ref": "main"}, {"id": "sync",
       "AXRole": "AXWindow", "AXSubrole": "AXDialog", "AXTitle": "Synchronize Clips"}]},
       {"set": "app", "attr": "AXFocusedWindow", "value": {"ref": "sync"}}]},
    {"on": {"at": 0.5}, "do": [{"open": {"id": "alert", "AXRole": "AXWindow", "AXTitle": "Warning 2"}},
       {"set": "app", "attr": "AXChildren", "value": [{"ref": "main"}, {"ref": "alert"}]}]}])");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--watch", "2"},
       "; windows met while watching: AXWindow/AXDialog \"Synchronize Clips\" in AXChildren+AXFocusedWindow (not "
       "in AXWindows), e3 in AXWindows+AXChildren"},
      {{"--watch", "2", "--redact"},
       "; windows met while watching: AXWindow/AXDialog \"Synchronixx xxxxx\" in AXChildren+AXFocusedWindow (not "
       "in AXWindows), e3 in AXWindows+AXChildren"},
  };
  for (const auto& [args, met] : cases) {
    const auto c = capture(seen, args);
    ASSERT_EQ(c.status, 0) << c.err;
    const std::string about = json::parse(c.out)["about"];
    EXPECT_TRUE(about.ends_with(met)) << about;
    EXPECT_EQ(json::parse(c.out)["rules"].size(), 1u) << c.out;
    // Titles redacted, the list is compared without them.
    if (args.size() == 2) {
      EXPECT_EQ(windowsOverTime(c.out, 25), windowsOverTime(seen, 25));
    }
  }

  // Many, with long names: the first few, each name cut short at a whole
  // character, so that about keeps within the room the capture left it.
  std::string many;
  for (int i = 0; i < 10; ++i) {
    many += std::string(i ? "," : "") + R"({"AXRole": "AXWindow", "AXTitle": ")" + std::string(31, 'x') + "\u00e9" +
            std::to_string(i) + R"("})";
  }
  const auto c = capture(premiere(ui, R"([{"on": {"at": 0.5}, "do": [{"set": "app", "attr": "AXChildren", "value": [)" +
                                          many + "]}]}]"),
                         {"--watch", "1"});
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string about = json::parse(c.out)["about"];
  const std::string one = "AXWindow \"" + std::string(31, 'x') + "...\" in AXChildren (not in AXWindows)";
  std::string met = "; windows met while watching: " + one;
  for (int i = 1; i < 8; ++i) met += ", " + one;
  EXPECT_TRUE(about.ends_with(met + ", and 2 more")) << about;
}

TEST(Watch, AnUnreadableListIsNoChange) {
  std::string ui = app;
  ui.insert(1, R"("id": "app", )");
  const auto c = capture(premiere(ui, R"([{"on": {"at": 0.5}, "do": [
      {"fail": "app", "attr": "AXWindows", "code": -25204, "for": 1}]}])"),
                         {"--watch", "2"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_FALSE(json::parse(c.out).contains("rules")) << c.out;
}

// Hung while watched: once five calls in a row timed out, each poll asks for
// the window list alone, not for the other places too, each at its timeout.
TEST(Watch, AHungApplicationIsAskedForItsWindowListAlone) {
  platform::sim::load(premiere(app, R"([{"on": {"at": 0.5}, "do": [{"hang": 1000000}]}])"));
  platform::sim::keepReads(true);
  std::ostringstream out, err;
  const int status = snapshot::run({"--watch", "20"}, out, err);
  const std::vector<std::string> reads = platform::sim::reads();
  platform::sim::keepReads(false);
  ASSERT_EQ(status, 0) << err.str();
  ASSERT_GE(reads.size(), 10u);
  // The polls from the third hung one on, a second each.
  for (std::size_t i = reads.size() - 10; i < reads.size(); ++i) EXPECT_EQ(reads[i], "AXWindows") << i;
}

// Past the element bound, the windows that open while watching still give
// their opens and closes, and each element left out is counted once.
TEST(Watch, WindowsOpenedPastTheElementBoundAreStillRecorded) {
  const std::string ui = R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow", "AXTitle": "Project",
      "AXChildren": [{"AXRole": "AXButton"}]}]})";
  const std::string opening = R"([
    {"on": {"at": 1.05}, "do": [{"open": {"id": "progress", "AXRole": "AXWindow", "AXTitle": "Synchronizing",
       "AXChildren": [{"AXRole": "AXProgressIndicator"}, {"AXRole": "AXStaticText", "AXValue": "Analyzing"}]}}]},
    {"on": {"at": 2.0}, "do": [{"close": "progress"}, {"open": {"AXRole": "AXWindow", "AXSubrole": "AXDialog",
       "AXTitle": "Error", "AXChildren": [{"AXRole": "AXStaticText", "AXValue": "Failed"}, {"AXRole": "AXButton"}]}}]}])";
  const std::string original = premiere(ui, opening);
  const auto c = capture(original, {"--watch", "4", "--elements", "2"});
  ASSERT_EQ(c.status, 0) << c.err;
  const json file = json::parse(c.out);
  ASSERT_EQ(file["rules"].size(), 3u) << file["rules"].dump();
  // The watch's own bound of 2: the progress window and its indicator; the
  // alert is kept past it, without what it holds.
  EXPECT_EQ(file["rules"][0]["on"]["at"], 1.1);
  EXPECT_EQ(file["rules"][0]["do"][0]["open"]["AXChildren"].size(), 1u);
  EXPECT_EQ(file["rules"][1]["do"][0], json({{"close", "e3"}}));
  const json& alert = file["rules"][2]["do"][0]["open"];
  EXPECT_EQ(alert["AXSubrole"], "AXDialog");
  EXPECT_EQ(alert["AXTitle"], "Error");
  EXPECT_EQ(alert["AXChildren"], json::array());
  EXPECT_NE(file["about"].get<std::string>().find(
                "; cut: 1 element past the bound of 2 left out, with all they hold; watched 4.0 s: 2 opens and 1 "
                "closes of windows, 3 elements more; cut while watching: 3 elements past the watch's own bound of 2 "
                "left out, with all they hold"),
            std::string::npos)
      << file["about"];
  EXPECT_NE(c.err.find("cut while watching: 3 elements"), std::string::npos) << c.err;
  EXPECT_EQ(windowsOverTime(c.out, 45), windowsOverTime(original, 45));
}

// A capture that took the clock to its end leaves the watch no time.
TEST(Watch, AClockAtItsEndEndsTheWatch) {
  const auto c = capture(premiere(app, "[]", R"("latency": 3e12,)"), {"--watch", "1"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(platform::now(), std::numeric_limits<std::int64_t>::max());
  EXPECT_NE(json::parse(c.out)["about"].get<std::string>().find("; watched 0.0 s: 0 opens"), std::string::npos)
      << c.out;
}

}  // namespace

// A window that opens near the watch's end is read until then: its opening
// is recorded, what it holds beyond that time is left out and counted. The
// window that opened with it, met once the watch has ended, is not captured.
TEST(Watch, EndsAtItsEndInTheMiddleOfAWindow) {
  std::string kids;
  for (int i = 0; i < 20; ++i) kids += std::string(i ? "," : "") + R"({"AXRole": "AXButton"})";
  const auto c = capture(premiere(app,
                                  R"([{"on": {"at": 1.5}, "do": [{"open": {"AXRole": "AXWindow", "AXTitle": "Busy",
                                     "AXChildren": [)" +
                                      kids + R"(]}}, {"open": {"AXRole": "AXWindow", "AXTitle": "Late"}}]}])",
                                  R"("latency": 0.1,)"),
                         {"--watch", "1"});
  ASSERT_EQ(c.status, 0) << c.err;
  const json file = json::parse(c.out);
  ASSERT_EQ(file["rules"].size(), 1u) << c.out;
  const json& opened = file["rules"][0]["do"][0]["open"];
  EXPECT_EQ(opened["AXTitle"], "Busy");
  EXPECT_EQ(opened["AXChildren"].size(), 0u);
  const std::string cut = "; cut while watching: the watch ended, 20 elements found but not read left out";
  EXPECT_NE(file["about"].get<std::string>().find(cut), std::string::npos) << file["about"];
  EXPECT_NE(c.err.find(cut), std::string::npos) << c.err;
  // The capture ends at 1.0 s and the watch's own timeout setting takes 0.1 s;
  // the last call began before its end, 2.1 s.
  EXPECT_EQ(platform::now(), 2'200'000);
}

// The loaded desktop's Premiere captured into a file of at most `bytes`,
// its watch still to come.
struct Bounded {
  snapshot::Capture capture;
  snapshot::Graph graph;
  snapshot::Recording recording;
  platform::Element application;
};

Bounded captureWithin(std::size_t bytes) {
  Bounded b;
  b.capture.bounds.bytes = bytes;
  b.recording.apps = {{"com.adobe.PremierePro.25", snapshot::testing::testPid, -1}};
  b.recording.watchedPid = snapshot::testing::testPid;
  b.capture.bytes = snapshot::writtenBytes(b.recording);
  b.application = platform::createApplication(snapshot::testing::testPid);
  snapshot::Allowance allowance{b.capture.bounds.elements};
  b.recording.apps[0].node = snapshot::captureTree(b.capture, b.graph, b.application, allowance);
  return b;
}

// A window that opens and closes every 0.1 s fills the file with events:
// the watch stops before the file passes its bound, and the file loads.
TEST(Watch, StopsBeforeItsEventsPassTheFilesBound) {
  std::string rules = R"([{"on": {"at": 0.05}, "do": [{"open": {"id": "blink", "AXRole": "AXWindow"}}]})";
  for (int i = 1; i < 200; ++i) {
    rules += R"(, {"on": {"at": )" + std::to_string(0.05 + 0.1 * i) + R"(}, "do": [)" +
             (i % 2 ? R"({"close": "blink"})" : R"({"open": {"ref": "blink"}})") + "]}";
  }
  platform::sim::load(premiere(app, rules + "]"));
  Bounded b = captureWithin(4000);
  snapshot::Capture& c = b.capture;
  snapshot::Graph& g = b.graph;
  snapshot::Recording& recording = b.recording;
  const snapshot::Watch watched =
      snapshot::watch(c, g, b.application, snapshot::testing::testPid, snapshot::capturedWindows(g, 0), 60'000'000);
  recording.events = watched.events;
  EXPECT_EQ(c.cuts.watch.stop, snapshot::Stop::full);
  EXPECT_GT(watched.events.size(), 20u);
  EXPECT_LT(watched.events.size(), 200u);
  // Every tick sees a change: the poll whose events had no room came one
  // tick after the last recorded, and the watch ended there, not a tick on.
  EXPECT_EQ(watched.watched, watched.events.back().at + tick);
  std::ostringstream out;
  snapshot::write(out, g, recording, false, c.bounds.bytes);
  const std::string written = out.str();
  EXPECT_LE(written.size(), 4000u);
  EXPECT_NO_THROW(platform::sim::parseScenario(written, "<written>"));
}

// A window that the watch read but whose opening had no room in the file is
// not in the file, nor what it holds: a window written earlier that names
// one of its elements leaves that element out, and the file loads.
TEST(Watch, AWindowWhoseOpeningHadNoRoomIsNotReferredTo) {
  const std::string ui = R"({"AXRole": "AXApplication", "AXWindows": [{"id": "main", "AXRole": "AXWindow",
      "AXLinkedUIElements": [{"ref": "field"}]}]})";
  const std::string rules = R"([{"on": {"at": 0.15}, "do": [{"open": {"id": "late", "AXRole": "AXWindow",
      "AXChildren": [{"id": "field", "AXRole": "AXTextField"}]}}]}])";
  // From a bound that the application alone passes to one that holds it
  // all: at some, the late window's nodes fit and its opening does not.
  int cutBeforeItsOpening = 0;
  for (std::size_t bytes = 100; bytes < 600; ++bytes) {
    platform::sim::load(premiere(ui, rules));
    Bounded b = captureWithin(bytes);
    snapshot::Capture& c = b.capture;
    snapshot::Graph& g = b.graph;
    snapshot::Recording& recording = b.recording;
    // Too small for the application itself: nothing names the late window.
    if (g.read < 2) continue;
    const snapshot::Watch watched =
        snapshot::watch(c, g, b.application, snapshot::testing::testPid, snapshot::capturedWindows(g, 0), 1'000'000);
    recording.events = watched.events;
    // The late window was read, then left out with what it holds; the
    // counts that the about line gives say so.
    if (c.cuts.watch.stop == snapshot::Stop::full && watched.events.empty() && g.nodes.size() == 4 &&
        !g.nodes[2].attributes.empty()) {
      ++cutBeforeItsOpening;
      EXPECT_EQ(g.read, 2u) << bytes;
      EXPECT_EQ(c.cuts.watch.unread, 2u) << bytes;
    }
    std::ostringstream out;
    snapshot::write(out, g, recording, false, c.bounds.bytes);
    EXPECT_LE(out.str().size(), bytes);
    EXPECT_NO_THROW(platform::sim::parseScenario(out.str(), "<written>")) << "at " << bytes << " bytes:\n" << out.str();
    if (HasFailure()) break;
  }
  EXPECT_GT(cutBeforeItsOpening, 0);
}
