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
  int level = 0;         // 0: a root (the application element, a window opened while watching)
  int parent = -1;       // the node whose attribute first reached it, -1 for a root
  std::string via;       // that attribute
  bool read = false;     // false: found, but the capture stopped before reading it
  bool unasked = false;  // read as failing without a call: the application had stopped answering
  int namesError = platform::error::success;
  std::vector<std::pair<std::string, platform::Read>> attributes;
  platform::Names actions;
};

struct Bounds {
  int depth = 12;  // levels below each element directly under a root
  std::size_t elements = 20'000;
  float timeout = 1.0f;
};

// Calls in a row that time out before the application is taken for hung:
// from then on nothing more is asked of it until a call is answered again.
constexpr int giveUpAfter = 5;

// An element that a bound left out, once however often it was met.
struct LeftOut {
  platform::Element element;
  bool belowDepth = false;  // else past the element bound
  bool watching = false;    // met by the watch
};

struct Cuts {
  std::vector<LeftOut> leftOut;
  std::unordered_multimap<std::size_t, int> byHash;
  bool interrupted = false;
  std::size_t unasked = 0;  // elements read as failing without a call
};

struct Capture {
  Bounds bounds;
  std::vector<Node> nodes;
  std::unordered_multimap<std::size_t, int> byHash;
  Cuts cuts;
  std::size_t read = 0;
  // The watch gives the windows it finds an element bound of their own.
  bool watching = false;
  std::size_t allowanceFrom = 0;     // nodes before the current element bound began
  int unanswered = 0;                // calls in a row that timed out
  std::ostream* progress = nullptr;  // a line now and then while capturing
  std::int64_t started = 0;
  std::int64_t lastProgress = 0;
};

// The node of the same element (as platform::same judges), or -1.
int find(const Capture& capture, const platform::Element& element);

// The node of element and of everything it leads to, read breadth first so
// that each element is captured at its shallowest level. An element
// captured before is not read again. Returns its node, or -1 when a bound
// left it out.
int captureTree(Capture& capture, const platform::Element& root);

// The same for a window that the watch found: it starts at level 1, as the
// windows of the first capture do, and is kept even past the element bound,
// so that its opening is recorded; only what it holds is cut.
int captureWindow(Capture& capture, const platform::Element& window);

// What a call's answer says of the application: -25204 is one more call
// without an answer, anything else an answer.
void answered(Capture& capture, int error);
bool answering(const Capture& capture);

// The elements left out by a bound and never captured later: below the
// depth bound or past the element bound, in the first capture or the watch.
std::size_t leftOut(const Capture& capture, bool belowDepth, bool watching);

// Seconds with one decimal, for people: "12.3".
std::string tenths(std::int64_t microseconds);

// What a node is called in the file: e1, e2, ... in the order found.
std::string idOf(int node);

}  // namespace snapshot
