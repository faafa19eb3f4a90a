#include "snapshot/capture.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "snapshot/file.h"
#include "snapshot/test_capture.h"
#include "testing/read_file.h"

namespace {

using json = nlohmann::ordered_json;
namespace sim = platform::sim;
using snapshot::testing::capture;
using snapshot::testing::loaded;
using snapshot::testing::premiere;

constexpr std::int64_t s = 1'000'000;

const json& ui(const json& file) {
  for (const json& app : file["apps"]) {
    if (app.contains("ui")) return app["ui"];
  }
  throw std::runtime_error("no ui");
}

TEST(Capture, ValuesKeepTheirKinds) {
  const std::string tree = R"({"AXRole": "AXApplication", "AXInt": 1, "AXFloat": 1.0, "AXBig": -9007199254740993,
      "AXTiny": 5e-324, "AXTrue": true, "AXText": "1", "AXNone": {"none": true}, "AXError": {"error": -25212},
      "AXOpaque": {"opaque": "{x:1 y:2}"}, "AXList": [1, 1.0, false, "x", {"none": true}, [2.5]],
      "AXBroken": [1, {"error": -25201}], "actions": ["AXRaise", "AXPress"]})";
  const auto c = capture(premiere(tree));
  ASSERT_EQ(c.status, 0) << c.err;
  const sim::Scenario copy = loaded(c);
  const sim::Scenario original = sim::parseScenario(premiere(tree), "<original>");
  const sim::Node& a = original.nodes[static_cast<size_t>(original.apps[0].node)];
  const sim::Node& b = copy.nodes[static_cast<size_t>(copy.apps[0].node)];
  ASSERT_EQ(b.attributes.size(), a.attributes.size());
  for (size_t i = 0; i + 1 < a.attributes.size(); ++i) {
    EXPECT_EQ(copy.attributeNames[static_cast<size_t>(b.attributes[i].first)],
              original.attributeNames[static_cast<size_t>(a.attributes[i].first)]);
    EXPECT_EQ(b.attributes[i].second, a.attributes[i].second) << i;
  }
  EXPECT_EQ(b.attributes.back().second, sim::StoredValue{sim::Failure{-25201}}) << "a read that fails";
  EXPECT_EQ(b.actions, a.actions);
  EXPECT_NE(c.out.find("\"AXFloat\": 1.0"), std::string::npos) << "written as a floating number";
}

TEST(Capture, AnElementReachedTwiceIsOneNodeAndCyclesEnd) {
  const auto c = capture(premiere(R"({"AXRole": "AXApplication",
      "AXWindows": [{"id": "w", "AXRole": "AXWindow", "AXChildren": [
        {"id": "g", "AXRole": "AXGroup", "AXParent": {"ref": "w"}, "AXChildren": [{"ref": "w"}, {"ref": "b"}]},
        {"id": "b", "AXRole": "AXButton", "AXTitleUIElement": {"AXRole": "AXStaticText", "AXValue": "never followed"}},
        {"ref": "b"}],
        "AXDefaultButton": {"ref": "b"}}],
      "AXFocusedWindow": {"ref": "w"}, "AXChildren": [{"ref": "w"}],
      "AXSelected": [{"ref": "b"}, {"AXRole": "AXRow"}]})"));
  ASSERT_EQ(c.status, 0) << c.err;
  const sim::Scenario copy = loaded(c);
  EXPECT_EQ(copy.nodes.size(), 4u) << "the app, the window, the group and the button";
  const json file = json::parse(c.out);
  const json& app = ui(file);
  const json& w = app["AXWindows"][0];
  EXPECT_EQ(app["AXFocusedWindow"], json({{"ref", w["id"]}}));
  EXPECT_EQ(app["AXChildren"], json::array({{{"ref", w["id"]}}}));
  const json& g = w["AXChildren"][0];
  const json& b = w["AXChildren"][1];
  EXPECT_EQ(g["AXParent"], json({{"ref", w["id"]}}));
  EXPECT_EQ(g["AXChildren"], json::array({{{"ref", w["id"]}}, {{"ref", b["id"]}}}));
  EXPECT_EQ(w["AXChildren"][2], json({{"ref", b["id"]}}));
  EXPECT_EQ(w["AXDefaultButton"], json({{"ref", b["id"]}}));
  EXPECT_FALSE(b.contains("AXTitleUIElement")) << "an element of another attribute that was not captured";
  EXPECT_EQ(app["AXSelected"], json::array({{{"ref", b["id"]}}})) << "only the captured items stay";
  // Ids: short, in the order found.
  EXPECT_EQ(app["id"], "e1");
  EXPECT_EQ(w["id"], "e2");
  EXPECT_EQ(g["id"], "e3");
  EXPECT_EQ(b["id"], "e4");
}

// A chain of groups below one window and one menu bar.
std::string chain(int levels) {
  std::string group = R"({"AXRole": "AXGroup"})";
  for (int i = 0; i < levels; ++i) group = R"({"AXRole": "AXGroup", "AXChildren": [)" + group + "]}";
  return premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow", "AXChildren": [)" + group +
                  R"(]}], "AXMenuBar": {"AXRole": "AXMenuBar", "AXChildren": [)" + group + "]}}");
}

int deepest(const json& node) {
  int below = 0;
  if (node.contains("AXChildren")) {
    for (const json& kid : node["AXChildren"]) below = std::max(below, 1 + deepest(kid));
  }
  return below;
}

TEST(Capture, TheDepthBoundCutsBelowEachWindowAndTheMenuBar) {
  const auto whole = capture(chain(20));
  const json all = json::parse(whole.out);
  EXPECT_EQ(deepest(ui(all)["AXWindows"][0]), 12);
  EXPECT_EQ(deepest(ui(all)["AXMenuBar"]), 12);
  EXPECT_NE(all["about"].get<std::string>().find("cut: 2 elements below depth 12 left out"), std::string::npos)
      << all["about"];

  const auto c = capture(chain(20), {"--depth", "3"});
  ASSERT_EQ(c.status, 0) << c.err;
  ASSERT_NO_THROW(loaded(c));
  const json file = json::parse(c.out);
  EXPECT_EQ(deepest(ui(file)["AXWindows"][0]), 3);
  EXPECT_EQ(deepest(ui(file)["AXMenuBar"]), 3);
  EXPECT_NE(file["about"].get<std::string>().find("cut: 2 elements below depth 3 left out"), std::string::npos)
      << file["about"];
  EXPECT_NE(c.err.find("cut: 2 elements below depth 3 left out"), std::string::npos) << c.err;
}

TEST(Capture, TheElementBoundCutsInTheOrderFound) {
  const auto c = capture(chain(20), {"--elements", "5"});
  ASSERT_EQ(c.status, 0) << c.err;
  const sim::Scenario copy = loaded(c);
  EXPECT_EQ(copy.nodes.size(), 5u);
  const json file = json::parse(c.out);
  // Breadth first: the app, the window, the menu bar, and one level below each.
  EXPECT_EQ(deepest(ui(file)["AXWindows"][0]), 1);
  EXPECT_EQ(deepest(ui(file)["AXMenuBar"]), 1);
  EXPECT_NE(file["about"].get<std::string>().find("cut: 2 elements past the bound of 5 left out"), std::string::npos)
      << file["about"];
  EXPECT_NE(c.err.find("past the bound of 5"), std::string::npos) << c.err;

  // Met three times and two more met once, each is counted once.
  const auto again = capture(premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow",
      "AXChildren": [{"AXRole": "AXGroup"}, {"id": "b", "AXRole": "AXButton"}, {"ref": "b"}, {"AXRole": "AXGroup"},
      {"ref": "b"}]}]})"),
                             {"--elements", "2"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(json::parse(again.out)["about"].get<std::string>().find("; cut: 3 elements past the bound of 2 left out"),
            std::string::npos)
      << json::parse(again.out)["about"];
}

TEST(Capture, AHungApplicationGivesAWholeFileWithinTheTimeouts) {
  // Hung from the start: the names cannot be listed, each try costs 1 s.
  auto c = capture(
      premiere(R"({"AXRole": "AXApplication", "AXTitle": "P"})", R"([{"on": {"at": 0}, "do": [{"hang": 1000}]}])"));
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(platform::now(), 2 * s) << "attribute names, then action names";
  json file = json::parse(c.out);
  EXPECT_EQ(ui(file)["actions"], json::array());
  EXPECT_NE(file["about"].get<std::string>().find("attribute names unreadable for 1 element ("), std::string::npos)
      << file["about"];
  // A replay answers what clapper reads as the hung Mac did, not as missing.
  sim::load(c.out);
  for (const char* name : {"AXRole", "AXTitle", "AXWindows", "AXMenuBar", "AXChildren"})
    EXPECT_EQ(platform::copyAttribute(platform::createApplication(snapshot::testing::testPid), name).error, platform::error::cannotComplete)
        << name;

  // Hung from the middle of the capture, with a shorter timeout: every read
  // after that fails in its time and the file says which.
  c = capture(premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow", "AXTitle": "W",
                 "AXChildren": [{"AXRole": "AXButton"}, {"AXRole": "AXButton"}]}]})",
                       R"([{"on": {"at": 0.75}, "do": [{"hang": 1000}]}])", R"("latency": 0.1,)"),
              {"--timeout", "0.5"});
  ASSERT_EQ(c.status, 0) << c.err;
  ASSERT_NO_THROW(loaded(c));
  file = json::parse(c.out);
  const json& w = ui(file)["AXWindows"][0];
  EXPECT_EQ(w["AXRole"], "AXWindow");
  EXPECT_EQ(w["AXTitle"], json({{"error", platform::error::cannotComplete}}));
  EXPECT_EQ(w["actions"], json::array());
  // 0.8 s of answered calls, then the window's AXTitle, AXChildren and
  // actions, 0.5 s each; the buttons were never found.
  EXPECT_EQ(platform::now(), 800'000 + 3 * 500'000);
  EXPECT_EQ(loaded(c).nodes.size(), 2u);
}

// Ten buttons found before the hang; with a timeout of 0.5 s and a latency of
// 0.1 s each read costs one or the other.
std::string buttons() {
  std::string kids;
  for (int i = 0; i < 10; ++i) kids += std::string(i ? "," : "") + R"({"AXRole": "AXButton"})";
  return premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow", "AXChildren": [)" + kids + "]}]}",
                  R"([{"on": {"at": 1.0}, "do": [{"hang": 1000}]}])", R"("latency": 0.1,)");
}

TEST(Capture, AnApplicationThatStopsAnsweringIsAskedNoFurther) {
  const auto c = capture(buttons(), {"--timeout", "0.5"});
  ASSERT_EQ(c.status, 0) << c.err;
  // The app and the window answer for 1.0 s; then each button costs its
  // setting (0.1 s) and two timeouts, and the third button's names are the
  // fifth timeout in a row.
  EXPECT_EQ(platform::now(), 1'000'000 + 2 * (100'000 + 2 * 500'000) + 100'000 + 500'000);
  const json file = json::parse(c.out);
  const json& kids = ui(file)["AXWindows"][0]["AXChildren"];
  ASSERT_EQ(kids.size(), 10u) << "every element found is in the file";
  for (const json& kid : kids) {
    EXPECT_EQ(kid["AXRole"], json({{"error", platform::error::cannotComplete}})) << kid;
    EXPECT_EQ(kid["actions"], json::array()) << kid;
  }
  const std::string about = file["about"];
  EXPECT_NE(about.find("; cut: 5 calls in a row timed out, so 7 elements found after that were not asked and fail "
                       "with -25204 in the file"),
            std::string::npos)
      << about;
  EXPECT_NE(about.find("attribute names unreadable for 3 elements"), std::string::npos) << about;
  EXPECT_NE(c.err.find("5 calls in a row timed out"), std::string::npos) << c.err;
}

// The built-in desktop (301 elements) hung half a second in, at the
// default timeout of 1 s: five timeouts, not two for each element left.
TEST(Capture, AHungPremiereEndsWithinFiveTimeouts) {
  const auto text = test::readFile(SCENARIO_DIR "/default.json");
  ASSERT_TRUE(text);
  json scenario = json::parse(*text);
  scenario["latency"] = 0.001;
  scenario["rules"] = json::parse(R"([{"on": {"at": 0.5}, "do": [{"hang": 10000, "app": 1873}]}])");
  const auto c = capture(scenario.dump());
  ASSERT_EQ(c.status, 0) << c.err;
  // From 0.5 s on: five timeouts, and the one setting of a timeout among
  // them (on the next element), which a hang does not delay.
  EXPECT_EQ(platform::now(), 500'000 + 5 * s + 1'000);
  const std::string about = json::parse(c.out)["about"];
  EXPECT_NE(about.find(": 301 elements of com.adobe.PremierePro.25"), std::string::npos) << about;
  EXPECT_NO_THROW(loaded(c));
}

// An application that answers, but slowly, is read until the time bound.
TEST(Capture, ASlowApplicationIsReadUntilTheTimeBound) {
  std::string kids;
  for (int i = 0; i < 10; ++i) kids += std::string(i ? "," : "") + R"({"AXRole": "AXButton"})";
  const auto c = capture(premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow", "AXChildren": [)" +
                                      kids + "]}]}",
                                  "[]", R"("latency": 0.1,)"),
                         {"--within", "2"});
  ASSERT_EQ(c.status, 0) << c.err;
  // The app and the window take 0.5 s each, a button 0.4 s: the third
  // button began before the bound and ends after it.
  EXPECT_EQ(platform::now(), 2'200'000);
  EXPECT_EQ(loaded(c).nodes.size(), 5u);
  const std::string cut = "; cut: the bound of 2 s passed, 7 elements found but not read left out";
  EXPECT_NE(json::parse(c.out)["about"].get<std::string>().find(cut), std::string::npos) << c.out;
  EXPECT_NE(c.err.find(cut), std::string::npos) << c.err;
}

// The file's bound is measured on the compact file, which a file near its
// bound becomes: one that fits compact is captured whole, however much
// longer indenting would make it.
TEST(Capture, WhatFitsTheFilesBoundCompactIsKept) {
  std::string button = R"({"AXRole": "AXButton")";
  for (int a = 0; a < 60; ++a) button += ", \"AXA" + std::to_string(a) + "\": \"x\"";
  button += "}";
  sim::load(premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow", "AXChildren": [)" + button +
                     "," + button + "," + button + "," + button + "," + button + "]}]}"));
  const auto captured = [](std::size_t bound) {
    snapshot::Capture c;
    c.bounds.bytes = bound;
    snapshot::Graph g;
    snapshot::Recording recording;
    recording.apps = {{"com.adobe.PremierePro.25", snapshot::testing::testPid, -1}};
    snapshot::Allowance allowance{c.bounds.elements};
    recording.apps[0].node =
        snapshot::captureTree(c, g, platform::createApplication(snapshot::testing::testPid), allowance);
    std::ostringstream compact;
    snapshot::write(compact, g, recording, false, 0);
    return std::pair{g.read, compact.str().size()};
  };
  const auto [all, bytes] = captured(platform::maxScenarioBytes);
  ASSERT_EQ(all, 7u);
  // The room that the measure leaves for each element met as a ref at its longest.
  const std::size_t refs = 6 * sizeof(R"({"ref":"e2147483647"},)");
  EXPECT_EQ(captured(bytes + refs).first, all);
}

// A value nested nearly as deep as a file may nest, on an element that the
// capture meets deeper than the original defined it: past its own bound,
// the value is written opaque, and the file still loads.
TEST(Capture, AValueNestedDeepStaysWithinTheFilesNesting) {
  const int arrays = 998;
  const std::string deep = std::string(arrays, '[') + std::string(arrays, ']');
  const auto c = capture(premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow",
      "AXChildren": [{"ref": "x"}]}]})",
                                  R"([{"on": {"at": 1e9}, "do": [{"open": {"id": "x", "AXRole": "AXGroup", "AXValue": )" +
                                      deep + "}}]}]"));
  ASSERT_EQ(c.status, 0) << c.err;
  ASSERT_NO_THROW(loaded(c));
  json value = ui(json::parse(c.out))["AXWindows"][0]["AXChildren"][0]["AXValue"];
  int depth = 0;
  for (; value.is_array(); ++depth) value = json(value[0]);
  EXPECT_EQ(depth, snapshot::maxValueNesting);
  EXPECT_EQ(value, json({{"opaque", "an array nested deeper than 500"}}));
}

// Kinds that only a real Mac gives: numbers JSON has no word for, text
// that is not UTF-8. The file must still load, with them kept apart.
TEST(Capture, ValuesOnlyAMacGivesStillLoad) {
  platform::sim::load(premiere(R"({"AXRole": "AXApplication"})"));
  snapshot::Graph g;
  snapshot::Captured& n = g.nodes.emplace_back();
  n.element = platform::createApplication(snapshot::testing::testPid);
  n.attributesRead = true;
  n.actions = {platform::error::success, {"AXPress"}};
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, platform::Value>>{{"AXNaN", {std::numeric_limits<double>::quiet_NaN()}},
                                                            {"AXInf", {inf}},
                                                            {"AXMinusInf", {-inf}},
                                                            {"AXBytes", {std::string("a\xff\0b", 4)}},
                                                            {"AXWhole", {1.0}}})
    n.attributes.emplace_back(name, platform::Read{platform::error::success, value});
  ax::add(g.index, n.element, 0);
  snapshot::Recording d;
  d.about = "two\nlines";
  d.apps = {{"com.adobe.PremierePro.25", snapshot::testing::testPid, 0}};
  std::ostringstream out;
  snapshot::write(out, g, d, false);
  const std::string written = out.str();
  sim::Scenario copy;
  ASSERT_NO_THROW(copy = sim::parseScenario(written, "<written>")) << written;
  const json file = json::parse(written);
  EXPECT_EQ(file["about"], "two lines");
  const json& app = ui(file);
  EXPECT_EQ(app["AXNaN"], json({{"opaque", "nan"}}));
  EXPECT_EQ(app["AXInf"], json({{"opaque", "inf"}}));
  EXPECT_EQ(app["AXMinusInf"], json({{"opaque", "-inf"}}));
  EXPECT_EQ(app["AXBytes"], std::string("a\xEF\xBF\xBD\0b", 6));
  EXPECT_TRUE(app["AXWhole"].is_number_float());
}

}  // namespace

namespace {

// Times in the summary and the progress lines are cut to tenths, never
// rounded up: "watched 2.0 s" was at least 2 s.
TEST(Tenths, CutTheTimeDown) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0.0"}, {99'999, "0.0"}, {100'000, "0.1"}, {2'060'000, "2.0"}, {12'399'999, "12.3"}, {600'000'000, "600.0"},
  };
  for (const auto& [microseconds, text] : cases) EXPECT_EQ(snapshot::tenths(microseconds), text) << microseconds;
}

}  // namespace
