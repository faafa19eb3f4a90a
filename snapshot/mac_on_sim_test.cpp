// snapshot on platform/mac's C++ and the simulated desktop writes the file,
// the progress and the action lines of the simulated build, byte for byte
// but for the time of day.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "clapper/testing.h"

namespace {

struct Case {
  const char* scenario;
  std::vector<std::string> args;
};

TEST(MacOnSim, CapturesAsTheSimulatedBuild) {
  const Case cases[] = {
      {"default", {}},
      {"default", {"--redact", "--depth", "3", "--elements", "200"}},
      {"lang-japanese", {"--watch", "2"}},
      {"hostile-hang", {"--timeout", "0.5"}},
      {"hostile-cycle", {}},
      {"fail-permission", {}},
      {"ok-stall-select-all", {"--watch", "3"}},
  };
  const std::regex when(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  for (const Case& c : cases) {
    clapper::testing::Child child;
    child.program = SNAPSHOT_BINARY;
    child.args = c.args;
    child.env = {{"CLAPPER_SCENARIO", std::string(SCENARIO_DIR) + "/" + c.scenario + ".json"}};
    clapper::testing::ChildResult sim = clapper::testing::runClapper(child);
    child.program = SNAPSHOT_MAC_ON_SIM_BINARY;
    clapper::testing::ChildResult mac = clapper::testing::runClapper(child);
    // The one thing a capture takes from the wall clock: when it was made.
    for (std::string* out : {&sim.out, &mac.out}) *out = std::regex_replace(*out, when, "TIME");
    EXPECT_NE(sim.out, "") << c.scenario;
    EXPECT_EQ(clapper::testing::macDifference(mac, sim), "") << c.scenario;
  }
}

}  // namespace
