// Test access to the simulated desktop.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/log.h"
#include "platform/sim/place.h"

namespace platform::sim {

// Replace the desktop with the scenario in text (name stands for the file in
// errors). The clock restarts at 0, counts and action lines are cleared.
// Throws LoadError and leaves the previous desktop in place on failure.
void load(const std::string& text, const std::string& name = "<text>");
void loadFile(const std::string& path);

// The file that receives each action line as it happens and the stats line
// when its runs end: at exit, or when another file (or none, "") takes its
// place. Unless one is set first, the first load opens the file that
// CLAPPER_ACTIONS names. Throws LoadError when the file cannot be opened (a
// FIFO that no one reads among them), and keeps the one in use.
void setActionsFile(const std::string& path);

// The action lines written so far, without the stats line.
const std::vector<std::string>& actions();

Counts counts();

// "stats reads=N actions=N keys=N elapsed=SECONDS"
std::string statsLine();

// The names of the attributes read since the desktop was loaded, in order,
// failed reads too; kept only while keepReads(true) holds, for the tests
// that ask which attributes a run reads.
void keepReads(bool keep);
const std::vector<std::string>& reads();

}  // namespace platform::sim
