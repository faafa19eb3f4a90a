// Watching Premiere while it synchronizes: busy windows and error alerts.
#pragma once

#include <string>
#include <vector>

#include "clapper/state.h"

namespace clapper {

// A dialog by subrole, modal, or holding a progress or busy indicator within six levels.
bool blocking(const Element& window);
// The static texts of a window's tree, joined by one blank.
std::string alertTextOf(const Element& window);
// One look at Premiere: true when settled or when an error alert was handled.
bool settleCheck();

}  // namespace clapper
