// The action lines and call counts of a run, kept for tests and, with
// CLAPPER_ACTIONS, appended to a file as they happen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"

namespace platform::sim {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct ActionLog {
  std::vector<std::string> lines;
  Counts counts;
  std::unique_ptr<std::FILE, FileCloser> file;
};

void write(ActionLog& log, std::string line);

// Whole microseconds as seconds, in the shortest decimal form: 3, 0.5, 1.234567.
std::string secondsOfMicroseconds(std::int64_t microseconds);

// An element as action lines name it: id, "AXTitle", AXRole, or ?.
std::string elementName(const Scenario& scenario, int node);

std::string statsText(const Counts& counts, std::int64_t elapsed);

}  // namespace platform::sim
