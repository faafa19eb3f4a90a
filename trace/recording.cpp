#include "trace/recording.h"

#include <algorithm>
#include <cmath>

#include "platform/decimal.h"
#include "platform/record.h"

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

// A hang from start on, with the wait and the event before the call that
// it holds; its place among the changes. One due at the very moment that
// the last call of its app ended its wait would extend that wait (the
// latency 0): it comes with the press or key after that call instead,
// lasting as long from there.
int addHang(Recording& r, std::int64_t start, std::int64_t duration, int app, const Played& call) {
  Change c;
  c.hang = duration;
  c.app = app;
  c.at = start;
  const Waited& last = call.before;
  if (last.until == start && !last.timedOut) {
    if (call.lastEvent >= 0 && call.lastEventCall >= last.call) {
      Event& e = r.events[static_cast<size_t>(call.lastEvent)];
      c.event = call.lastEvent;
      c.hang = std::max<std::int64_t>(1, platform::later(start, duration) - e.at);
      e.changes = true;
    } else {
      ++r.inexact;
    }
  }
  r.changes.push_back(std::move(c));
  return static_cast<int>(r.changes.size() - 1);
}

struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

struct Timing {
  std::int64_t hang = 0;
  std::int64_t end = 0;
};

// A call that waits out a hang and takes the latency: played as lasting as
// long as it did, with a hang of the rest, never one the call would time
// out on. A stalled press lasts at least its element's messaging timeout.
Timing timing(const Recording& r, std::int64_t start, std::int64_t want, std::int64_t timeout, bool stall) {
  Timing t;
  t.hang = std::clamp(want - r.latency, std::int64_t{0}, timeout);
  t.end = platform::later(platform::later(start, t.hang), r.latency);
  if (stall) {
    if (want <= timeout) t.hang = 0;
    t.end = std::max(platform::later(start, timeout), platform::later(platform::later(start, t.hang), r.latency));
  }
  return t;
}

// The last call that took time lasts up to by longer, as far as its
// messaging timeout lets it, and what came after it moves with it; how much
// longer it lasts.
std::int64_t lengthen(Recording& r, std::int64_t by) {
  Played& p = r.played;
  if (p.call == 0) return 0;
  const Node& n = r.nodes[static_cast<size_t>(p.node)];
  const Timing t = timing(r, p.start, p.want + by, n.timeout, p.stall);
  const std::int64_t shift = t.end - p.end;
  if (shift <= 0) return 0;
  if (p.change >= 0) {
    Change& h = r.changes[static_cast<size_t>(p.change)];
    h.hang = h.event < 0 ? t.hang
                         : std::max<std::int64_t>(1, platform::later(p.start, t.hang) -
                                                         r.events[static_cast<size_t>(h.event)].at);
  } else if (t.hang > 0) {
    p.change = addHang(r, p.start, t.hang, n.app, p);
  }
  p.want += by;
  p.end = t.end;
  r.clock = platform::later(r.clock, shift);
  r.lastEnd = t.end;
  Waited& waited = r.waited[n.app];
  if (waited.call == p.call) waited.until = platform::later(p.start, t.hang);
  for (Slot& s : r.nodes[static_cast<size_t>(p.node)].slots) {
    if (s.lastCall == p.call) s.lastEnd = t.end;
  }
  if (p.event >= 0) r.events[static_cast<size_t>(p.event)].at = platform::later(waited.until, r.latency);
  for (const int k : p.keys) {
    Event& e = r.events[static_cast<size_t>(k)];
    e.at = platform::later(e.at, shift);
  }
  return shift;
}

// A call played to end when it ended in the run. One that cannot last that
// long here (a stalled press, a call that waited out its timeout: both end
// at the timeout counted from their start) starts later instead, with the
// call before it lasting longer: the clock read after it (a wait's
// deadline) is then the run's.
Span play(Recording& r, const Call& c, int node, bool stall) {
  // A null element is refused before the call reaches an application.
  if (node < 0) return {r.clock, r.clock};
  if (!r.latencyKnown) {
    // No latency was seen: every wait is a hang.
    r.latency = r.realClock ? 1 : 0;
    r.latencyKnown = true;
  }
  const Node& n = r.nodes[static_cast<size_t>(node)];
  const int app = n.app;
  const std::int64_t ended = c.end - r.origin;
  if (const std::int64_t behind = ended - timing(r, r.clock, ended - r.clock, n.timeout, stall).end; behind > 0)
    lengthen(r, behind);
  const std::int64_t start = r.clock;
  Played p;
  p.call = r.calls;
  p.node = node;
  p.start = start;
  p.want = ended - start;
  p.stall = stall;
  p.before = r.waited[app];
  p.lastEvent = r.lastEvent;
  p.lastEventCall = r.lastEventCall;
  const Timing t = timing(r, start, p.want, n.timeout, stall);
  p.end = t.end;
  if (t.hang > 0) p.change = addHang(r, start, t.hang, app, p);
  if (t.end != platform::later(start, p.want > 0 ? p.want : 0)) ++r.inexact;
  r.clock = t.end;
  r.lastEnd = t.end;
  const bool failedLate = (c.kind == Kind::read && c.read->error == platform::error::cannotComplete) ||
                          (c.kind == Kind::perform && c.code == platform::error::cannotComplete);
  r.waited[app] = Waited{platform::later(start, t.hang), r.calls, failedLate && t.hang + r.latency >= n.timeout};
  r.played = std::move(p);
  return {start, t.end};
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
  e.ordinal = ++n.presses;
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
  std::int64_t ordinal = 1;
  for (const Event& e : r.events) {
    if (e.node < 0 && e.pid == c.pid && e.code == c.key && e.flags == flags) ++ordinal;
  }
  Event e;
  e.pid = c.pid;
  e.code = c.key;
  e.flags = flags;
  e.ordinal = ordinal;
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
