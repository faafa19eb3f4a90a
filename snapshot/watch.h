// Watching the window list after the capture: each window that opens or
// closes becomes an event at the time since the capture ended.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "snapshot/capture.h"

namespace snapshot {

constexpr std::int64_t pollEvery = 100'000;  // microseconds

struct WindowEvent {
  std::int64_t at = 0;  // microseconds since the watch began
  bool open = false;    // else close
  int node = -1;
};

struct Watch {
  std::vector<WindowEvent> events;
  std::int64_t watched = 0;  // microseconds
  bool interrupted = false;
  std::size_t opened = 0;
  std::size_t closed = 0;
  std::size_t reordered = 0;  // windows that moved in the list, each written as a close and an open
};

// The windows of the application node as the capture read them: the list
// that a replay starts with.
std::vector<int> capturedWindows(const Capture& capture, int app);

// Polls the application's AXWindows every 0.1 s for that long, from the list
// `windows`. New windows are captured. Events keep the replayed list the same
// as the seen one, order included: a window that moved is closed and opened
// again at the end, as the scenario's open can only append.
Watch watch(Capture& capture, const platform::Element& app, std::vector<int> windows, std::int64_t microseconds,
            std::ostream* progress);

}  // namespace snapshot
