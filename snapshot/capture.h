// The capture of an element graph: every element reached through the
// followed attributes, read once, within the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace snapshot {

// The attributes whose elements are captured as nodes; elements of any
// other attribute are only referred to.
bool followed(const std::string& attribute);

struct Node {
  platform::Element element;
  int level = 0;      // 0: a root (the application element, a window opened while watching)
  int parent = -1;    // the node whose attribute first reached it, -1 for a root
  std::string via;    // that attribute
  bool read = false;  // false: found, but the capture stopped before reading it
  int namesError = platform::error::success;
  std::vector<std::pair<std::string, platform::Read>> attributes;
  platform::Names actions;
};

struct Bounds {
  int depth = 12;  // levels below each element directly under a root
  std::size_t elements = 20'000;
  float timeout = 1.0f;
};

// Elements left out, and why.
struct Cuts {
  std::size_t depth = 0;     // found below the depth bound
  std::size_t elements = 0;  // found after the element bound was reached
  bool interrupted = false;
};

struct Capture {
  Bounds bounds;
  std::vector<Node> nodes;
  std::unordered_multimap<std::size_t, int> byHash;
  Cuts cuts;
  std::size_t read = 0;
  std::ostream* progress = nullptr;  // a line now and then while capturing
  std::int64_t started = 0;
  std::int64_t lastProgress = 0;
};

// The node of the same element (as platform::same judges), or -1.
int find(const Capture& capture, const platform::Element& element);

// The node of element and of everything it leads to, read breadth first so
// that each element is captured at its shallowest level. An element
// captured before is not read again. Returns its node, or -1 when a bound
// left it out. A window opened while watching starts at level 1, as the
// windows of the first capture do.
int captureTree(Capture& capture, const platform::Element& root, int level = 0);

// Seconds with one decimal, for people: "12.3".
std::string tenths(std::int64_t microseconds);

// What a node is called in the file: e1, e2, ... in the order found.
std::string idOf(int node);

}  // namespace snapshot
