// clapper with CLAPPER_TRACE as a program: what it writes where, when the
// trace cannot be written, on a signal, redacted, and how large it grows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <fstream>
#include <regex>
#include <nlohmann/json.hpp>

#include "testing/child.h"
#include "testing/sanitizers.h"
#include "trace/test_replay.h"

namespace {

using clapper::testing::ChildResult;
using trace::testing::run;

std::string scenario(const std::string& name) { return std::string(SCENARIO_DIR) + "/" + name + ".json"; }

// Targets that are no file to replace, each one line on standard error and
// the run as without the trace: a file that is missing its folder, one that
// nobody reads and would hold the run for ever, a device, the files the run
// reads and writes itself (also through a link), a name with a line feed.
TEST(Program, ATraceThatCannotBeWrittenIsOneLineOnStandardError) {
  const trace::testing::Folder folder;
  const std::filesystem::path& f = folder.path;
  const std::string desktop = (f / "desktop.json").string(), actions = (f / "actions.txt").string();
  const std::string fifo = (f / "fifo").string(), link = (f / "link.json").string();
  std::filesystem::copy_file(scenario("default"), desktop);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(desktop, link);
  const std::string original = test::readFile(desktop).value();
  const auto args = std::vector<std::string>{"Sequence 01", "--select-all"};
  const std::vector<std::pair<std::string, std::string>> env = {{"CLAPPER_SCENARIO", desktop},
                                                                {"CLAPPER_ACTIONS", actions}};
  const auto plain = run(CLAPPER_BINARY, args, env);
  // Each run appends its lines to it.
  const std::string plainActions = test::readFile(actions).value_or("");
  ASSERT_EQ(plain.status, 0);
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent/trace.json", "/nonexistent/trace.json was not written: No such file or directory"},
      {fifo, fifo + " was not written: not a regular file or a folder"},
      {"/dev/null", "/dev/null was not written: not a regular file or a folder"},
      {desktop, desktop + " was not written: it is the file of CLAPPER_SCENARIO"},
      {link, link + " was not written: it is the file of CLAPPER_SCENARIO"},
      {actions, actions + " was not written: it is the file of CLAPPER_ACTIONS"},
      {"/nonexistent\nfolder/trace.json", "/nonexistent\\nfolder/trace.json was not written: No such file or directory"},
  };
  for (const auto& [target, line] : cases) {
    SCOPED_TRACE(target);
    auto traced = env;
    traced.emplace_back("CLAPPER_TRACE", target);
    std::filesystem::remove(actions);
    const auto r = run(CLAPPER_BINARY, args, traced);
    EXPECT_EQ(r.status, plain.status);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, "clapper: the trace " + line + "\n");
    EXPECT_EQ(test::readFile(actions), plainActions);
    EXPECT_EQ(test::readFile(desktop), original);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// The trace replaces the file it is aimed at as a whole: another name of
// that file (a hard link) and the file a symbolic link points to keep what
// they held, and no temporary file is left beside it. It is the user's alone.
TEST(Program, ATraceReplacesItsFileAndNothingThatLinksTo) {
  const trace::testing::Folder folder;
  const std::filesystem::path& f = folder.path;
  const std::string hard = (f / "trace.json").string(), other = (f / "other-name.json").string();
  const std::string pointed = (f / "pointed.json").string(), symbolic = (f / "symbolic.json").string();
  std::ofstream(hard) << "old";
  ASSERT_EQ(::link(hard.c_str(), other.c_str()), 0);
  std::ofstream(pointed) << "old";
  std::filesystem::create_symlink(pointed, symbolic);
  for (const std::string& target : {hard, symbolic}) {
    SCOPED_TRACE(target);
    const auto r = run(CLAPPER_BINARY, {"Sequence 01", "--select-all"}, {{"CLAPPER_TRACE", target}});
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(nlohmann::json::parse(test::readFile(target).value_or(""), nullptr, false).is_object());
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  EXPECT_EQ(test::readFile(other), "old");
  EXPECT_EQ(test::readFile(pointed), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(f)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"other-name.json", "pointed.json", "symbolic.json", "trace.json"}));
}

// A folder as the target: each run adds a file of its own, named by the
// UTC time and its pid, that replaces none, and the folder keeps the newest
// 20 of that naming; nothing else there is touched.
TEST(Program, AFolderGetsANewTraceForEachRunAndKeepsTheNewest20) {
  const trace::testing::Folder folder;
  const std::filesystem::path& f = folder.path;
  const auto old = [](int i) { return "clapper-20200101T0000" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "Z-7.json"; };
  for (int i = 0; i < 25; ++i) std::ofstream(f / old(i)) << "old " << i;
  const std::vector<std::string> others = {"notes.txt", "clapper-report.json", "clapper-20200101T000000Z-x.json"};
  for (const std::string& other : others) std::ofstream(f / other) << "other";
  std::filesystem::create_directory(f / "clapper-19990101T000000Z-1.json");
  for (int i = 0; i < 2; ++i) {
    const auto r = run(CLAPPER_BINARY, {"Sequence 01", "--select-all"}, {{"CLAPPER_TRACE", f.string()}});
    EXPECT_EQ(r.err, "");
  }
  std::vector<std::string> kept, fresh;
  for (const auto& entry : std::filesystem::directory_iterator(f)) {
    const std::string name = entry.path().filename().string();
    if (std::find(others.begin(), others.end(), name) != others.end()) continue;
    kept.push_back(name);
    if (name.starts_with("clapper-2020")) continue;
    if (name.starts_with("clapper-1999")) {
      EXPECT_TRUE(entry.is_directory());
      continue;
    }
    fresh.push_back(name);
    EXPECT_TRUE(nlohmann::json::parse(test::readFile(entry.path()).value_or(""), nullptr, false).is_object()) << name;
    EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> want = {"clapper-19990101T000000Z-1.json"};
  for (int i = 7; i < 25; ++i) want.push_back(old(i));
  ASSERT_EQ(fresh.size(), 2u);
  const std::regex named(R"(clapper-\d{8}T\d{6}Z-\d+\.json)");
  for (const std::string& name : fresh) {
    EXPECT_TRUE(std::regex_match(name, named)) << name;
    want.push_back(name);
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(kept, want);
  for (const std::string& other : others) EXPECT_EQ(test::readFile(f / other), "other");
}

// Out of memory while the trace is written, the run is still done: the
// report, status 0 and one line that says so, with no temporary file left;
// before, while the run goes on, the run stops as without the trace.
TEST(Program, OutOfMemoryWhileTheTraceIsWrittenIsOneLineAndTheReport) {
#if !defined(__linux__) || defined(UNDER_ADDRESS_SANITIZER)
  GTEST_SKIP() << "a limit of the address space is enforced here only on Linux without the address sanitizer";
#else
  const trace::testing::Folder folder;
  const std::string path = (folder.path / "trace.json").string();
  clapper::testing::Child child{{"Sequence 01", "--select-all"}, {{"CLAPPER_TRACE", path}}};
  const auto whole = clapper::testing::runClapper(child);
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(whole.err, "");
  const auto finished = [&](const ChildResult& r) { return r.status == 0 && r.out == whole.out && r.err.empty(); };
  const std::string lost = "clapper: the trace " + path + " was not written: out of memory\n";
  int traceLost = 0;
  for (const auto& [limit, r] : clapper::testing::acrossMemoryLimits(child, finished)) {
    SCOPED_TRACE(std::to_string(limit >> 10) + " KiB");
    if (finished(r) || (r.status == 127 && r.out.empty())) continue;
    if (r.status == 3) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "clapper: out of memory\n");
      continue;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, whole.out);
    EXPECT_EQ(r.err, lost);
    ++traceLost;
  }
  EXPECT_GT(traceLost, 0) << "no limit ran out while the trace was written";
  for (const auto& entry : std::filesystem::directory_iterator(folder.path))
    EXPECT_EQ(entry.path().filename(), "trace.json");
#endif
}

// Killed at any moment while the trace replaces a good one, the file is the
// old trace or the new one, whole: never empty, never cut.
TEST(Program, SigkillAtAnyMomentLeavesTheOldTraceOrTheNewOne) {
  const trace::testing::Folder folder;
  const std::string path = (folder.path / "trace.json").string();
  ASSERT_EQ(run(CLAPPER_BINARY, {"Sequence 01", "--select-all"}, {{"CLAPPER_TRACE", path}}).err, "");
  const std::string good = test::readFile(path).value();
  for (int i = 0; i < 40; ++i) {
    test::Spawn spawn;
    spawn.program = CLAPPER_BINARY;
    spawn.args = {"Sequence 01", "--select-all"};
    spawn.env = {{"CLAPPER_TRACE", path}, {"SOURCE_DATE_EPOCH", "0"}};
    const test::Started child = test::start(spawn);
    ASSERT_GT(child.pid, 0);
    usleep(static_cast<useconds_t>(i * 500));
    kill(child.pid, SIGKILL);
    test::finish(child);
    EXPECT_EQ(test::readFile(path), good) << "after " << i * 500 << " µs";
  }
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

// The trace is written before the report, and SIGTERM while the report is
// held up in a pipe that nobody reads yet ends the run as without the trace:
// by the signal, with part of the report. The trace holds the whole report,
// and its replay prints it.
TEST(Program, OnSigtermDuringTheReportTheTraceIsWholeAndTheRunEndsAsWithoutIt) {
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
  const nlohmann::json trace = nlohmann::json::parse(test::readFile(tracePath).value_or("null"));
  kill(child.pid, SIGTERM);
  const std::string part = std::string(buffer, sizeof buffer) + test::readAll(child.out);
  const int status = test::finish(child).status;
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);

  ASSERT_TRUE(trace.is_object());
  const std::string whole = run(CLAPPER_BINARY, {"Sequence 01"}, {{"CLAPPER_SCENARIO", tracePath}}).out;
  EXPECT_EQ(nlohmann::json::parse(whole), trace["expect"]["report"]);
  EXPECT_LT(part.size(), whole.size());
  EXPECT_TRUE(whole.starts_with(part)) << "not the start of the report: " << part.substr(0, 300);
}

// Until the actions file shows the press of OK, for at most 30 s.
void awaitPressOfOk(const std::string& actionsPath) {
  std::string lines;
  for (int waited = 0; waited < 150'000 && lines.find("press ok\n") == std::string::npos; ++waited) {
    usleep(200);
    lines = test::readFile(actionsPath).value_or("");
  }
}

// SIGTERM as the run ends, while a large trace is being written: the run
// that printed nothing has a trace that says it ended before its report,
// and one that printed has its report in the trace.
TEST(Program, OnSigtermWhileTheTraceIsWrittenTheTraceAgreesWithWhatWasPrinted) {
  const trace::testing::Folder folder;
  nlohmann::ordered_json controls = nlohmann::ordered_json::array();
  for (int i = 0; i < 3000; ++i) controls.push_back({{"AXRole", "AXStaticText"}, {"AXValue", std::to_string(i) + std::string(200, 'y')}});
  const std::string desktop = (folder.path / "desktop.json").string();
  const std::string actionsPath = (folder.path / "actions.txt").string();
  const std::string tracePath = (folder.path / "trace.json").string();
  std::ofstream(desktop) << premiere(controls, {{{"close", "dialog"}}});
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::filesystem::remove(actionsPath);
    std::filesystem::remove(tracePath);
    const test::Started child = started(desktop, {{"CLAPPER_ACTIONS", actionsPath}, {"CLAPPER_TRACE", tracePath}});
    ASSERT_GT(child.pid, 0);
    // Pressing OK is the run's last action; the trace is written after it.
    awaitPressOfOk(actionsPath);
    kill(child.pid, SIGTERM);
    const std::string printed = test::readAll(child.out);
    test::finish(child);
    const nlohmann::json trace = nlohmann::json::parse(test::readFile(tracePath).value_or("null"));
    ASSERT_TRUE(trace.is_object());
    const bool ended = trace["about"].get<std::string>().find("before its report") != std::string::npos;
    EXPECT_EQ(ended, printed.empty()) << trace["about"];
    EXPECT_EQ(trace["expect"].contains("report"), !printed.empty());
  }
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
  awaitPressOfOk(actionsPath);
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
