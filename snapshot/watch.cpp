#include "snapshot/watch.h"

#include <algorithm>
#include <new>

#include "snapshot/file.h"
#include "snapshot/interrupt.h"

namespace snapshot {

namespace {

constexpr std::int64_t progressEvery = 5'000'000;

bool stopped(const Capture& c) { return c.cuts.watch.stop != Stop::none; }

// What the capture had met before the watch: the first nodes, and the first
// elements that a bound left out.
struct Known {
  std::size_t nodes = 0;
  std::size_t leftOut = 0;
};

std::string text(const std::vector<std::pair<std::string, platform::Read>>& attributes, const std::string& name) {
  for (const auto& [n, read] : attributes) {
    const auto* t = std::get_if<std::string>(&read.value.data);
    if (n == name && t != nullptr) return *t;
  }
  return "";
}

std::string textOf(Capture& c, const platform::Element& element, const std::string& name) {
  const platform::Read r = platform::copyAttribute(element, name);
  answered(c, r.error);
  const auto* t = std::get_if<std::string>(&r.value.data);
  return r.error == platform::error::success && t != nullptr ? *t : "";
}

// Notes where a window was seen, once it is one that the capture had not met.
void meet(Capture& c, const Graph& g, Watch& watched, const Known& before, const platform::Element& element,
          Place place) {
  const int node = find(g, element);
  if (node >= 0 && static_cast<std::size_t>(node) < before.nodes) return;
  const auto leftOutAt = [&](int i) -> const platform::Element& { return c.cuts.leftOut[static_cast<size_t>(i)].element; };
  const int left = ax::find(c.cuts.byElement, element, leftOutAt);
  if (left >= 0 && static_cast<std::size_t>(left) < before.leftOut) return;
  const auto metAt = [&](int i) -> const platform::Element& { return watched.met[static_cast<size_t>(i)].element; };
  int index = ax::find(watched.byElement, element, metAt);
  if (index < 0) {
    const bool read = node >= 0 && !g.nodes[static_cast<size_t>(node)].attributes.empty();
    // Met as the watch ends and never read: nothing to tell of it.
    if (!read && stopped(c)) return;
    index = static_cast<int>(watched.met.size());
    ax::add(watched.byElement, element, index);
    Met& m = watched.met.emplace_back();
    m.element = element;
    // Named as it stands now: a window in the file by its id, any other by these.
    if (read) {
      const auto& attributes = g.nodes[static_cast<size_t>(node)].attributes;
      m.role = text(attributes, "AXRole");
      m.subrole = text(attributes, "AXSubrole");
      m.title = text(attributes, "AXTitle");
    } else if (answering(c)) {
      m.role = textOf(c, element, "AXRole");
      m.subrole = textOf(c, element, "AXSubrole");
      m.title = textOf(c, element, "AXTitle");
    }
  }
  watched.met[static_cast<size_t>(index)].places |= place;
}

// The seen windows as nodes, each once, capturing those not met before.
// Nothing when the list cannot be read: a busy application is no closed one.
std::optional<std::vector<int>> seenWindows(Capture& c, Graph& g, Allowance& a, Watch& watched, const Known& before,
                                            const platform::Element& app) {
  const platform::Read read = platform::copyAttribute(app, "AXWindows");
  answered(c, read.error);
  const auto* items = std::get_if<platform::Values>(&read.value.data);
  if (read.error != platform::error::success || items == nullptr) return std::nullopt;
  std::vector<int> seen;
  for (const platform::Value& item : *items) {
    const auto* element = std::get_if<platform::Element>(&item.data);
    if (element == nullptr) continue;
    int node = find(g, *element);
    // Once the watch must end, the windows known are still seen in their order.
    if (node < 0 && !stopped(c)) node = captureWindow(c, g, *element, a);
    meet(c, g, watched, before, *element, inWindows);
    if (node < 0 || !g.nodes[static_cast<size_t>(node)].attributesRead) continue;
    if (std::find(seen.begin(), seen.end(), node) == seen.end()) seen.push_back(node);
  }
  return seen;
}

// The other places where an application lists its windows; what is met
// there only is not captured, as no rule of the file could show it where it was.
// Not asked of an application that stopped answering: the window list alone is.
void seenElsewhere(Capture& c, const Graph& g, Watch& watched, const Known& before, const platform::Element& app) {
  if (!answering(c)) return;
  const platform::Read children = platform::copyAttribute(app, "AXChildren");
  answered(c, children.error);
  if (const auto* items = std::get_if<platform::Values>(&children.value.data);
      children.error == platform::error::success && items != nullptr) {
    for (const platform::Value& item : *items) {
      if (const auto* element = std::get_if<platform::Element>(&item.data))
        meet(c, g, watched, before, *element, inChildren);
    }
  }
  if (!answering(c)) return;
  const platform::Read focused = platform::copyAttribute(app, "AXFocusedWindow");
  answered(c, focused.error);
  if (const auto* element = std::get_if<platform::Element>(&focused.value.data);
      focused.error == platform::error::success && element != nullptr)
    meet(c, g, watched, before, *element, asFocused);
}

// The events of one change, whole or not at all: false when the file has
// no room for them.
bool change(Capture& c, Watch& watched, std::int32_t pid, std::vector<int>& current, const std::vector<int>& seen,
            std::int64_t at) {
  std::vector<WindowEvent> events;
  std::vector<int> kept;
  for (int node : current) {
    if (std::find(seen.begin(), seen.end(), node) == seen.end()) {
      events.push_back({at, false, node});
    } else {
      kept.push_back(node);
    }
  }
  const std::size_t closed = events.size();
  size_t same = 0;
  while (same < kept.size() && same < seen.size() && kept[same] == seen[same]) ++same;
  for (size_t i = same; i < kept.size(); ++i) events.push_back({at, false, kept[i]});
  for (size_t i = same; i < seen.size(); ++i) events.push_back({at, true, seen[i]});
  std::size_t bytes = 0;
  for (const WindowEvent& e : events) bytes += writtenBytes(e, pid);
  if (!room(c, bytes)) return false;
  watched.events.insert(watched.events.end(), events.begin(), events.end());
  watched.closed += closed;
  watched.reordered += kept.size() - same;
  watched.opened += seen.size() - kept.size();
  current = seen;
  return true;
}

// The windows that a poll read, from node `from` on, whose events were not
// recorded: they are not in the file, so what was read of them is left out.
void unrecorded(Capture& c, Graph& g, std::size_t from) {
  for (std::size_t i = from; i < g.nodes.size(); ++i) {
    Captured& n = g.nodes[i];
    if (!n.attributesRead) continue;
    n.attributesRead = false;
    --g.read;
    if (n.unasked) --c.cuts.unasked;
    ++c.cuts.watch.unread;
  }
}

}  // namespace

std::vector<int> capturedWindows(const Graph& g, int app) {
  std::vector<int> windows;
  if (app < 0) return windows;
  for (const auto& [name, read] : g.nodes[static_cast<size_t>(app)].attributes) {
    const auto* items = std::get_if<platform::Values>(&read.value.data);
    if (name != "AXWindows" || read.error != platform::error::success || items == nullptr) continue;
    for (const platform::Value& item : *items) {
      const auto* element = std::get_if<platform::Element>(&item.data);
      const int node = element == nullptr ? -1 : find(g, *element);
      if (node >= 0 && g.nodes[static_cast<size_t>(node)].attributesRead &&
          std::find(windows.begin(), windows.end(), node) == windows.end())
        windows.push_back(node);
    }
    break;
  }
  return windows;
}

Watch watch(Capture& c, Graph& g, const platform::Element& app, std::int32_t pid, std::vector<int> windows,
            std::int64_t microseconds) {
  Watch watched;
  const Known before{g.nodes.size(), c.cuts.leftOut.size()};
  // The capture set it already; this handle may be another of the same element.
  platform::setMessagingTimeout(app, static_cast<float>(c.bounds.timeout));
  const std::int64_t start = platform::now();
  const std::int64_t end = platform::later(start, microseconds);
  Allowance allowance{c.bounds.elements, end, true};
  c.progress.every = progressEvery;
  c.progress.last = start;
  for (std::int64_t tick = start;;) {
    if (tick > platform::now()) platform::sleep(tick - platform::now());
    if (interrupted()) c.cuts.watch.stop = Stop::interrupted;
    if (stopped(c)) break;
    const std::int64_t at = platform::now() - start;
    const std::size_t known = g.nodes.size();
    bool recorded = true;
    try {
      if (const auto seen = seenWindows(c, g, allowance, watched, before, app); seen && *seen != windows) {
        recorded = change(c, watched, pid, windows, *seen, at);
        if (!recorded) c.cuts.watch.stop = Stop::full;
      }
      if (!stopped(c)) seenElsewhere(c, g, watched, before, app);
    } catch (const std::bad_alloc&) {
      recorded = false;
      c.cuts.watch.stop = Stop::memory;
    }
    if (!recorded) unrecorded(c, g, known);
    if (stopped(c)) break;
    const std::int64_t now = platform::now();
    progress(c.progress, [&] {
      return "watching, " + std::to_string((now - start) / 1'000'000) + " s of " +
             std::to_string(microseconds / 1'000'000) + ", " + std::to_string(watched.opened) + " opened, " +
             std::to_string(watched.closed) + " closed";
    });
    // Also what ends a watch on a clock that stopped at its end.
    if (now >= end) break;
    // The next tick of the grid; a slow poll skips the ticks it overran.
    tick = platform::later(start + (now - start) / pollEvery * pollEvery, pollEvery);
    if (tick > end) break;
  }
  watched.watched = std::min(platform::now(), end) - start;
  return watched;
}
}  // namespace snapshot
