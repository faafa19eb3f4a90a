// The time a Mac adds, played for the tests of a trace: with
// CLAPPER_SIM_JITTER=MICROSECONDS, every sleep lasts longer than asked and
// every Accessibility call that asks the application takes a while before it
// reaches the desktop (setting a timeout is answered at once, as on a Mac), each
// by up to that much, varying from one to the next in a fixed order.
#pragma once

#include <cstdint>

namespace standins {

// The next amount, 0 without the setting.
std::int64_t jitter();

// Moves the virtual clock on by the next amount: a call on its way.
void delay();

}  // namespace standins
