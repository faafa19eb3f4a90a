// A recording written as a scenario file that replays the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trace/tape.h"

namespace trace {

struct Trace {
  std::vector<std::string> args;
  std::optional<std::string> report;  // none when the run did not end with one
  bool redact = false;                // texts replaced as snapshot --redact replaces them
  std::string about;
};

std::string scenarioText(const Tape& recording, const Trace& trace);

}  // namespace trace
