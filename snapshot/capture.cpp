#include "snapshot/capture.h"

#include <deque>
#include <new>

#include "snapshot/interrupt.h"
#include "snapshot/scenario.h"

namespace snapshot {

namespace {

// The item of list that holds the same element, found through its hash, or -1.
template <class Item>
int indexOf(const std::vector<Item>& list, const std::unordered_multimap<std::size_t, int>& byHash,
            const platform::Element& element) {
  const auto [from, to] = byHash.equal_range(platform::hash(element));
  for (auto it = from; it != to; ++it) {
    if (platform::same(list[static_cast<size_t>(it->second)].element, element)) return it->second;
  }
  return -1;
}

void leaveOut(Capture& c, const platform::Element& element, bool belowDepth, bool watching) {
  if (indexOf(c.cuts.leftOut, c.cuts.byHash, element) >= 0) return;
  c.cuts.byHash.emplace(platform::hash(element), static_cast<int>(c.cuts.leftOut.size()));
  c.cuts.leftOut.push_back({element, belowDepth, watching});
}

// A new node for an element not met before, or -1 past a bound; a root the
// watch found is kept past the element bound.
int discover(Capture& c, Allowance& a, const platform::Element& element, int level, int parent,
             const std::string& via, std::deque<int>& todo) {
  if (!element) return -1;
  if (const int known = find(c, element); known >= 0) return known;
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
  const int index = static_cast<int>(c.nodes.size());
  Captured& n = c.nodes.emplace_back();
  n.element = element;
  n.level = level;
  n.parent = parent;
  n.via = via;
  c.byHash.emplace(platform::hash(element), index);
  todo.push_back(index);
  return index;
}

// The elements of a followed attribute: the value itself, or the items of
// its array. Elements deeper in arrays are only referred to: defined there,
// a few levels of them would nest the file past what the loader reads.
void discoverIn(Capture& c, Allowance& a, const platform::Value& v, int level, int parent, const std::string& via,
                std::deque<int>& todo) {
  if (const auto* e = std::get_if<platform::Element>(&v.data)) discover(c, a, *e, level, parent, via, todo);
  if (const auto* items = std::get_if<platform::Values>(&v.data)) {
    for (const platform::Value& item : *items) {
      if (const auto* e = std::get_if<platform::Element>(&item.data)) discover(c, a, *e, level, parent, via, todo);
    }
  }
}

// Reads the node; false when what it holds has no room in the file, and
// then it stays unread.
bool readNode(Capture& c, Allowance& a, int index, std::deque<int>& todo) {
  // Copies: discovering new nodes may move the vector.
  const platform::Element element = c.nodes[static_cast<size_t>(index)].element;
  const int level = c.nodes[static_cast<size_t>(index)].level;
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
  for (const std::string& name : names.names) {
    // Once it stopped answering, the rest of this element fails as a call would.
    platform::Read read{platform::error::cannotComplete, {}};
    if (answering(c)) {
      read = platform::copyAttribute(element, name);
      answered(c, read.error);
    }
    if (read.error == platform::error::success && followed(name))
      discoverIn(c, a, read.value, level + 1, index, name, todo);
    attributes.emplace_back(name, std::move(read));
  }
  platform::Names actions{platform::error::cannotComplete, {}};
  if (answering(c)) {
    actions = platform::actionNames(element);
    answered(c, actions.error);
  }
  Captured& n = c.nodes[static_cast<size_t>(index)];
  n.namesError = names.error;
  n.attributes = std::move(attributes);
  n.actions = std::move(actions);
  if (!room(c, writtenBytes(c, index))) {
    n.attributes = {};
    n.actions = {};
    return false;
  }
  n.attributesRead = true;
  n.unasked = !asked;
  if (!asked) ++c.cuts.unasked;
  ++c.elementsRead;
  return true;
}

int captureFrom(Capture& c, Allowance& a, const platform::Element& root, int level) {
  Ended& ended = a.watching ? c.cuts.watch : c.cuts.capture;
  const std::size_t first = c.nodes.size();
  std::deque<int> todo;
  int index = -1;
  try {
    index = discover(c, a, root, level, -1, "", todo);
    while (!todo.empty()) {
      if (interrupted()) {
        ended.stop = Stop::interrupted;
      } else if (platform::now() >= a.until) {
        ended.stop = Stop::time;
      } else if (!readNode(c, a, todo.front(), todo)) {
        ended.stop = Stop::full;
      }
      if (ended.stop != Stop::none) break;
      todo.pop_front();
      progress(c.progress, [&] {
        return std::to_string(c.elementsRead) + " elements read of " + std::to_string(c.nodes.size()) + " found, " +
               tenths(platform::now() - c.progress.started) + " s";
      });
    }
  } catch (const std::bad_alloc&) {
    // What was read is kept; the node being read, and all after it, are not.
    ended.stop = Stop::memory;
  }
  for (std::size_t n = first; n < c.nodes.size(); ++n) ended.unread += c.nodes[n].attributesRead ? 0 : 1;
  return index;
}

}  // namespace

bool followed(const std::string& attribute) {
  return attribute == "AXMenuBar" || attribute == "AXWindows" || attribute == "AXChildren" ||
         attribute == "AXDefaultButton";
}

int find(const Capture& c, const platform::Element& element) { return indexOf(c.nodes, c.byHash, element); }

int captureTree(Capture& c, const platform::Element& root, Allowance& a) { return captureFrom(c, a, root, 0); }

int captureWindow(Capture& c, const platform::Element& window, Allowance& a) { return captureFrom(c, a, window, 1); }

bool room(Capture& c, std::size_t bytes) {
  if (c.bytes > c.bounds.bytes || bytes > c.bounds.bytes - c.bytes) return false;
  c.bytes += bytes;
  return true;
}

void answered(Capture& c, int error) { c.unanswered = error == platform::error::cannotComplete ? c.unanswered + 1 : 0; }

bool answering(const Capture& c) { return c.unanswered < giveUpAfter; }

std::size_t leftOut(const Capture& c, bool belowDepth, bool watching) {
  std::size_t n = 0;
  for (const LeftOut& l : c.cuts.leftOut) {
    if (l.belowDepth == belowDepth && l.watching == watching && find(c, l.element) < 0) ++n;
  }
  return n;
}

std::string tenths(std::int64_t microseconds) {
  const std::int64_t t = microseconds / 100'000;
  return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

std::string idOf(int node) { return "e" + std::to_string(node + 1); }

}  // namespace snapshot
