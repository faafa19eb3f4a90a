// Test support: snapshot run in this process on a simulated desktop.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "ax/test_desktop.h"
#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"
#include "snapshot/program.h"

namespace snapshot::testing {

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// Loads the scenario text and runs snapshot with args on it.
inline Output capture(const std::string& scenario, const std::vector<std::string>& args = {}) {
  platform::sim::load(scenario);
  std::ostringstream out, err;
  Output c;
  c.status = run(args, out, err);
  c.out = out.str();
  c.err = err.str();
  return c;
}

// The capture as the simulated desktop loads it; throws LoadError.
inline platform::sim::Scenario loaded(const Output& c) { return platform::sim::parseScenario(c.out, "<capture>"); }

using ax::testing::testPid;

// One Premiere (testPid) with the given ui, plus rules and top-level keys.
inline std::string premiere(const std::string& ui, const std::string& rules = "[]", const std::string& extra = "") {
  return ax::testing::desktopText(ui, rules, extra);
}

}  // namespace snapshot::testing
