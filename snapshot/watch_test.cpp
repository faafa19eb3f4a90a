#include "snapshot/watch.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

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
  const platform::Element app = platform::createApplication(7);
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
  EXPECT_EQ(file["rules"][0]["do"][0]["app"], 7);
  EXPECT_NE(file["about"].get<std::string>().find(
                "watched 3.0 s: 3 opens and 2 closes of windows, 2 reordered (each written as a close and an "
                "open), 4 elements more"),
            std::string::npos)
      << file["about"];
  EXPECT_EQ(windowsOverTime(c.out, 35), windowsOverTime(original, 35));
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

// A capture that took the clock to its end leaves the watch no time.
TEST(Watch, AClockAtItsEndEndsTheWatch) {
  const auto c = capture(premiere(app, "[]", R"("latency": 1e12,)"), {"--watch", "1"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(platform::now(), std::numeric_limits<std::int64_t>::max());
  EXPECT_NE(json::parse(c.out)["about"].get<std::string>().find("; watched 0.0 s: 0 opens"), std::string::npos)
      << c.out;
}

}  // namespace
