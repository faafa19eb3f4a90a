// What a run learned of the desktop, gathered from the boundary's calls
// (platform/record.h) as a replay needs it (trace/tape.h). A read that
// answers as the one before leaves nothing behind.
#pragma once

#include <cstdint>

#include "platform/record.h"
#include "trace/tape.h"

namespace trace {

// A tape whose replay's clock starts at origin, the clock's time now.
Tape tapeFrom(std::int64_t origin);

// Adds one call of the run, told by the boundary, to the tape.
void record(Tape& tape, const platform::record::Call& call);

}  // namespace trace
