// Test support: runs the built clapper as a child process.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace clapper::testing {

struct ChildResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
  std::vector<std::string> actions;  // CLAPPER_ACTIONS lines, stats line included
  long liveObjects = -1;             // CLAPPER_LIVE_OBJECTS, written by clapper-mac-on-sim only
};

struct Child {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  bool closedStdout = false;  // standard output is a pipe nobody reads
  bool noStdout = false;      // descriptor 1 is not open at all
  long memoryLimit = 0;       // bytes of address space, where the system enforces it; 0: no limit
  const char* program = CLAPPER_BINARY;
};

ChildResult runClapper(const Child& child);

#ifdef CLAPPER_MAC_ON_SIM_BINARY
// The child run again as `mac`, the program built on platform/mac and the
// simulated desktop: "" when it gives sim's status, output, standard error
// and action lines byte for byte and ends with no Core Foundation object
// alive, else what differs. sim is the child's outcome on the simulated build.
std::string differenceOnMac(Child child, const Outcome& sim, const char* mac = CLAPPER_MAC_ON_SIM_BINARY);
#endif

}  // namespace clapper::testing
