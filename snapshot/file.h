// The file that snapshot writes: a scenario that the simulated desktop loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "format/bounds.h"
#include "platform/scenario_bound.h"
#include "snapshot/graph.h"

namespace snapshot {

// A running application as the workspace listed it; node: its captured
// application element, or -1 for one listed by bundle and pid only.
struct Listed {
  std::optional<std::string> bundle;
  std::int32_t pid = 0;
  int node = -1;
};

// All that the file holds besides the captured elements.
struct Recording {
  std::string about;
  bool trusted = true;
  std::vector<Listed> apps;
  std::vector<WindowEvent> events;
  std::int32_t watchedPid = 0;  // the app that events open windows in
};

using format::maxValueNesting;

// Writes the file of what the graph holds: keys in the order a person reads them (about, trusted,
// apps, rules), each node's id first, then its attributes as the element
// listed them; indented for people to read, or compact where indenting
// would take it past bound. Text that is not UTF-8 has its bad bytes
// replaced, as JSON must be UTF-8. Returns the bytes written.
std::size_t write(std::ostream& out, const Graph& graph, const Recording& recording, bool redact,
                  std::size_t bound = platform::maxScenarioBytes);

// The most bytes that these parts take in the compact file, so that a
// capture can stop before the file would pass the loader's bound: a node
// alone, with every element in it as a ref (a node defined in place takes
// the place of its ref); an event of the watch, with its window as a ref;
// and the recording with no node, no event and no more than its about.
std::size_t writtenBytes(const Graph& graph, int node);
std::size_t writtenBytes(const WindowEvent& event, std::int32_t pid);
std::size_t writtenBytes(const Recording& recording);

}  // namespace snapshot
