// The in-process run against the program itself, and the promise checker
// against the faults it is there to catch.
#include "fuzz/inprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "clapper/testing.h"

namespace {

using clapper::testing::brokenPromise;
using clapper::testing::InProcess;
using clapper::testing::runInProcess;

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SameAsTheProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(SameAsTheProgram, ReportActionsAndStatus) {
  const std::string path = std::string(SCENARIO_DIR) + "/" + GetParam();
  const std::string text = slurp(path);
  const std::vector<std::string> args = nlohmann::json::parse(text)["expect"].value("args", std::vector<std::string>{});

  const clapper::testing::Outcome child = clapper::testing::runClapper({args, {{"CLAPPER_SCENARIO", path}}});
  // Twice in one process: nothing of the first run may reach the second.
  for (int round = 0; round < 2; ++round) {
    const InProcess run = runInProcess(text, args);
    EXPECT_EQ(run.loadError, "");
    EXPECT_EQ(run.status, child.status);
    EXPECT_EQ(run.out, child.out);
    ASSERT_FALSE(child.actions.empty());
    EXPECT_EQ(run.actions, std::vector<std::string>(child.actions.begin(), child.actions.end() - 1));
    EXPECT_EQ(brokenPromise(run), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SameAsTheProgram,
                         ::testing::Values("default.json", "fail-alert-ok-cancel.json", "fail-permission.json",
                                           "fail-timeout-long-run.json", "hostile-hang-alert.json"));

TEST(InProcess, AScenarioThatDoesNotLoadRunsNothing) {
  const InProcess run = runInProcess(R"({"apps": [{"pid": "seven"}]})", {});
  EXPECT_EQ(run.loadError.rfind("<input>: ", 0), 0u) << run.loadError;
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(brokenPromise(run), "");
}

TEST(InProcess, AnExitOutsideARunIsTheRealOne) { EXPECT_EXIT(std::exit(3), ::testing::ExitedWithCode(3), ""); }

const std::string good = R"({"ok":false,"error":"menu","message":"В менюто на Premiere няма Synchronize.",)"
                         R"("steps":["premiere x pid 1","menu"],"times":[0.0,0.5],"dialog":[]})";

InProcess output(const std::string& out, int status = 0) {
  InProcess run;
  run.status = status;
  run.out = out;
  return run;
}

TEST(Promise, HoldsForAWellFormedReport) { EXPECT_EQ(brokenPromise(output(good + "\n")), ""); }

TEST(Promise, CatchesEachWayOfBreakingIt) {
  const std::vector<InProcess> broken = {
      output(good + "\n", 1),
      output(good),
      output(good + "\n" + good + "\n"),
      output("\n"),
      output(R"({"ok":true,"error":"","message":"","steps":[],"times":[]})"
             "\n"),
      output(R"({"ok":true,"error":"","message":"","steps":[],"times":[],"dialog":[],"x":1})"
             "\n"),
      output(R"({"ok":true,"error":"","message":"","steps":["a"],"times":[],"dialog":[]})"
             "\n"),
      output(R"({"ok":true,"error":"","message":"","steps":["a"],"times":[-0.1],"dialog":[]})"
             "\n"),
      output(R"({"ok":true,"error":"","message":"","steps":["a","b"],"times":[0.5,0.4],"dialog":[]})"
             "\n"),
      output(R"({"ok":true,"error":"menu","message":"","steps":[],"times":[],"dialog":[]})"
             "\n"),
      output(R"({"ok":false,"error":"lost","message":"x","steps":[],"times":[],"dialog":[]})"
             "\n"),
      output(R"({"ok":false,"error":"menu","message":"x","steps":[],"times":[],"dialog":[]})"
             "\n"),
      output(R"({"ok":false,"error":"failed","message":"","steps":[],"times":[],"dialog":[]})"
             "\n"),
      output(R"({"ok":true,"error":"","message":"","steps":[1],"times":[0],"dialog":[]})"
             "\n"),
  };
  for (const InProcess& run : broken) EXPECT_NE(brokenPromise(run), "") << run.status << " " << run.out;
  InProcess twoLines;
  twoLines.loadError = "<input>: line 1\nline 2";
  EXPECT_NE(brokenPromise(twoLines), "");
}

}  // namespace
