// The capture of an element graph: every element reached through the
// followed attributes, read once, within the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ax/identity.h"
#include "platform/platform.h"
#include "platform/scenario_bound.h"
#include "snapshot/graph.h"
#include "snapshot/progress.h"

namespace snapshot {

// The attributes whose elements are captured as nodes; elements of any
// other attribute are only referred to.
bool followed(const std::string& attribute);

struct Bounds {
  int depth = 12;  // levels below each element directly under a root
  std::size_t elements = 20'000;
  double timeout = 1.0;  // seconds, the messaging timeout of every element read
  double within = 600;   // seconds the capture before a watch may take
  // The file stays loadable: nothing is kept that would take it past this.
  std::size_t bytes = platform::maxScenarioBytes;
};

// Calls in a row that time out before the application is taken for hung:
// from then on nothing more is asked of it until a call is answered again.
constexpr int giveUpAfter = 5;

// What one capture may still add: the first capture, or all the windows
// that the watch finds.
struct Allowance {
  std::size_t elements = 0;
  std::int64_t until = platform::clockEnd;  // the clock time at which it stops
  bool watching = false;                    // what it leaves out is the watch's
};

// Why a capture stopped before it had read all that it found.
enum class Stop { none, interrupted, time, full, memory };

struct Ended {
  Stop stop = Stop::none;
  std::size_t unread = 0;  // elements found but not read, left out
};

// An element that a bound left out, once however often it was met.
struct LeftOut {
  platform::Element element;
  bool belowDepth = false;  // else past the element bound
  bool watching = false;    // met by the watch
};

struct Cuts {
  std::vector<LeftOut> leftOut;
  ax::IdentityIndex byElement;  // of leftOut
  Ended capture, watch;
  std::size_t unasked = 0;  // elements read as failing without a call
};

// The capture as it goes; what it found is in a Graph.
struct Capture {
  Bounds bounds;
  Cuts cuts;
  // The file so far, at most: what surrounds the elements, each element
  // read and each event of the watch.
  std::size_t bytes = 0;
  int unanswered = 0;  // calls in a row that timed out
  Progress progress;
};

// The node of element and of everything it leads to, read breadth first so
// that each element is captured at its shallowest level. An element
// captured before is not read again. Returns its node, or -1 when a bound
// left it out.
int captureTree(Capture& capture, Graph& graph, const platform::Element& root, Allowance& allowance);

// The same for a window that the watch found: it starts at level 1, as the
// windows of the first capture do, and is kept even past the element
// allowance, so that its opening is recorded; only what it holds is cut.
int captureWindow(Capture& capture, Graph& graph, const platform::Element& window, Allowance& allowance);

// Whether the file has room for so many bytes more; they are counted when it has.
bool room(Capture& capture, std::size_t bytes);

// What a call's answer says of the application: -25204 is one more call
// without an answer, anything else an answer.
void answered(Capture& capture, int error);
bool answering(const Capture& capture);

// The elements left out by a bound and never captured later: below the
// depth bound or past the element bound, in the first capture or the watch.
std::size_t leftOut(const Capture& capture, const Graph& graph, bool belowDepth, bool watching);

// Seconds with one decimal, for people: "12.3".
std::string tenths(std::int64_t microseconds);

}  // namespace snapshot
