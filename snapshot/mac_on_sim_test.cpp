// snapshot on platform/mac's C++ and the simulated desktop writes the file,
// the progress and the action lines of the simulated build, byte for byte.
#include <gtest/gtest.h>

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
  for (const Case& c : cases) {
    clapper::testing::Child child;
    child.program = SNAPSHOT_BINARY;
    child.args = c.args;
    child.env = {{"CLAPPER_SCENARIO", std::string(SCENARIO_DIR) + "/" + c.scenario + ".json"}};
    const auto sim = clapper::testing::runClapper(child);
    EXPECT_NE(sim.out, "") << c.scenario;
    EXPECT_EQ(clapper::testing::differenceOnMac(child, sim, SNAPSHOT_MAC_ON_SIM_BINARY), "") << c.scenario;
  }
}

}  // namespace
