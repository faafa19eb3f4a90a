// The real clapper against the fixture application on a real Mac: for each
// mode of the fixture, the report clapper prints and what the fixture saw.
// Needs the Accessibility permission of the process that runs the tests
// (the terminal, or CI's runner); without it every case is skipped.
#include <ApplicationServices/ApplicationServices.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "clapper/premiere.h"
#include "platform/platform.h"

extern char** environ;

namespace {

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

std::vector<std::string> lines(const std::string& path) {
  std::vector<std::string> found;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) found.push_back(line);
  return found;
}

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

std::string joined(const std::vector<std::string>& list) {
  std::string text;
  for (const auto& item : list) text += "  " + item + "\n";
  return text;
}

std::vector<char*> argv(std::vector<std::string>& args) {
  std::vector<char*> pointers;
  for (auto& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The process ids that the workspace lists with Premiere's bundle prefix.
// Its list changes only while the main run loop runs, so it runs a little
// before each look.
std::vector<pid_t> premieres() {
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
  std::vector<pid_t> pids;
  for (const auto& app : platform::runningApplications()) {
    if (platform::bundleIdentifier(app).value_or("").rfind(clapper::premierePrefix, 0) == 0) {
      pids.push_back(platform::processIdentifier(app));
    }
  }
  return pids;
}

// Waits up to 10 seconds until the workspace lists pid as a Premiere, or no
// longer lists it.
bool listed(pid_t pid, bool wanted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    const auto pids = premieres();
    if ((std::find(pids.begin(), pids.end(), pid) != pids.end()) == wanted) return true;
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// The fixture for one case: started at once, ended on leaving, and gone
// from the workspace before the next case looks for a Premiere.
class Premiere {
 public:
  Premiere(const std::string& mode, const std::string& log) {
    std::vector<std::string> args{FIXTURE_BINARY, "--mode", mode, "--log", log};
    auto pointers = argv(args);
    if (posix_spawn(&pid_, FIXTURE_BINARY, nullptr, nullptr, pointers.data(), environ) != 0) pid_ = -1;
  }
  ~Premiere() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    listed(pid_, false);
  }
  Premiere(const Premiere&) = delete;
  Premiere& operator=(const Premiere&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A program's standard output, once it has exited; args[0] is its path, and
// env adds NAME=value entries to the test's own environment. A program still
// running after two minutes is killed, and the text says so: no case here
// takes half that long, but a run that waits for Premiere may take fifteen.
std::string output(std::vector<std::string> args, std::vector<std::string> env = {}) {
  auto pointers = argv(args);
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  auto environment = argv(env);
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, pointers.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{out[0], POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (started == 0) kill(pid, SIGKILL);
      text += "\n(" + args[0] + " killed after two minutes)";
      break;
    }
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  if (started == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  return text;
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

// Waits until the fixture has built its menus and the workspace lists it.
::testing::AssertionResult ready(const Premiere& premiere, const std::string& log, const std::string& mode) {
  if (premiere.pid() <= 0) return ::testing::AssertionFailure() << "the fixture did not start";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (lines(log).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The first line; a validating menu may add its own lines at any time.
  const std::vector<std::string> first = lines(log);
  if (first.empty() || first.front() != "ready " + mode) {
    return ::testing::AssertionFailure() << "the fixture did not get ready:\n" << joined(lines(log));
  }
  if (!listed(premiere.pid(), true)) {
    return ::testing::AssertionFailure() << "the workspace does not list the fixture under " << clapper::premierePrefix;
  }
  return ::testing::AssertionSuccess();
}

class EndToEnd : public OnTheDesktop, public ::testing::WithParamInterface<Case> {};

TEST_P(EndToEnd, ReportAndFixtureAgree) {
  const Case& c = GetParam();
  const std::string log = std::string(E2E_LOG_DIR) + "/fixture-" + c.name + ".log";
  std::remove(log.c_str());
  Premiere premiere(c.mode, log);
  ASSERT_TRUE(ready(premiere, log, c.mode));

  std::vector<std::string> args = c.args;
  args.insert(args.begin(), CLAPPER_BINARY);
  const std::string out = output(args);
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
  Premiere premiere("normal", log);
  ASSERT_TRUE(ready(premiere, log, "normal"));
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
