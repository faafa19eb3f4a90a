// clapper with CLAPPER_TRACE as a program: what it writes where, when the
// trace cannot be written, on a signal, redacted, and how large it grows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "testing/child.h"
#include "trace/test_replay.h"

namespace {

using trace::testing::run;

std::string scenario(const std::string& name) { return std::string(SCENARIO_DIR) + "/" + name + ".json"; }

TEST(Program, ATraceThatCannotBeWrittenIsOneLineOnStandardError) {
  const auto args = std::vector<std::string>{"Sequence 01", "--select-all"};
  const auto plain = run(CLAPPER_BINARY, args, {});
  const auto traced = run(CLAPPER_BINARY, args, {{"CLAPPER_TRACE", "/nonexistent/trace.json"}});
  EXPECT_EQ(traced.status, plain.status);
  EXPECT_EQ(traced.out, plain.out);
  EXPECT_EQ(traced.actions, plain.actions);
  EXPECT_EQ(traced.err, "clapper: the trace /nonexistent/trace.json was not written: No such file or directory\n");
}

// Premiere with Clip → Synchronize..., whose press opens a dialog of the
// given controls with Audio and OK after them: pressing Audio chooses it,
// and pressing OK does what okDoes holds.
std::string premiere(nlohmann::ordered_json controls, const nlohmann::ordered_json& okDoes) {
  controls.push_back({{"id", "audio"}, {"AXRole", "AXRadioButton"}, {"AXTitle", "Audio"}, {"AXValue", 0}});
  controls.push_back({{"id", "ok"}, {"AXRole", "AXButton"}, {"AXTitle", "OK"}});
  nlohmann::ordered_json text = nlohmann::ordered_json::parse(R"({"apps": [{"bundle": "com.adobe.PremierePro.25", "pid": 4242, "ui": {
    "AXRole": "AXApplication", "AXWindows": [{"id": "main", "AXRole": "AXWindow", "AXSubrole": "AXStandardWindow"}],
    "AXMenuBar": {"AXRole": "AXMenuBar", "AXChildren": [{"AXRole": "AXMenuBarItem", "AXTitle": "Clip", "AXChildren": [
      {"AXRole": "AXMenu", "AXChildren": [{"id": "sync", "AXRole": "AXMenuItem", "AXTitle": "Synchronize...", "AXEnabled": true}]}]}]}}}],
    "rules": [{"on": {"press": "audio"}, "do": [{"set": "audio", "attr": "AXValue", "value": 1}]}]})");
  text["rules"].push_back({{"on", {{"press", "sync"}}},
                           {"do", {{{"open", {{"id", "dialog"}, {"AXRole", "AXWindow"}, {"AXSubrole", "AXDialog"},
                                              {"AXTitle", "Synchronize Clips"}, {"AXChildren", controls}}}}}}});
  text["rules"].push_back({{"on", {{"press", "ok"}}}, {"do", okDoes}});
  return text.dump();
}

// clapper "Sequence 01" on that desktop, its report in a pipe.
test::Started started(const std::string& desktop, std::vector<std::pair<std::string, std::string>> env) {
  test::Spawn spawn;
  spawn.program = CLAPPER_BINARY;
  spawn.args = {"Sequence 01"};
  env.emplace_back("CLAPPER_SCENARIO", desktop);
  spawn.env = std::move(env);
  spawn.out = test::Stream::pipe;
  return test::start(spawn);
}

// The report is held up in a pipe that nobody reads yet when SIGTERM comes:
// the trace is still written whole, and the process ends by the signal.
TEST(Program, OnSigtermTheTraceIsWrittenAndTheProcessEndsByIt) {
  const trace::testing::Folder folder;
  // A dialog whose dump is far more than a pipe holds.
  nlohmann::ordered_json controls = nlohmann::ordered_json::array();
  for (int i = 0; i < 240; ++i) controls.push_back({{"AXRole", "AXStaticText"}, {"AXValue", std::string(300, 'y')}});
  const std::string desktop = (folder.path / "desktop.json").string();
  const std::string tracePath = (folder.path / "trace.json").string();
  std::ofstream(desktop) << premiere(controls, {{{"close", "dialog"}}});

  const test::Started child = started(desktop, {{"CLAPPER_TRACE", tracePath}});
  ASSERT_GT(child.pid, 0);
  char buffer[4096];
  const ssize_t n = read(child.out, buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  // Far more than a pipe holds is still to come.
  ASSERT_EQ(n, static_cast<ssize_t>(sizeof buffer));
  kill(child.pid, SIGTERM);
  const std::string report = std::string(buffer, sizeof buffer) + test::readAll(child.out);
  const int status = test::finish(child).status;
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);

  const nlohmann::json trace = nlohmann::json::parse(test::readFile(tracePath).value_or("null"));
  ASSERT_TRUE(trace.is_object());
  EXPECT_EQ(trace["expect"]["report"], nlohmann::json::parse(report));
  EXPECT_EQ(run(CLAPPER_BINARY, {"Sequence 01"}, {{"CLAPPER_SCENARIO", tracePath}}).out, report);
}

// SIGTERM in the middle of the run, while it waits for Premiere to finish
// (a window of 150 texts above a progress bar, read at every poll, so that
// the wait takes seconds): the trace of the run so far is written, nothing
// reaches standard output, the process ends by the signal, and the replay
// of the trace takes the actions the run had taken.
TEST(Program, OnSigtermMidRunTheTraceSoFarIsWrittenAndReplaysItsActions) {
  const trace::testing::Folder folder;
  nlohmann::ordered_json working = nlohmann::ordered_json::array();
  for (int i = 0; i < 150; ++i) working.push_back({{"AXRole", "AXStaticText"}, {"AXValue", "Analyzing clip " + std::to_string(i)}});
  working.push_back({{"AXRole", "AXProgressIndicator"}, {"AXValue", 0.5}});
  const std::string desktop = (folder.path / "desktop.json").string();
  const std::string actionsPath = (folder.path / "actions.txt").string();
  const std::string tracePath = (folder.path / "trace.json").string();
  std::ofstream(desktop) << premiere(nlohmann::ordered_json::array(),
                                     {{{"close", "dialog"}},
                                      {{"open", {{"id", "working"}, {"AXRole", "AXWindow"}, {"AXSubrole", "AXStandardWindow"},
                                                 {"AXTitle", "Working"}, {"AXChildren", working}}}}});

  const test::Started child = started(desktop, {{"CLAPPER_ACTIONS", actionsPath}, {"CLAPPER_TRACE", tracePath}});
  ASSERT_GT(child.pid, 0);
  // The OK button's press is the last action before the wait.
  std::string lines;
  for (int waited = 0; waited < 30'000 && lines.find("press ok\n") == std::string::npos; ++waited) {
    usleep(1000);
    lines = test::readFile(actionsPath).value_or("");
  }
  kill(child.pid, SIGTERM);
  const std::string report = test::readAll(child.out);
  const int status = test::finish(child).status;
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ", the run ended before the signal: " << report;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(report, "");

  const nlohmann::json trace = nlohmann::json::parse(test::readFile(tracePath).value_or("null"));
  ASSERT_TRUE(trace.is_object());
  EXPECT_NE(trace["about"].get<std::string>().find(", ended by signal 15 before its report"), std::string::npos)
      << trace["about"];
  EXPECT_EQ(trace["expect"], nlohmann::json({{"args", {"Sequence 01"}}}));
  std::vector<std::string> taken;
  std::istringstream taking(test::readFile(actionsPath).value_or(""));
  for (std::string line; std::getline(taking, line);) {
    if (!line.starts_with("stats ")) taken.push_back(line);
  }
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.back(), "press ok");
  const auto replay = run(CLAPPER_BINARY, {"Sequence 01"}, {{"CLAPPER_SCENARIO", tracePath}});
  ASSERT_GE(replay.actions.size(), taken.size());
  EXPECT_EQ(std::vector<std::string>(replay.actions.begin(), replay.actions.begin() + static_cast<long>(taken.size())),
            taken);
}

TEST(Program, ARedactedTraceHoldsNoTitleOfAWindowNorAnyText) {
  const trace::testing::Folder folder;
  const std::string path = (folder.path / "trace.json").string();
  const auto args = std::vector<std::string>{"Sequence 01"};
  const auto plain = run(CLAPPER_BINARY, args, {{"CLAPPER_SCENARIO", scenario("fail-return-key-error-alert")}});
  const auto traced = run(CLAPPER_BINARY, args,
                          {{"CLAPPER_SCENARIO", scenario("fail-return-key-error-alert")},
                           {"CLAPPER_TRACE", path},
                           {"CLAPPER_TRACE_REDACT", "1"}});
  EXPECT_EQ(traced.out, plain.out);
  const std::string text = test::readFile(path).value_or("");
  for (const char* hidden : {"Synchronize Clips", "no common audio", "Synchronizing"})
    EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;
  EXPECT_NE(text.find("\"Synchronixx xxxxx\""), std::string::npos) << "the Synchronize name stays, the rest is replaced";
  const nlohmann::json trace = nlohmann::json::parse(text);
  EXPECT_FALSE(trace["expect"].contains("report"));
  EXPECT_NE(trace["about"].get<std::string>().find("texts redacted"), std::string::npos);
  // The alert keeps the words that make it one, so the replay takes the run's path.
  const auto replay = run(CLAPPER_BINARY, args, {{"CLAPPER_SCENARIO", path}});
  EXPECT_EQ(replay.status, 0);
  EXPECT_EQ(replay.actions, plain.actions);
  EXPECT_EQ(nlohmann::json::parse(replay.out)["error"], "failed");
}

// What the README gives as the sizes of these traces, with room to spare:
// they grow with what changed, not with the reads.
TEST(Program, TracesOfARunThatNeverSettlesAndOfAHungPremiereStaySmall) {
  const trace::testing::Folder folder;
  const std::string path = (folder.path / "trace.json").string();
  const auto settles = run(CLAPPER_BINARY, {"Seq", "--select-all"},
                           {{"CLAPPER_SCENARIO", scenario("fail-timeout-long-run")}, {"CLAPPER_TRACE", path}});
  ASSERT_NE(settles.actions.back().find("reads=68"), std::string::npos) << settles.actions.back();
  EXPECT_LT(test::readFile(path).value_or("").size(), 16'000u);
  run(CLAPPER_BINARY, {"Sequence 01"}, {{"CLAPPER_SCENARIO", scenario("hostile-endless-hang")}, {"CLAPPER_TRACE", path}});
  EXPECT_LT(test::readFile(path).value_or("").size(), 128'000u);
}

}  // namespace
