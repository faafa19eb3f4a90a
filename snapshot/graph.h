// What a capture found: the elements, each read once, and the window
// events between them. The file is written from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ax/identity.h"
#include "platform/platform.h"

namespace snapshot {

// One element of the capture: where it was found, and what its reads gave.
struct Captured {
  platform::Element element;
  int level = 0;    // 0: a root (the application element, a window opened while watching)
  int parent = -1;  // the node whose attribute first reached it, -1 for a root
  std::string via;  // that attribute
  // false: not in the file: found but not read, or read by a poll of the
  // watch whose events had no room
  bool attributesRead = false;
  bool unasked = false;  // read as failing without a call: the application had stopped answering
  int namesError = platform::error::success;
  std::vector<std::pair<std::string, platform::Read>> attributes;
  platform::Names actions;
};

// A window that opened or closed while watching.
struct WindowEvent {
  std::int64_t at = 0;  // microseconds since the watch began
  bool open = false;    // else close
  int node = -1;
};

struct Graph {
  std::vector<Captured> nodes;  // in the order found
  ax::IdentityIndex index;      // of nodes
  std::size_t read = 0;         // nodes whose attributes were read
};

// The node of the same element (as platform::same judges), or -1.
inline int find(const Graph& graph, const platform::Element& element) {
  return ax::find(graph.index, element,
                  [&](int node) -> const platform::Element& { return graph.nodes[static_cast<size_t>(node)].element; });
}

// What a node is called in the file: e1, e2, ... in the order found.
inline std::string idOf(int node) {
  std::string id(1, 'e');
  id += std::to_string(node + 1);
  return id;
}

}  // namespace snapshot
