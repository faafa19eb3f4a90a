// The one simulated desktop of the process: loading a scenario, and the
// first use that loads CLAPPER_SCENARIO or the built-in desktop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/scenario_bound.h"
#include "platform/sim/desktop.h"
#include "platform/sim/log.h"

namespace platform::sim {

// The one simulated desktop of the process.
struct World {
  std::optional<Desktop> desktop;
  ActionLog log;
  std::uint64_t generation = 0;
  bool actionsFileChosen = false;  // by a test, or at the first load from CLAPPER_ACTIONS
};

World& world();

// Replaces the desktop; the clock, counts and action lines start afresh.
// The first one opens the actions file that CLAPPER_ACTIONS names, unless a
// test chose one (LoadError when it cannot be opened).
void install(World& world, Scenario scenario);

// The stats line into the actions file in use, then path ("": none) in its place.
void useActionsFile(World& world, const std::string& path);

// The whole file, or LoadError: also for a file that is not a regular file
// (the null device aside), or one larger than maxScenarioBytes.
std::string readFile(const std::string& path);

// The desktop of the world, loading CLAPPER_SCENARIO or the built-in one on
// first use (exit 2 when it cannot be loaded).
Desktop& loadedDesktop(World& world);

struct Entered {
  World& world;
  Desktop& desktop;
};

// Where every call into the desktop begins: the desktop loaded, and what
// was due by its clock applied.
Entered enter();

}  // namespace platform::sim
