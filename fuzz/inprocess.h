// Test support: whole clapper runs inside this process, for the fuzz targets
// and the property tests, which run far too many for a child process each.
// A program that links this must link with -Wl,--wrap=exit (the clapper-inprocess
// target does it), so that the exit at the end of a run comes back here.
#pragma once

#include <string>
#include <vector>

namespace clapper::testing {

struct InProcess {
  std::string loadError;             // not empty: the scenario did not load, nothing ran
  int status = -1;                   // the run's exit status
  std::string out;                   // all that the run wrote to standard output
  std::vector<std::string> actions;  // the action lines, without the stats line
};

// Loads the scenario onto the simulated desktop (clock at 0), runs clapper
// with args on a fresh RunState, and returns when the run exits.
InProcess runInProcess(const std::string& scenario, const std::vector<std::string>& args);

// What is wrong with a run by the promise of clapper's output: exit status 0,
// exactly one report object with its six keys and one line feed; times as
// many as steps, never negative, never decreasing. "" when nothing is; for a
// scenario that did not load, the error must be one line.
std::string brokenPromise(const InProcess& run);

}  // namespace clapper::testing
