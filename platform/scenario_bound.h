// What a scenario file may be. Plain C++ and apart from the simulated
// desktop, which refuses more, so that snapshot, on every platform, writes
// within the same bounds.
#pragma once

#include <cstddef>

namespace platform {

// Far above any real desktop (the largest in scenarios/ has a few tens of
// kB), far below what would exhaust memory.
constexpr std::size_t maxScenarioBytes = 32 * 1024 * 1024;

// The most levels of nesting (arrays and objects below the file's frame).
constexpr int maxScenarioNesting = 1000;

}  // namespace platform
