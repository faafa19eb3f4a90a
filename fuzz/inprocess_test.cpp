// The in-process run against the program itself, and the promise checker
// against the faults it is there to catch.
#include "fuzz/inprocess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "clapper/testing.h"
#include "testing/read_file.h"

namespace {

using clapper::testing::brokenPromise;
using clapper::testing::InProcess;
using clapper::testing::runInProcess;

// The parameter is a file name within SCENARIO_DIR.
class SameAsTheProgram : public ::testing::TestWithParam<const char*> {};

// The child process is the reference: its output and action lines are what the in-process run must
// reproduce exactly.
TEST_P(SameAsTheProgram, ReportActionsAndStats) {
  const std::string path = std::string(SCENARIO_DIR) + "/" + GetParam();
  const std::string text = test::readFile(path).value();
  // The scenario must have an "expect" object; if that has no "args", clapper runs without
  // arguments.
  const std::vector<std::string> args = nlohmann::json::parse(text)["expect"].value("args", std::vector<std::string>{});

  // The child gets the path through its environment, while the in-process run gets the text
  // already read from the same file.
  const clapper::testing::ChildResult child = clapper::testing::runClapper({args, {{"CLAPPER_SCENARIO", path}}});
  ASSERT_EQ(child.status, 0);
  // The process id keeps test processes running at the same time from sharing one file.
  const std::string actionsFile = ::testing::TempDir() + "inprocess-actions-" + std::to_string(getpid());
  // Twice in one process: nothing of the first run may reach the second.
  for (int round = 0; round < 2; ++round) {
    // Removes what the previous round wrote, so the comparison sees the lines of this round alone.
    unlink(actionsFile.c_str());
    const InProcess run = runInProcess(text, args, actionsFile);
    EXPECT_EQ(run.loadError, "");
    EXPECT_EQ(run.report + "\n", child.out);
    EXPECT_EQ(test::readLines(actionsFile), child.actions) << "the stats line included";
    // Stops the test here on an empty list, because end() - 1 below would then be undefined.
    ASSERT_FALSE(child.actions.empty());
    // The child's last line is the stats line, which run.actions leaves out: three lines from the
    // child must match two here.
    EXPECT_EQ(run.actions, std::vector<std::string>(child.actions.begin(), child.actions.end() - 1));
    EXPECT_EQ(brokenPromise(run), "");
  }
  unlink(actionsFile.c_str());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SameAsTheProgram,
                         ::testing::Values("default.json", "fail-alert-ok-cancel.json", "fail-permission.json",
                                           "fail-timeout-long-run.json", "hostile-hang-alert.json"));

TEST(InProcess, AScenarioThatDoesNotLoadRunsNothing) {
  const InProcess run = runInProcess(R"({"apps": [{"pid": "seven"}]})", {});
  // Searching backwards from position 0 can match only at the start, so this demands the prefix
  // that runInProcess gives as the scenario's name.
  EXPECT_EQ(run.loadError.rfind("<input>: ", 0), 0u) << run.loadError;
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(brokenPromise(run), "");
}

// A failure with a known code, its own message and two times for two steps.
const std::string good = R"({"ok":false,"error":"menu","message":"В менюто на Premiere няма Synchronize.",)"
                         R"("steps":["premiere x pid 1","menu"],"times":[0.0,0.5],"dialog":[]})";

// loadError stays empty, so the checker goes on to the report.
InProcess output(const std::string& report) {
  InProcess run;
  run.report = report;
  return run;
}

TEST(Promise, HoldsForAWellFormedReport) { EXPECT_EQ(brokenPromise(output(good)), ""); }

TEST(Promise, CatchesEachWayOfBreakingIt) {
  // The cases without a line feed follow the checker's rules: no JSON at all, five keys, seven
  // keys, then lengths, times, codes and messages. "failed" with an empty message is caught by the
  // agreement of ok and message, before its code is looked up.
  const std::vector<InProcess> broken = {
      output(good + "\n"),
      output(good + "\n" + good),
      output(""),
      output(R"({"ok":true,"error":"","message":"","steps":[],"times":[]})"),
      output(R"({"ok":true,"error":"","message":"","steps":[],"times":[],"dialog":[],"x":1})"),
      output(R"({"ok":true,"error":"","message":"","steps":["a"],"times":[],"dialog":[]})"),
      output(R"({"ok":true,"error":"","message":"","steps":["a"],"times":[-0.1],"dialog":[]})"),
      output(R"({"ok":true,"error":"","message":"","steps":["a","b"],"times":[0.5,0.4],"dialog":[]})"),
      output(R"({"ok":true,"error":"menu","message":"","steps":[],"times":[],"dialog":[]})"),
      output(R"({"ok":false,"error":"lost","message":"x","steps":[],"times":[],"dialog":[]})"),
      output(R"({"ok":false,"error":"menu","message":"x","steps":[],"times":[],"dialog":[]})"),
      output(R"({"ok":false,"error":"failed","message":"","steps":[],"times":[],"dialog":[]})"),
      output(R"({"ok":true,"error":"","message":"","steps":[1],"times":[0],"dialog":[]})"),
  };
  // Asks only that some fault is named, not which one.
  for (const InProcess& run : broken) EXPECT_NE(brokenPromise(run), "") << run.report;
  InProcess twoLines;
  twoLines.loadError = "<input>: line 1\nline 2";
  EXPECT_NE(brokenPromise(twoLines), "");
}

}  // namespace
