// Pressing elements, typing keys into a process, and polling a condition
// on the platform's clock.
// All of them block the one thread; timing rests on fixed sleeps.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/platform.h"

namespace ax {

// Virtual key codes of the keys that are typed.
constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t escapeKey = 53;
constexpr std::uint16_t key3 = 20;

// Times in microseconds, as the platform's clock counts them.
constexpr std::int64_t keyPause = 30'000;    // after each key event
constexpr std::int64_t pollPause = 100'000;  // between two tries

// True when the press action was accepted, which does not prove it ran.
bool press(const platform::Element& element);

// Key down, then key up, keyPause after each; with shift both carry exactly
// the Shift flag. An event that cannot be created is skipped silently.
void key(std::int32_t pid, std::uint16_t code, bool shift = false);

// Tries the condition until it holds or the limit is up, sleeping pollPause
// after each false result, with one last try once the deadline has passed.
bool wait(std::int64_t limit, const std::function<bool()>& condition);

}  // namespace ax
