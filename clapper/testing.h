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
};

struct Child {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  bool closedStdout = false;  // standard output is a pipe nobody reads
  bool noStdout = false;      // descriptor 1 is not open at all
  long memoryLimit = 0;       // bytes of address space, where the system enforces it; 0: no limit
};

ChildResult runClapper(const Child& child);

}  // namespace clapper::testing
