// The action lines and call counts of a run, kept for tests and, with
// CLAPPER_ACTIONS, appended to a file as they happen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/scenario.h"

namespace platform::sim {

struct Counts {
  std::int64_t reads = 0;
  std::int64_t actions = 0;
  std::int64_t keys = 0;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct ActionLog {
  std::vector<std::string> lines;
  Counts counts;
  bool keepReads = false;
  std::vector<std::string> reads;  // attribute names, while keepReads
  std::unique_ptr<std::FILE, FileCloser> file;
};

void write(ActionLog& log, std::string line);

// The file that action lines are appended to, opened without waiting for a
// reader: a FIFO that no one reads is refused, not waited for. LoadError
// when it cannot be opened.
std::unique_ptr<std::FILE, FileCloser> openActionsFile(const std::string& path);

// One line into the file, flushed so that a crash or a kill leaves what happened.
void append(std::FILE* file, const std::string& line);

// Whole microseconds as seconds, in the shortest decimal form: 3, 0.5, 1.234567.
std::string secondsOfMicroseconds(std::int64_t microseconds);

// An element as action lines name it: id, "AXTitle", AXRole, or ?.
std::string elementName(const Scenario& scenario, int node);

std::string statsText(const Counts& counts, std::int64_t elapsed);

}  // namespace platform::sim
