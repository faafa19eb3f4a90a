#include "snapshot/watch.h"

#include <algorithm>
#include <new>

#include "snapshot/file.h"
#include "snapshot/interrupt.h"

namespace snapshot {

namespace {

constexpr std::int64_t progressEvery = 5'000'000;

bool stopped(const Capture& c) { return c.cuts.watch.stop != Stop::none; }

// The seen windows as nodes, each once, capturing those not met before.
// Nothing when the list cannot be read: a busy application is no closed one.
std::optional<std::vector<int>> seenWindows(Capture& c, Graph& g, Allowance& a, const platform::Element& app) {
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
    if (node < 0 || !g.nodes[static_cast<size_t>(node)].attributesRead) continue;
    if (std::find(seen.begin(), seen.end(), node) == seen.end()) seen.push_back(node);
  }
  return seen;
}

// The events of one change, whole or not at all: false when the file has
// no room for them.
bool change(Capture& c, Watch& w, std::int32_t pid, std::vector<int>& current, const std::vector<int>& seen,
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
  w.events.insert(w.events.end(), events.begin(), events.end());
  w.closed += closed;
  w.reordered += kept.size() - same;
  w.opened += seen.size() - kept.size();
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
  Watch w;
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
      if (const auto seen = seenWindows(c, g, allowance, app); seen && *seen != windows) {
        recorded = change(c, w, pid, windows, *seen, at);
        if (!recorded) c.cuts.watch.stop = Stop::full;
      }
    } catch (const std::bad_alloc&) {
      recorded = false;
      c.cuts.watch.stop = Stop::memory;
    }
    if (!recorded) unrecorded(c, g, known);
    if (stopped(c)) break;
    const std::int64_t now = platform::now();
    progress(c.progress, [&] {
      return "watching, " + std::to_string((now - start) / 1'000'000) + " s of " +
             std::to_string(microseconds / 1'000'000) + ", " + std::to_string(w.opened) + " opened, " +
             std::to_string(w.closed) + " closed";
    });
    // Also what ends a watch on a clock that stopped at its end.
    if (now >= end) break;
    // The next tick of the grid; a slow poll skips the ticks it overran.
    tick = platform::later(start + (now - start) / pollEvery * pollEvery, pollEvery);
    if (tick > end) break;
  }
  w.watched = std::min(platform::now(), end) - start;
  return w;
}
}  // namespace snapshot
