#include "trace/recording.h"

#include <algorithm>
#include <cmath>

#include "platform/decimal.h"
#include "platform/record.h"
#include "trace/timing.h"

namespace trace {

namespace {

using platform::record::Call;
using platform::record::Kind;

// Process-wide, as the boundary it listens to.
Recording current;
void (*checkAfter)() = nullptr;

int nodeOf(Recording& r, const platform::Element& e, int app) {
  if (!e) return -1;
  const std::size_t h = platform::hash(e);
  const auto [from, to] = r.byHash.equal_range(h);
  for (auto it = from; it != to; ++it) {
    if (platform::same(r.nodes[static_cast<size_t>(it->second)].element, e)) return it->second;
  }
  const int index = static_cast<int>(r.nodes.size());
  Node& n = r.nodes.emplace_back();
  n.element = e;
  n.app = app;
  r.byHash.emplace(h, index);
  return index;
}

int appOf(Recording& r, const platform::Application& a) {
  for (size_t i = 0; i < r.apps.size(); ++i) {
    if (r.apps[i].application.ref == a.ref) return static_cast<int>(i);
  }
  r.apps.emplace_back().application = a;
  return static_cast<int>(r.apps.size() - 1);
}

int appOfPid(Recording& r, std::int32_t pid) {
  for (size_t i = 0; i < r.apps.size(); ++i) {
    if (r.apps[i].pid == pid) return static_cast<int>(i);
  }
  r.apps.emplace_back().pid = pid;
  return static_cast<int>(r.apps.size() - 1);
}

Json valueOf(Recording& r, const platform::Value& v, int app) {
  return std::visit(
      [&](const auto& x) -> Json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {{"none", true}};
        } else if constexpr (std::is_same_v<T, platform::Element>) {
          return {{"ref", nodeOf(r, x, app)}};
        } else if constexpr (std::is_same_v<T, platform::Values>) {
          Json items = Json::array();
          for (const platform::Value& item : x) items.push_back(valueOf(r, item, app));
          return items;
        } else if constexpr (std::is_same_v<T, platform::Opaque>) {
          return {{"opaque", x.description}};
        } else if constexpr (std::is_same_v<T, double>) {
          // JSON has no such numbers; the scenario gives them as values of another kind.
          if (!std::isfinite(x)) return {{"opaque", std::isnan(x) ? "nan" : x > 0 ? "inf" : "-inf"}};
          return Json(x);
        } else {
          return Json(x);
        }
      },
      v.data);
}

// Equal as the scenario tells values apart: 1, 1.0 and true differ.
bool same(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!same(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      const auto other = b.find(it.key());
      if (other == b.end() || !same(*it, *other)) return false;
    }
    return true;
  }
  return a == b;
}

// A change seen at the read answered at span: at a moment after the read
// before it, or, when no time passed in between, with the press or key
// that came between.
void change(Recording& r, Change c, std::int64_t lastEnd, std::uint64_t lastCall, Span span) {
  if (span.end > lastEnd) {
    c.at = std::max(lastEnd + 1, span.start);
  } else if (r.lastEvent >= 0 && r.lastEventCall > lastCall) {
    c.event = r.lastEvent;
    r.events[static_cast<size_t>(r.lastEvent)].changes = true;
  } else {
    c.at = span.end;
    ++r.inexact;
  }
  r.changes.push_back(std::move(c));
}

void read(Recording& r, const Call& c) {
  const int node = nodeOf(r, *c.element, -1);
  const Span span = play(r, c, node, false);
  if (node < 0 || !c.name->starts_with("AX")) return;
  const int app = r.nodes[static_cast<size_t>(node)].app;
  Json answer = c.read->error != platform::error::success ? Json{{"error", c.read->error}} : valueOf(r, c.read->value, app);
  Node& n = r.nodes[static_cast<size_t>(node)];
  const auto slot = std::find_if(n.slots.begin(), n.slots.end(), [&](const Slot& s) { return s.attribute == *c.name; });
  if (slot == n.slots.end()) {
    n.slots.push_back(Slot{*c.name, answer, answer, span.end, r.calls});
    return;
  }
  if (!same(slot->last, answer)) {
    Change seen;
    seen.node = node;
    seen.attribute = *c.name;
    seen.value = answer;
    change(r, std::move(seen), slot->lastEnd, slot->lastCall, span);
    slot->last = std::move(answer);
  }
  slot->lastEnd = span.end;
  slot->lastCall = r.calls;
}

void perform(Recording& r, const Call& c) {
  const int node = nodeOf(r, *c.element, -1);
  const bool press = *c.name == "AXPress";
  const std::int64_t before = r.lastEnd;
  const std::uint64_t beforeCall = r.played.call;
  const Span span = play(r, c, node, press && c.code == platform::error::cannotComplete);
  if (node < 0 || !press) return;
  Node& n = r.nodes[static_cast<size_t>(node)];
  if (n.label.empty()) n.label = c.label;
  r.lines.push_back(Line{"press ", node, c.code != platform::error::success});
  if (c.code == platform::error::invalidElement) {
    Change gone;
    gone.close = true;
    gone.node = node;
    // Gone after the call before it, by the time the press was answered.
    change(r, std::move(gone), before, beforeCall, span);
    return;
  }
  if (c.code == platform::error::actionUnsupported) {
    n.pressUnsupported = true;
    return;
  }
  if (c.code != platform::error::success && c.code != platform::error::cannotComplete) ++r.inexact;
  n.pressWorked = true;
  Event e;
  e.node = node;
  e.at = platform::later(r.waited[n.app].until, r.latency);
  e.stall = c.code == platform::error::cannotComplete;
  r.events.push_back(e);
  r.lastEvent = static_cast<int>(r.events.size() - 1);
  r.lastEventCall = r.calls;
  if (r.played.call == r.calls) r.played.event = r.lastEvent;
}

void key(Recording& r, const Call& c) {
  r.lines.push_back(Line{"key " + std::to_string(c.pid) + " " + std::to_string(c.key) + (c.yes ? " down" : " up") +
                         (c.flags == platform::shiftFlag ? " shift" : "")});
  if (!c.yes) return;
  const int flags = !c.flags ? 0 : *c.flags == platform::shiftFlag ? 1 : 2;
  if (flags == 2) ++r.inexact;
  Event e;
  e.pid = c.pid;
  e.code = c.key;
  e.flags = flags;
  e.at = r.clock;
  r.events.push_back(e);
  r.lastEvent = static_cast<int>(r.events.size() - 1);
  r.lastEventCall = r.calls;
  if (r.played.call != 0) r.played.keys.push_back(r.lastEvent);
}

void timeout(Recording& r, const Call& c) {
  // Answered locally: the latency, which this call shows as no other does.
  // On a real clock at least a microsecond: a hang then ends before the
  // call that waited on it, and one for the next call starts after it.
  if (!r.latencyKnown) {
    r.latency = std::max<std::int64_t>(r.realClock ? 1 : 0, c.end - c.start);
    r.latencyKnown = true;
  }
  r.played = {};
  r.clock = platform::later(r.clock, r.latency);
  r.lastEnd = r.clock;
  const int node = nodeOf(r, *c.element, -1);
  if (node < 0 || !(c.seconds >= 0)) return;
  Node& n = r.nodes[static_cast<size_t>(node)];
  n.timeout = c.seconds == 0 ? defaultTimeout : platform::microseconds(c.seconds);
  if (n.root && n.app >= 0 && r.apps[static_cast<size_t>(n.app)].pid)
    r.lines.push_back(Line{"timeout " + std::to_string(*r.apps[static_cast<size_t>(n.app)].pid) + " " +
                           platform::shortestDecimal(c.seconds)});
}

void onCall(const Call& c) {
  Recording& r = current;
  ++r.calls;
  // The simulated desktop answers these in no time; a real system does not.
  const bool local = c.kind == Kind::trust || c.kind == Kind::apps || c.kind == Kind::bundle ||
                     c.kind == Kind::pid || c.kind == Kind::application || c.kind == Kind::activate;
  if (local && c.end > c.start) r.realClock = true;
  switch (c.kind) {
    case Kind::trust:
      r.trusted = c.result;
      r.lines.push_back(Line{c.yes ? "trust prompt" : "trust"});
      break;
    case Kind::apps:
      for (const platform::Application& a : *c.apps) appOf(r, a);
      break;
    case Kind::bundle: {
      App& a = r.apps[static_cast<size_t>(appOf(r, *c.app))];
      a.bundle = *c.bundle;
      a.bundleRead = true;
      break;
    }
    case Kind::pid:
      r.apps[static_cast<size_t>(appOf(r, *c.app))].pid = c.pid;
      break;
    case Kind::activate: {
      const App& a = r.apps[static_cast<size_t>(appOf(r, *c.app))];
      r.lines.push_back(Line{"activate " + std::to_string(a.pid.value_or(-1)) + " " + std::to_string(c.options)});
      break;
    }
    case Kind::application: {
      const int app = appOfPid(r, c.pid);
      const int node = nodeOf(r, *c.element, app);
      if (node >= 0) {
        r.nodes[static_cast<size_t>(node)].root = true;
        r.nodes[static_cast<size_t>(node)].app = app;
        r.apps[static_cast<size_t>(app)].root = node;
      }
      break;
    }
    case Kind::read:
      read(r, c);
      break;
    case Kind::perform:
      perform(r, c);
      break;
    case Kind::timeout:
      timeout(r, c);
      break;
    case Kind::attributeNames:
    case Kind::actionNames:
      // Timed as reads; what they answered is not played.
      play(r, c, nodeOf(r, *c.element, -1), false);
      ++r.inexact;
      break;
    case Kind::key:
      key(r, c);
      break;
    case Kind::sleep:
      if (c.asked > 0) {
        const std::int64_t behind = c.end - r.origin - platform::later(r.clock, c.asked);
        // The call before it lasts longer instead: the clock read after
        // the sleep (a wait's deadline) is then the run's.
        if (behind > 0) lengthen(r, behind);
        r.clock = platform::later(r.clock, c.asked);
      }
      break;
  }
  if (checkAfter != nullptr) checkAfter();
}

}  // namespace

void startRecording() {
  current = Recording{};
  current.started = true;
  current.origin = platform::now();
  platform::record::listen(onCall);
}

void stopRecording() { platform::record::listen(nullptr); }

Recording& recording() { return current; }

void clearRecording() { current = Recording{}; }

void afterEachCall(void (*check)()) { checkAfter = check; }

}  // namespace trace
