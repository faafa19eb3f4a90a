#include "snapshot/watch.h"

#include <algorithm>

#include "snapshot/interrupt.h"

namespace snapshot {

namespace {

constexpr std::int64_t progressEvery = 5'000'000;

// The seen windows as nodes, each once, capturing those not met before.
// Nothing when the list cannot be read: a busy application is no closed one.
std::optional<std::vector<int>> seenWindows(Capture& c, const platform::Element& app) {
  const platform::Read read = platform::copyAttribute(app, "AXWindows");
  answered(c, read.error);
  const auto* items = std::get_if<platform::Values>(&read.value.data);
  if (read.error != platform::error::success || items == nullptr) return std::nullopt;
  std::vector<int> seen;
  for (const platform::Value& item : *items) {
    const auto* element = std::get_if<platform::Element>(&item.data);
    if (element == nullptr) continue;
    int node = find(c, *element);
    if (node < 0) node = captureWindow(c, *element);
    if (node < 0 || !c.nodes[static_cast<size_t>(node)].read) continue;
    if (std::find(seen.begin(), seen.end(), node) == seen.end()) seen.push_back(node);
  }
  return seen;
}

void change(Watch& w, std::vector<int>& current, const std::vector<int>& seen, std::int64_t at) {
  auto event = [&](bool open, int node) { w.events.push_back({at, open, node}); };
  std::vector<int> kept;
  for (int node : current) {
    if (std::find(seen.begin(), seen.end(), node) == seen.end()) {
      event(false, node);
      ++w.closed;
    } else {
      kept.push_back(node);
    }
  }
  size_t same = 0;
  while (same < kept.size() && same < seen.size() && kept[same] == seen[same]) ++same;
  for (size_t i = same; i < kept.size(); ++i) event(false, kept[i]);
  for (size_t i = same; i < seen.size(); ++i) event(true, seen[i]);
  w.reordered += kept.size() - same;
  w.opened += seen.size() - kept.size();
  current = seen;
}

}  // namespace

std::vector<int> capturedWindows(const Capture& c, int app) {
  std::vector<int> windows;
  if (app < 0) return windows;
  for (const auto& [name, read] : c.nodes[static_cast<size_t>(app)].attributes) {
    const auto* items = std::get_if<platform::Values>(&read.value.data);
    if (name != "AXWindows" || read.error != platform::error::success || items == nullptr) continue;
    for (const platform::Value& item : *items) {
      const auto* element = std::get_if<platform::Element>(&item.data);
      const int node = element == nullptr ? -1 : find(c, *element);
      if (node >= 0 && c.nodes[static_cast<size_t>(node)].read &&
          std::find(windows.begin(), windows.end(), node) == windows.end())
        windows.push_back(node);
    }
    break;
  }
  return windows;
}

Watch watch(Capture& c, const platform::Element& app, std::vector<int> windows, std::int64_t microseconds,
            std::ostream* progress) {
  Watch w;
  c.watching = true;
  c.allowanceFrom = c.nodes.size();
  // The capture set it already; this handle may be another of the same element.
  platform::setMessagingTimeout(app, c.bounds.timeout);
  const std::int64_t start = platform::now();
  const std::int64_t end = platform::later(start, microseconds);
  std::int64_t lastProgress = start;
  for (std::int64_t tick = start;;) {
    if (tick > platform::now()) platform::sleep(tick - platform::now());
    if (interrupted()) {
      w.interrupted = true;
      break;
    }
    const std::int64_t at = platform::now() - start;
    if (const auto seen = seenWindows(c, app)) {
      if (*seen != windows) change(w, windows, *seen, at);
    }
    const std::int64_t now = platform::now();
    if (progress != nullptr && now - lastProgress >= progressEvery) {
      lastProgress = now;
      *progress << "snapshot: watching, " << (now - start) / 1'000'000 << " s of " << microseconds / 1'000'000 << ", "
                << w.opened << " opened, " << w.closed << " closed\n"
                << std::flush;
    }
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
