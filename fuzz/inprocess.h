// Test support: whole clapper runs inside this process, for the fuzz targets
// and the property tests, which run far too many for a child process each.
#pragma once

#include <string>
#include <vector>

namespace clapper::testing {

struct InProcess {
  std::string loadError;             // not empty: the scenario did not load, nothing ran
  std::string report;                // what run returned, which the program prints with a line feed
  std::vector<std::string> actions;  // the action lines, without the stats line
};

// A fuzz input: a scenario, optionally followed by a NUL byte and the
// arguments, separated by NUL bytes (a loadable scenario holds no NUL).
// Without them the arguments are the scenario's own "expect"/"args", so the
// files of scenarios/ are seeds as they stand.
struct FuzzInput {
  std::string scenario;
  std::vector<std::string> args;
};
FuzzInput fuzzInput(const std::string& input);

// Loads the scenario onto the simulated desktop (clock at 0) and runs
// clapper with args. actionsFile ("": none) receives the action lines and,
// once the run is over, the stats line, as the program's CLAPPER_ACTIONS does.
InProcess runInProcess(const std::string& scenario, const std::vector<std::string>& args,
                       const std::string& actionsFile = "");

// What is wrong with a run by the promise of clapper's report: one object
// on one line, with its six keys; a known code with its message; times as
// many as steps, never negative, never decreasing. "" when nothing is; for a
// scenario that did not load, the error must be one line.
std::string brokenPromise(const InProcess& run);

}  // namespace clapper::testing
