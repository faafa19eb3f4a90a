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

// A new node for an element not met before, or -1 past a bound.
int discover(Capture& c, const platform::Element& element, int level, int parent, const std::string& via,
             std::deque<int>& todo) {
  if (!element) return -1;
  if (const int known = find(c, element); known >= 0) return known;
  // Level 1 are the windows and the menu bar; depth counts below them.
  if (level > c.bounds.depth + 1) {
    ++c.cuts.depth;
    return -1;
  }
  if (c.nodes.size() >= c.bounds.elements) {
    ++c.cuts.elements;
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
  // A hung application then costs this much per call, not the system's default.
  platform::setMessagingTimeout(element, c.bounds.timeout);
  const platform::Names names = platform::attributeNames(element);
  std::vector<std::pair<std::string, platform::Read>> attributes;
  attributes.reserve(names.names.size());
  for (const std::string& name : names.names) {
    platform::Read read = platform::copyAttribute(element, name);
    if (read.error == platform::error::success && followed(name))
      discoverIn(c, read.value, level + 1, index, name, todo);
    attributes.emplace_back(name, std::move(read));
  }
  Node& n = c.nodes[static_cast<size_t>(index)];
  n.namesError = names.error;
  n.attributes = std::move(attributes);
  n.actions = platform::actionNames(element);
  n.read = true;
  ++c.read;
}

}  // namespace

bool followed(const std::string& attribute) {
  return attribute == "AXMenuBar" || attribute == "AXWindows" || attribute == "AXChildren" ||
         attribute == "AXDefaultButton";
}

int find(const Capture& c, const platform::Element& element) {
  const auto [from, to] = c.byHash.equal_range(platform::hash(element));
  for (auto it = from; it != to; ++it) {
    if (platform::same(c.nodes[static_cast<size_t>(it->second)].element, element)) return it->second;
  }
  return -1;
}

int captureTree(Capture& c, const platform::Element& root, int level) {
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

std::string tenths(std::int64_t microseconds) {
  const std::int64_t t = microseconds / 100'000;
  return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

std::string idOf(int node) { return "e" + std::to_string(node + 1); }

}  // namespace snapshot
