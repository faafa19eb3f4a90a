// Watching the window list after the capture: each window that opens or
// closes becomes an event at the time since the capture ended.
#pragma once

#include <cstdint>
#include <vector>

#include "snapshot/capture.h"
#include "snapshot/graph.h"

namespace snapshot {

constexpr std::int64_t pollEvery = 100'000;  // microseconds

// Where the application lists a window: the watch looks in all three, as
// an application may list a window in some and not in others.
enum Place : unsigned { inWindows = 1, inChildren = 2, asFocused = 4 };

// A window that the watch met and the capture had not: where it was seen,
// and what it is called when it is not in the file as a node.
struct Met {
  platform::Element element;
  unsigned places = 0;
  std::string role, subrole, title;
};

struct Watch {
  std::vector<WindowEvent> events;
  std::int64_t watched = 0;  // microseconds
  std::size_t opened = 0;
  std::size_t closed = 0;
  std::size_t reordered = 0;  // windows that moved in the list, each written as a close and an open
  std::vector<Met> met;        // in the order met
  ax::IdentityIndex byElement;  // of met
};

// The windows of the application node as the capture read them: the list
// that a replay starts with.
std::vector<int> capturedWindows(const Graph& graph, int app);

// Polls the application's AXWindows every 0.1 s for that long, from the list
// `windows`, and ends then even in the middle of capturing a window; why it
// ended early is in capture.cuts.watch. New windows are captured, together
// within the element bound, into graph. Events keep the replayed list the same as the
// seen one, order included: a window that moved is closed and opened again
// at the end, as the scenario's open can only append. pid: the app that the
// events open windows in. Each poll also reads the application's AXChildren
// and AXFocusedWindow: what appears there only is met, not opened, since a
// replay of clapper's window list must not show it.
Watch watch(Capture& capture, Graph& graph, const platform::Element& app, std::int32_t pid, std::vector<int> windows,
            std::int64_t microseconds);

}  // namespace snapshot
