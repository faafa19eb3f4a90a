#include "snapshot/capture.h"

#include <deque>

#include "snapshot/interrupt.h"

namespace snapshot {

namespace {

constexpr std::int64_t progressEvery = 1'000'000;

void showProgress(Capture& c) {
  const std::int64_t now = platform::now();
  if (c.progress == nullptr || now - c.lastProgress < progressEvery) return;
  c.lastProgress = now;
  *c.progress << "snapshot: " << c.read << " elements read of " << c.nodes.size() << " found, "
              << tenths(now - c.started) << " s\n"
              << std::flush;
}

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

void leaveOut(Capture& c, const platform::Element& element, bool belowDepth) {
  if (indexOf(c.cuts.leftOut, c.cuts.byHash, element) >= 0) return;
  c.cuts.byHash.emplace(platform::hash(element), static_cast<int>(c.cuts.leftOut.size()));
  c.cuts.leftOut.push_back({element, belowDepth, c.watching});
}

// A new node for an element not met before, or -1 past a bound; a root the
// watch found is kept past the element bound.
int discover(Capture& c, const platform::Element& element, int level, int parent, const std::string& via,
             std::deque<int>& todo) {
  if (!element) return -1;
  if (const int known = find(c, element); known >= 0) return known;
  // Level 1 are the windows and the menu bar; depth counts below them.
  if (level > c.bounds.depth + 1) {
    leaveOut(c, element, true);
    return -1;
  }
  const bool watchedRoot = c.watching && parent < 0;
  if (!watchedRoot && c.nodes.size() - c.allowanceFrom >= c.bounds.elements) {
    leaveOut(c, element, false);
    return -1;
  }
  const int index = static_cast<int>(c.nodes.size());
  Node& n = c.nodes.emplace_back();
  n.element = element;
  n.level = level;
  n.parent = parent;
  n.via = via;
  c.byHash.emplace(platform::hash(element), index);
  todo.push_back(index);
  return index;
}

void discoverIn(Capture& c, const platform::Value& v, int level, int parent, const std::string& via,
                std::deque<int>& todo) {
  if (const auto* e = std::get_if<platform::Element>(&v.data)) discover(c, *e, level, parent, via, todo);
  if (const auto* items = std::get_if<platform::Values>(&v.data)) {
    for (const platform::Value& item : *items) discoverIn(c, item, level, parent, via, todo);
  }
}

void readNode(Capture& c, int index, std::deque<int>& todo) {
  // Copies: discovering new nodes may move the vector.
  const platform::Element element = c.nodes[static_cast<size_t>(index)].element;
  const int level = c.nodes[static_cast<size_t>(index)].level;
  const bool asked = answering(c);
  platform::Names names{platform::error::cannotComplete, {}};
  if (asked) {
    // A hung application then costs this much per call, not the system's default.
    platform::setMessagingTimeout(element, c.bounds.timeout);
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
      discoverIn(c, read.value, level + 1, index, name, todo);
    attributes.emplace_back(name, std::move(read));
  }
  platform::Names actions{platform::error::cannotComplete, {}};
  if (answering(c)) {
    actions = platform::actionNames(element);
    answered(c, actions.error);
  }
  Node& n = c.nodes[static_cast<size_t>(index)];
  n.namesError = names.error;
  n.attributes = std::move(attributes);
  n.actions = std::move(actions);
  n.read = true;
  n.unasked = !asked;
  if (!asked) ++c.cuts.unasked;
  ++c.read;
}

int captureFrom(Capture& c, const platform::Element& root, int level) {
  std::deque<int> todo;
  const int index = discover(c, root, level, -1, "", todo);
  while (!todo.empty()) {
    if (interrupted()) {
      c.cuts.interrupted = true;
      break;
    }
    const int next = todo.front();
    todo.pop_front();
    readNode(c, next, todo);
    showProgress(c);
  }
  return index;
}

}  // namespace

bool followed(const std::string& attribute) {
  return attribute == "AXMenuBar" || attribute == "AXWindows" || attribute == "AXChildren" ||
         attribute == "AXDefaultButton";
}

int find(const Capture& c, const platform::Element& element) { return indexOf(c.nodes, c.byHash, element); }

int captureTree(Capture& c, const platform::Element& root) { return captureFrom(c, root, 0); }

int captureWindow(Capture& c, const platform::Element& window) { return captureFrom(c, window, 1); }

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
