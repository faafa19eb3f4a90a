// Test support: runs the built clapper (or another of the programs) as a
// child process.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace clapper::testing {

struct ChildResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
  std::vector<std::string> actions;  // CLAPPER_ACTIONS lines, stats line included
  long liveObjects = -1;             // CLAPPER_LIVE_OBJECTS: written only by the builds on platform/mac
};

struct Child {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  bool closedStdout = false;             // standard output is a pipe nobody reads
  bool noStdout = false;                 // descriptor 1 is not open at all
  long memoryLimit = 0;                  // bytes of address space, where the system enforces it; 0: no limit
  const char* program = CLAPPER_BINARY;  // clapper on the simulated desktop, unless another is named
};

ChildResult runClapper(const Child& child);

// The child run at limits of its address space across the band where it
// starts but may not finish: from the lowest at which the dynamic loader
// maps it (below, status 127) to a little past the lowest at which it has
// `finished`, 8 KiB apart or as far as 128 steps span the band. Each step
// with its limit in bytes; none when it does not load even at 1 GiB.
std::vector<std::pair<long, ChildResult>> acrossMemoryLimits(Child child,
                                                             const std::function<bool(const ChildResult&)>& finished);

// What differs between a run on a build of platform/mac on the simulated
// desktop (clapper-mac-on-sim, snapshot-mac-on-sim) and the same run on the
// simulated build: status, output, standard error or action lines, byte for
// byte, or Core Foundation objects left alive at its end; "" for nothing.
std::string macDifference(const ChildResult& mac, const ChildResult& sim);

}  // namespace clapper::testing
