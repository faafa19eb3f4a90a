// The real clapper against the fixture application on a real Mac: for each
// mode of the fixture, the report clapper prints and what the fixture saw.
// Needs the Accessibility permission of the process that runs the tests
// (the terminal, or CI's runner); without it every case is skipped.
#include <ApplicationServices/ApplicationServices.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "clapper/premiere.h"
#include "e2e/desktop.h"

namespace {

using e2e::joined;
using e2e::lines;
using e2e::output;
using e2e::premieres;
using e2e::Premiere;
using nlohmann::json;

struct Case {
  std::string name;
  std::string mode;               // the fixture's
  std::vector<std::string> args;  // clapper's
  bool ok;
  std::string error;
  std::string message;              // contained in the report's message
  std::vector<std::string> steps;   // among the report's steps, in this order
  std::vector<std::string> seen;    // among the fixture's lines, in this order
  std::vector<std::string> unseen;  // none of the fixture's lines
};

// Whether all of wanted occur in list, in their order.
bool inOrder(const std::vector<std::string>& list, const std::vector<std::string>& wanted) {
  auto at = list.begin();
  for (const auto& item : wanted) {
    at = std::find(at, list.end(), item);
    if (at == list.end()) return false;
    ++at;
  }
  return true;
}

// Why the cases cannot run here, or "" when they can.
std::string cannotRun() {
  if (!AXIsProcessTrusted()) {
    return "Accessibility is not granted to the process that runs the tests; "
           "grant it to the terminal (platform/mac/README.md)";
  }
  // clapper drives the first application it finds, which must be the fixture.
  if (!premieres().empty()) return "an application with Premiere's bundle identifier runs already";
  return "";
}

// Every case starts here: skipped, with the reason, when it cannot run.
class OnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = cannotRun();
    if (why.empty()) return;
    // CI grants the permission beforehand and asks for the run.
    if (std::getenv("E2E_REQUIRE_ACCESSIBILITY") != nullptr) FAIL() << why;
    GTEST_SKIP() << why;
  }
};

// The fixture up and listed, as a test's condition.
::testing::AssertionResult fixtureReady(const Premiere& premiere, const std::string& log, const std::string& mode) {
  const std::string why = e2e::ready(premiere, log, mode);
  if (why.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why;
}

class EndToEnd : public OnTheDesktop, public ::testing::WithParamInterface<Case> {};

TEST_P(EndToEnd, ReportAndFixtureAgree) {
  const Case& c = GetParam();
  const std::string log = std::string(E2E_LOG_DIR) + "/fixture-" + c.name + ".log";
  std::remove(log.c_str());
  Premiere premiere(FIXTURE_BINARY, c.mode, log);
  ASSERT_TRUE(fixtureReady(premiere, log, c.mode));

  std::vector<std::string> args = c.args;
  args.insert(args.begin(), CLAPPER_BINARY);
  // Each run records itself; the workflow uploads the traces.
  const std::string trace = std::string(E2E_LOG_DIR) + "/trace-" + c.name + ".json";
  std::remove(trace.c_str());
  const std::string out = output(args, {"CLAPPER_TRACE=" + trace});
  const std::vector<std::string> seen = lines(log);
  // Invalid UTF-8 (the fixture's lone surrogate carried over) fails here.
  json report = json::parse(out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << out;
  const std::string context = report.dump(2) + "\nthe fixture saw:\n" + joined(seen);
  // For the run's log (ctest -V): the times show where a press was answered late.
  std::cout << c.name << ": " << report.dump() << "\n";

  EXPECT_EQ(report["ok"], c.ok) << context;
  EXPECT_EQ(report["error"], c.error) << context;
  EXPECT_NE(report["message"].get<std::string>().find(c.message), std::string::npos) << context;
  const auto steps = report["steps"].get<std::vector<std::string>>();
  ASSERT_FALSE(steps.empty()) << context;
  EXPECT_EQ(steps.front(), "premiere com.adobe.PremierePro.fixture pid " + std::to_string(premiere.pid())) << context;
  EXPECT_TRUE(inOrder(steps, c.steps)) << "expected in order:\n" << joined(c.steps) << context;
  EXPECT_TRUE(inOrder(seen, c.seen)) << "expected in order:\n" << joined(c.seen) << context;
  for (const auto& line : c.unseen) {
    EXPECT_EQ(std::find(seen.begin(), seen.end(), line), seen.end()) << line << "\n" << context;
  }

  // The trace holds the report, and replayed on the simulated desktop the
  // run takes the same path (README, "What the replay promises for the times").
  std::ifstream file(trace);
  const json recorded = json::parse(std::string(std::istreambuf_iterator<char>(file), {}), nullptr, false);
  ASSERT_TRUE(recorded.is_object()) << "no trace in " << trace;
  EXPECT_EQ(recorded["expect"]["report"], report) << recorded["about"];
  // What it says of the Mac: the fixture's version from its bundle, and the
  // trust the run was given.
  const std::string about = recorded.value("about", "");
  EXPECT_NE(about.find(", Premiere com.adobe.PremierePro.fixture 1.0, trusted, may "), std::string::npos) << about;
  std::cout << c.name << " about: " << about << "\n";
  args[0] = CLAPPER_SIM_BINARY;
  const json replayed = json::parse(output(args, {"CLAPPER_SCENARIO=" + trace}), nullptr, false);
  ASSERT_TRUE(replayed.is_object());
  std::cout << c.name << " replayed: " << replayed.dump() << "\n";
  EXPECT_EQ(replayed["ok"], report["ok"]) << replayed.dump(2) << context;
  EXPECT_EQ(replayed["error"], report["error"]) << replayed.dump(2) << context;
  EXPECT_EQ(replayed["steps"], report["steps"]) << replayed.dump(2) << context;
}

const char* const sync = "menu Clip → Synchronize...";

INSTANTIATE_TEST_SUITE_P(
    Fixture, EndToEnd,
    ::testing::Values(
        Case{"success",
             "normal",
             {"Sequence 01"},
             true,
             "",
             "",
             {sync, "dialog \"Synchronize Clips\"", "audio value 1", "ok button", "deselect Deselect All"},
             {"menu Synchronize", "radio Audio", "ok Audio", "progress done", "menu Deselect All"},
             {"menu Select All"}},
        Case{"selectAll",
             "normal",
             {"Sequence 01", "--select-all"},
             true,
             "",
             "",
             {"focus Timelines → Sequence 01", "select all Select All", "ok button", "deselect Deselect All"},
             {"timeline Sequence 01", "menu Select All", "menu Synchronize", "ok Audio", "menu Deselect All"},
             {}},
        Case{"failed",
             "error",
             {"Sequence 01"},
             false,
             "failed",
             "Synchronize failed",
             {"ok button"},
             {"ok Audio", "progress done", "alert shown", "alert OK"},
             {"menu Deselect All"}},
        Case{"deselectOnly",
             "normal",
             {"Sequence 01", "--deselect-only"},
             true,
             "",
             "",
             {sync, "deselect Deselect All"},
             {"menu Deselect All"},
             {"menu Synchronize", "menu Select All"}},
        Case{"focus",
             "focus",
             {"Sequence 01"},
             true,
             "",
             "",
             {"attempt 0: disabled", "focus Timelines → Sequence 01", "ok button"},
             {"timeline Sequence 01", "menu Synchronize", "ok Audio"},
             {"menu Synchronize ignored"}},
        // Both presses answered only when their modal loops end, the
        // Synchronize item's after the dialog, OK's after the progress.
        Case{"modal",
             "modal",
             {"Sequence 01"},
             true,
             "",
             "",
             {sync, "dialog \"Synchronize Clips\"", "audio value 1", "ok button", "deselect Deselect All"},
             {"menu Synchronize", "modal begins", "radio Audio", "ok Audio", "progress done", "menu Deselect All"},
             {}},
        // Synchronize's AXEnabled, validated the Cocoa way, may lag behind the
        // focus; the third attempt presses it all the same.
        Case{"validate",
             "validate",
             {"Sequence 01"},
             true,
             "",
             "",
             {"attempt 0: disabled", "focus Timelines → Sequence 01", "ok button"},
             {"timeline Sequence 01", "menu Synchronize", "ok Audio"},
             {"menu Synchronize ignored"}},
        Case{"disabled",
             "disabled",
             {"Sequence 01"},
             false,
             "disabled",
             "Premiere не отвори прозореца на Synchronize.",
             {"menu Clip → Synchronize... (disabled)", "attempt 0: disabled", "attempt 1: disabled",
              "attempt 2: no dialog"},
             {"timeline Sequence 01"},
             {"menu Synchronize", "dialog shown"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The real snapshot's capture of the fixture in its normal mode; the fixture
// quits when the capture is taken.
struct Capture {
  pid_t pid = 0;
  std::string text;
  json scenario;
};

void captureFixture(const std::string& name, Capture& capture) {
  const std::string log = std::string(E2E_LOG_DIR) + "/" + name + ".log";
  std::remove(log.c_str());
  Premiere premiere(FIXTURE_BINARY, "normal", log);
  ASSERT_TRUE(fixtureReady(premiere, log, "normal"));
  capture.pid = premiere.pid();
  capture.text = output({SNAPSHOT_BINARY, "--pid", std::to_string(capture.pid)});
  capture.scenario = json::parse(capture.text, nullptr, false);
  ASSERT_TRUE(capture.scenario.is_object()) << capture.text;
}

// snapshot on the real backend: its capture of the fixture loads as a
// scenario, and clapper on the simulated desktop finds the captured menus.
TEST_F(OnTheDesktop, SnapshotCapturesTheFixtureAsAScenarioThatClapperRuns) {
  Capture capture;
  ASSERT_NO_FATAL_FAILURE(captureFixture("fixture-snapshot", capture));
  const json apps = capture.scenario.value("apps", json::array());
  const auto fixture = std::find_if(apps.begin(), apps.end(), [&](const json& app) {
    return app.value("bundle", json()) == "com.adobe.PremierePro.fixture" && app.value("pid", 0) == capture.pid;
  });
  ASSERT_NE(fixture, apps.end()) << capture.text;
  EXPECT_TRUE(fixture->contains("ui")) << capture.text;

  const std::string file = std::string(E2E_LOG_DIR) + "/capture.json";
  std::ofstream(file) << capture.text;
  const json report = json::parse(
      output({CLAPPER_SIM_BINARY, "Sequence 01", "--deselect-only"}, {"CLAPPER_SCENARIO=" + file}), nullptr, false);
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["ok"], true) << report.dump(2);
  EXPECT_TRUE(inOrder(report["steps"].get<std::vector<std::string>>(), {sync, "deselect Deselect All"}))
      << report.dump(2);
}

// Every id and every ref of a captured tree, and its nodes' roles and titles.
struct Tree {
  std::vector<std::string> ids, refs;
  std::vector<std::pair<std::string, std::string>> nodes;
};

void walk(const json& v, Tree& tree) {
  if (v.is_array()) {
    for (const json& item : v) walk(item, tree);
  } else if (v.is_object() && v.contains("ref")) {
    tree.refs.push_back(v["ref"]);
  } else if (v.is_object() && v.contains("id")) {
    tree.ids.push_back(v["id"]);
    const auto text = [&](const char* key) {
      return v.contains(key) && v[key].is_string() ? v[key].get<std::string>() : "";
    };
    tree.nodes.emplace_back(text("AXRole"), text("AXTitle"));
    for (const auto& [key, item] : v.items()) {
      if (key.rfind("AX", 0) == 0) walk(item, tree);
    }
  }
}

// What the capture takes of the real Accessibility API: attribute and action
// names come as strings, and CFHash agrees with CFEqual, so the menu bar and
// the windows, which the application lists both as its children and under
// their own attributes, are each captured once. about names the system and
// its version.
TEST_F(OnTheDesktop, SnapshotCapturesEachElementOnce) {
  Capture fixture;
  ASSERT_NO_FATAL_FAILURE(captureFixture("fixture-snapshot-once", fixture));
  const std::string& capture = fixture.text;
  const json& scenario = fixture.scenario;
  // The version comes from the system's numbers, so it reads as sw_vers
  // prints it, whatever the language of the session.
  std::string version = output({"/usr/bin/sw_vers", "-productVersion"});
  while (!version.empty() && version.back() == '\n') version.pop_back();
  ASSERT_FALSE(version.empty());
  EXPECT_NE(scenario.value("about", "").find(" on macOS " + version + " at "), std::string::npos)
      << scenario["about"] << " (sw_vers: " << version << ")";
  json root;
  for (const json& app : scenario.value("apps", json::array())) {
    if (app.contains("ui")) root = app["ui"];
  }
  ASSERT_TRUE(root.contains("AXMenuBar")) << capture.substr(0, 4000);
  ASSERT_TRUE(root.contains("AXWindows")) << capture.substr(0, 4000);

  Tree tree;
  walk(root, tree);
  std::vector<std::string> ids = tree.ids;
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id defined twice";
  for (const std::string& ref : tree.refs) {
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), ref)) << "a ref to no node: " << ref;
  }
  const auto count = [&](const std::string& role, const std::string& title) {
    return std::count_if(tree.nodes.begin(), tree.nodes.end(),
                         [&](const auto& n) { return n.first == role && (title.empty() || n.second == title); });
  };
  EXPECT_EQ(count("AXMenuBar", ""), 1);
  EXPECT_EQ(count("AXWindow", "Timeline: Sequence 01"), 1);
  EXPECT_EQ(count("AXMenuItem", "Synchronize..."), 1);
}

}  // namespace
