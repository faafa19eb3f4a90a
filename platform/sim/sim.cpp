// The test access of sim.h.
#include "platform/sim/sim.h"

#include "platform/sim/world.h"

namespace platform::sim {

void load(const std::string& text, const std::string& name) { install(world(), parseScenario(text, name)); }

void loadFile(const std::string& path) { install(world(), parseScenario(readFile(path), path)); }

void setActionsFile(const std::string& path) { useActionsFile(world(), path); }

const std::vector<std::string>& actions() { return world().log.lines; }

Counts counts() { return world().log.counts; }

void keepReads(bool keep) { world().log.keepReads = keep; }

const std::vector<std::string>& reads() { return world().log.reads; }

std::string statsLine() {
  const World& world = sim::world();
  return statsText(world.log.counts, world.desktop ? world.desktop->now : 0);
}

}  // namespace platform::sim
