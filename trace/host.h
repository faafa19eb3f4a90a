// What a trace says of the Mac it ran on beyond its system, for support:
// Premiere's version, whether the run was trusted and may post keyboard
// events, and the application that was in front when the run began. Asked
// of the boundary outside the recording, so that no replay takes any of it
// for a call of the run; the simulated desktop answers with its defaults.
#pragma once

#include <optional>
#include <string>

#include "trace/tape.h"

namespace trace {

// What only the start can tell: the run brings Premiere to the front.
struct Start {
  std::optional<std::string> front;  // the bundle identifier in front
  bool mayPostEvents = false;
};

Start atStart();

// ", Premiere BUNDLE VERSION, trusted, may post events, FRONT in front at
// the start", each part in words also where it is not known.
std::string hostText(const Tape& r, const Start& start);

}  // namespace trace
