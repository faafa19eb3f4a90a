// CLAPPER_TRACE=FILE: the run records itself, and FILE receives, when it
// ends, a scenario that replays it (README.md, "A run that records itself").
#pragma once

#include <string>
#include <vector>

namespace trace {

// Without CLAPPER_TRACE, nothing. With it, records every call from here on;
// SIGINT, SIGTERM and SIGHUP (unless ignored from the start) then write what
// was recorded and end the process by that signal, at the next call.
void begin(const std::vector<std::string>& args);

// Writes the trace with the run's report, before the report is printed. A
// trace that cannot be written, out of memory included, is one line on
// standard error; nothing else changes. A signal caught until then ends the
// process here, without a report; from here on one ends it as without the trace.
void end(const std::string& report);

}  // namespace trace
