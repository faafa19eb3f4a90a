#include "snapshot/capture.h"

#include <deque>
#include <new>
#include <string_view>

#include "snapshot/file.h"
#include "snapshot/interrupt.h"

namespace snapshot {

namespace {

void leaveOut(Capture& c, const platform::Element& element, bool belowDepth, bool watching) {
  std::vector<LeftOut>& list = c.cuts.leftOut;
  const auto at = [&](int i) -> const platform::Element& { return list[static_cast<size_t>(i)].element; };
  if (ax::find(c.cuts.byElement, element, at) >= 0) return;
  ax::add(c.cuts.byElement, element, static_cast<int>(list.size()));
  list.push_back({element, belowDepth, watching});
}

// A new node for an element not met before, or -1 past a bound; a root the
// watch found is kept past the element bound.
int discover(Capture& c, Graph& g, Allowance& a, const platform::Element& element, int level, int parent,
             const std::string& via, std::deque<int>& todo) {
  if (!element) return -1;
  if (const int known = find(g, element); known >= 0) return known;
  // Level 1 are the windows and the menu bar; depth counts below them.
  if (level > c.bounds.depth + 1) {
    leaveOut(c, element, true, a.watching);
    return -1;
  }
  if (a.elements == 0 && !(a.watching && parent < 0)) {
    leaveOut(c, element, false, a.watching);
    return -1;
  }
  if (a.elements > 0) --a.elements;
  const int index = static_cast<int>(g.nodes.size());
  Captured& n = g.nodes.emplace_back();
  n.element = element;
  n.level = level;
  n.parent = parent;
  n.via = via;
  ax::add(g.index, element, index);
  todo.push_back(index);
  return index;
}

// The elements of a followed attribute: the value itself, or the items of
// its array. Elements deeper in arrays are only referred to: defined there,
// a few levels of them would nest the file past what the loader reads.
void discoverIn(Capture& c, Graph& g, Allowance& a, const platform::Value& v, int level, int parent,
                const std::string& via, std::deque<int>& todo) {
  if (const auto* e = std::get_if<platform::Element>(&v.data)) discover(c, g, a, *e, level, parent, via, todo);
  if (const auto* items = std::get_if<platform::Values>(&v.data)) {
    for (const platform::Value& item : *items) {
      if (const auto* e = std::get_if<platform::Element>(&item.data)) discover(c, g, a, *e, level, parent, via, todo);
    }
  }
}

// Reads the node; false when what it holds has no room in the file, and
// then it stays unread.
bool readNode(Capture& c, Graph& g, Allowance& a, int index, std::deque<int>& todo) {
  // Copies: discovering new nodes may move the vector.
  const platform::Element element = g.nodes[static_cast<size_t>(index)].element;
  const int level = g.nodes[static_cast<size_t>(index)].level;
  const bool asked = answering(c);
  platform::Names names{platform::error::cannotComplete, {}};
  if (asked) {
    // A hung application then costs this much per call, not the system's default.
    platform::setMessagingTimeout(element, static_cast<float>(c.bounds.timeout));
    names = platform::attributeNames(element);
    answered(c, names.error);
  }
  std::vector<std::pair<std::string, platform::Read>> attributes;
  attributes.reserve(names.names.size());
  for (std::string& name : names.names) {
    // Once it stopped answering, the rest of this element fails as a call would.
    platform::Read read{platform::error::cannotComplete, {}};
    if (answering(c)) {
      read = platform::copyAttribute(element, name);
      answered(c, read.error);
    }
    if (read.error == platform::error::success && followed(name))
      discoverIn(c, g, a, read.value, level + 1, index, name, todo);
    attributes.emplace_back(std::move(name), std::move(read));
  }
  platform::Names actions{platform::error::cannotComplete, {}};
  if (answering(c)) {
    actions = platform::actionNames(element);
    answered(c, actions.error);
  }
  Captured& n = g.nodes[static_cast<size_t>(index)];
  n.namesError = names.error;
  n.attributes = std::move(attributes);
  n.actions = std::move(actions);
  if (!room(c, writtenBytes(g, index))) {
    n.attributes = {};
    n.actions = {};
    return false;
  }
  n.attributesRead = true;
  n.unasked = !asked;
  if (!asked) ++c.cuts.unasked;
  ++g.read;
  return true;
}

int captureFrom(Capture& c, Graph& g, Allowance& a, const platform::Element& root, int level) {
  Ended& ended = a.watching ? c.cuts.watch : c.cuts.capture;
  const std::size_t first = g.nodes.size();
  int index = -1;
  try {
    // Inside: an empty deque already allocates.
    std::deque<int> todo;
    index = discover(c, g, a, root, level, -1, "", todo);
    while (!todo.empty()) {
      if (interrupted()) {
        ended.stop = Stop::interrupted;
      } else if (platform::now() >= a.until) {
        ended.stop = Stop::time;
      } else if (!readNode(c, g, a, todo.front(), todo)) {
        ended.stop = Stop::full;
      }
      if (ended.stop != Stop::none) break;
      todo.pop_front();
      progress(c.progress, [&] {
        return std::to_string(g.read) + " elements read of " + std::to_string(g.nodes.size()) + " found, " +
               tenths(platform::now() - c.progress.started) + " s";
      });
    }
  } catch (const std::bad_alloc&) {
    // What was read is kept; the node being read, and all after it, are not.
    ended.stop = Stop::memory;
  }
  for (std::size_t n = first; n < g.nodes.size(); ++n) ended.unread += g.nodes[n].attributesRead ? 0 : 1;
  return index;
}

}  // namespace

bool followed(const std::string& attribute) {
  const std::string_view a = attribute;
  return a == std::string_view("AXMenuBar") || a == std::string_view("AXWindows") ||
         a == std::string_view("AXChildren") || a == std::string_view("AXDefaultButton");
}

int captureTree(Capture& c, Graph& g, const platform::Element& root, Allowance& a) {
  return captureFrom(c, g, a, root, 0);
}

int captureWindow(Capture& c, Graph& g, const platform::Element& window, Allowance& a) {
  return captureFrom(c, g, a, window, 1);
}

bool room(Capture& c, std::size_t bytes) {
  if (c.bytes > c.bounds.bytes || bytes > c.bounds.bytes - c.bytes) return false;
  c.bytes += bytes;
  return true;
}

void answered(Capture& c, int error) { c.unanswered = error == platform::error::cannotComplete ? c.unanswered + 1 : 0; }

bool answering(const Capture& c) { return c.unanswered < giveUpAfter; }

std::size_t leftOut(const Capture& c, const Graph& g, bool belowDepth, bool watching) {
  std::size_t n = 0;
  for (const LeftOut& l : c.cuts.leftOut) {
    if (l.belowDepth == belowDepth && l.watching == watching && find(g, l.element) < 0) ++n;
  }
  return n;
}

std::string tenths(std::int64_t microseconds) {
  const std::int64_t t = microseconds / 100'000;
  return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

}  // namespace snapshot
