// Runs every scenario of scenarios/ that carries an expectation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "clapper/testing.h"
#include "testing/attributes.h"
#include "testing/expectation.h"
#include "testing/read_file.h"
#include "testing/scenario_files.h"

namespace {

using nlohmann::json;

// SCENARIO_FILE names one scenario to run; without it, every one is run.
std::vector<std::string> scenarioFiles() {
  if (const char* one = std::getenv("SCENARIO_FILE")) return {one};
  return test::scenarioFiles(SCENARIO_DIR);
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, RunsAsExpected) {
  const std::string path = GetParam();
  const std::optional<std::string> text = test::readFile(path);
  ASSERT_TRUE(text) << "cannot read " << path;
  const json scenario = json::parse(*text);
  for (const std::string& problem : test::unknownAttributes(scenario)) ADD_FAILURE() << path << ": " << problem;
  clapper::testing::Child child;
  child.env = {{"CLAPPER_SCENARIO", path}};
  // A file here that checks nothing passes unseen, and so does one that
  // does not load when its expect is the key misspelt (expct).
  if (!scenario.contains("expect")) {
    const clapper::testing::ChildResult loaded = clapper::testing::runClapper(child);
    FAIL() << path << ": no expect, so nothing is checked"
           << (loaded.status == 2 ? "; it does not load: " + loaded.err : "");
  }
  const json& expect = scenario["expect"];
  for (const std::string& problem : test::unknownExpectKeys(expect)) ADD_FAILURE() << path << ": " << problem;

  child.args = expect.value("args", std::vector<std::string>{});
  const clapper::testing::ChildResult outcome = clapper::testing::runClapper(child);

  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  ASSERT_FALSE(outcome.out.empty());
  ASSERT_EQ(outcome.out.back(), '\n');
  ASSERT_EQ(outcome.out.find('\n'), outcome.out.size() - 1) << "more than one line";
  const json report = json::parse(outcome.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  std::vector<std::string> known(std::begin(test::reportKeys), std::end(test::reportKeys));
  std::sort(keys.begin(), keys.end());
  std::sort(known.begin(), known.end());
  EXPECT_EQ(keys, known);

  const json wanted = expect.value("report", json::object());
  for (const auto& [key, want] : wanted.items()) {
    if (key == "times") {
      ASSERT_EQ(report["times"].size(), want.size()) << report["times"];
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(report["times"][i].get<double>(), want[i].get<double>(), 1e-9)
            << "times[" << i << "] of " << report["steps"];
      }
    } else {
      EXPECT_EQ(report[key], want) << key;
    }
  }

  ASSERT_FALSE(outcome.actions.empty());
  const std::string stats = outcome.actions.back();
  ASSERT_EQ(stats.rfind("stats ", 0), 0u) << stats;
  const std::vector<std::string> actions(outcome.actions.begin(), outcome.actions.end() - 1);
  if (expect.contains("actions")) {
    EXPECT_EQ(json(actions), expect["actions"]);
  }
  if (expect.contains("maxReads")) {
    const long reads = std::stol(stats.substr(stats.find("reads=") + 6));
    EXPECT_LE(reads, expect["maxReads"].get<long>()) << stats;
  }
  if (expect.contains("elapsed")) {
    // What the run waited after its last step shows nowhere else.
    const double elapsed = std::stod(stats.substr(stats.find("elapsed=") + 8));
    EXPECT_NEAR(elapsed, expect["elapsed"].get<double>(), 1e-9) << stats;
  }
}

#ifdef CLAPPER_MAC_ON_SIM_BINARY
// platform/mac's own logic (conversions, ownership, error codes, timeouts,
// keys, the clock) on the simulated desktop answers as the simulated build.
TEST_P(Scenario, RunsTheSameOnMacCode) {
  const std::string path = GetParam();
  const json scenario = json::parse(test::readFile(path).value_or("{}"));
  clapper::testing::Child child;
  child.args = scenario.value("expect", json::object()).value("args", std::vector<std::string>{});
  child.env = {{"CLAPPER_SCENARIO", path}};
  const clapper::testing::ChildResult sim = clapper::testing::runClapper(child);
  // Two refusals of a file that does not load are alike, and compare nothing.
  ASSERT_EQ(sim.status, 0) << sim.err;
  child.program = CLAPPER_MAC_ON_SIM_BINARY;
  EXPECT_EQ(clapper::testing::macDifference(clapper::testing::runClapper(child), sim), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(Files, Scenario, ::testing::ValuesIn(scenarioFiles()), test::scenarioName);

}  // namespace
