// The most bytes a scenario file may have. Plain C++ and apart from the
// simulated desktop, which refuses larger files, so that snapshot, on every
// platform, writes within the same bound.
#pragma once

#include <cstddef>

namespace platform::sim {

// Far above any real desktop (the largest in scenarios/ has a few tens of
// kB), far below what would exhaust memory.
constexpr std::size_t maxScenarioBytes = 32 * 1024 * 1024;

}  // namespace platform::sim
