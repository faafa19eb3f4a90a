// Every scenario of scenarios/, run with the trace and replayed from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "testing/scenario_files.h"
#include "trace/test_replay.h"

namespace {

std::vector<std::string> scenarioFiles() {
  if (const char* one = std::getenv("SCENARIO_FILE")) return {one};
  return test::scenarioFiles(SCENARIO_DIR);
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, ReplaysFromItsTrace) {
  const nlohmann::json scenario = nlohmann::json::parse(test::readFile(GetParam()).value_or("{}"));
  if (!scenario.contains("expect")) GTEST_SKIP() << "no arguments to run it with";
  const auto args = scenario["expect"].value("args", std::vector<std::string>{});
  EXPECT_EQ(trace::testing::replayDifference(GetParam(), args), "");
}

#ifdef CLAPPER_MAC_ON_SIM_BINARY
TEST_P(Scenario, ReplaysARunOnAMacClockAlongItsPath) {
  const nlohmann::json scenario = nlohmann::json::parse(test::readFile(GetParam()).value_or("{}"));
  if (!scenario.contains("expect")) GTEST_SKIP() << "no arguments to run it with";
  const auto args = scenario["expect"].value("args", std::vector<std::string>{});
  EXPECT_EQ(trace::testing::macClockDifference(GetParam(), args), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(Files, Scenario, ::testing::ValuesIn(scenarioFiles()), test::scenarioName);

}  // namespace
