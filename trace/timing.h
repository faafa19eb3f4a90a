// The replay's clock: each call of the run played as lasting until it
// ended, with a hang of its app for what the latency leaves, and, where the
// format cannot make a call or a sleep last as long as it did, the call
// before it lasting longer instead.
#pragma once

#include <cstdint>

#include "platform/record.h"
#include "trace/tape.h"

namespace trace {

// When a call starts and ends on the replay's clock.
struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// Plays the call, made on node (-1: no element, refused at once); stall: a
// press answered at its messaging timeout.
Span play(Tape& r, const platform::record::Call& c, int node, bool stall);

// The last call that took time lasts up to by longer; how much longer it lasts.
std::int64_t lengthen(Tape& r, std::int64_t by);

}  // namespace trace
