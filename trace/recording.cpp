#include "trace/recording.h"

#include <algorithm>
#include <cmath>

#include "platform/decimal.h"
#include "trace/timing.h"

namespace trace {

namespace {

using platform::record::Call;
using platform::record::Kind;

// The node of an element met before, or -1.
int known(const Tape& r, const platform::Element& e) {
  return ax::find(r.identities, e, [&](int i) -> const platform::Element& { return r.nodes[static_cast<size_t>(i)].element; });
}

int nodeOf(Tape& r, const platform::Element& e, int app) {
  if (!e) return -1;
  if (const int found = known(r, e); found >= 0) return found;
  const int index = static_cast<int>(r.nodes.size());
  Node& n = r.nodes.emplace_back();
  n.element = e;
  n.app = app;
  ax::add(r.identities, e, index);
  return index;
}

int appOf(Tape& r, const platform::Application& a) {
  for (size_t i = 0; i < r.apps.size(); ++i) {
    if (r.apps[i].application.ref == a.ref) return static_cast<int>(i);
  }
  r.apps.emplace_back().application = a;
  return static_cast<int>(r.apps.size() - 1);
}

int appOfPid(Tape& r, std::int32_t pid) {
  for (size_t i = 0; i < r.apps.size(); ++i) {
    if (r.apps[i].pid == pid) return static_cast<int>(i);
  }
  r.apps.emplace_back().pid = pid;
  return static_cast<int>(r.apps.size() - 1);
}

Json valueOf(Tape& r, const platform::Value& v, int app) {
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

// Whether v is what the scenario writes as was, without writing it: 1, 1.0
// and true differ; an element met for the first time is none that was met.
bool same(const Tape& r, const Json& was, const platform::Value& v) {
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const auto only = [&](const char* key) -> const Json* {
          if (!was.is_object() || was.size() != 1) return nullptr;
          const auto it = was.find(key);
          return it == was.end() ? nullptr : &*it;
        };
        if constexpr (std::is_same_v<T, std::monostate>) {
          const Json* none = only("none");
          return none != nullptr && none->is_boolean() && none->get<bool>();
        } else if constexpr (std::is_same_v<T, platform::Element>) {
          const Json* ref = only("ref");
          return ref != nullptr && ref->is_number_integer() && x && ref->get<int>() == known(r, x);
        } else if constexpr (std::is_same_v<T, platform::Values>) {
          if (!was.is_array() || was.size() != x.size()) return false;
          for (size_t i = 0; i < x.size(); ++i) {
            if (!same(r, was[i], x[i])) return false;
          }
          return true;
        } else if constexpr (std::is_same_v<T, platform::Opaque>) {
          const Json* opaque = only("opaque");
          return opaque != nullptr && opaque->is_string() && opaque->get_ref<const std::string&>() == x.description;
        } else if constexpr (std::is_same_v<T, double>) {
          if (!std::isfinite(x)) {
            const Json* opaque = only("opaque");
            return opaque != nullptr && *opaque == (std::isnan(x) ? "nan" : x > 0 ? "inf" : "-inf");
          }
          return was.is_number_float() && was.get<double>() == x;
        } else if constexpr (std::is_same_v<T, std::string>) {
          return was.is_string() && was.get_ref<const std::string&>() == x;
        } else if constexpr (std::is_same_v<T, bool>) {
          return was.is_boolean() && was.get<bool>() == x;
        } else {
          return was.is_number_integer() && was.get<std::int64_t>() == x;
        }
      },
      v.data);
}

bool sameAnswer(const Tape& r, const Json& was, const platform::Read& read) {
  if (read.error == platform::error::success) return same(r, was, read.value);
  const auto error = was.find("error");
  return was.is_object() && was.size() == 1 && error != was.end() && error->is_number_integer() &&
         error->get<int>() == read.error;
}

// A change seen at the read answered at span: at a moment after the read
// before it, or, when no time passed in between, with the press or key
// that came between.
void change(Tape& r, Change c, std::int64_t lastEnd, std::uint64_t lastCall, Span span) {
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

void read(Tape& r, const Call& c) {
  const int node = nodeOf(r, *c.element, -1);
  const Span span = play(r, c, node, false);
  if (node < 0 || !c.name->starts_with("AX")) return;
  const int app = r.nodes[static_cast<size_t>(node)].app;
  const auto answer = [&] {
    return c.read->error != platform::error::success ? Json{{"error", c.read->error}} : valueOf(r, c.read->value, app);
  };
  const std::vector<Slot>& slots = r.nodes[static_cast<size_t>(node)].slots;
  const auto at = static_cast<size_t>(
      std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.attribute == *c.name; }) - slots.begin());
  if (at == slots.size()) {
    // Before the node is taken: new elements in it move the nodes.
    Json first = answer();
    r.nodes[static_cast<size_t>(node)].slots.push_back(Slot{*c.name, std::move(first), nullptr, span.end, r.calls});
    return;
  }
  const Slot& was = r.nodes[static_cast<size_t>(node)].slots[at];
  const bool unchanged = sameAnswer(r, was.last.is_null() ? was.initial : was.last, *c.read);
  Slot* slot = &r.nodes[static_cast<size_t>(node)].slots[at];
  if (!unchanged) {
    Json now = answer();
    slot = &r.nodes[static_cast<size_t>(node)].slots[at];
    Change seen;
    seen.node = node;
    seen.attribute = *c.name;
    seen.value = now;
    change(r, std::move(seen), slot->lastEnd, slot->lastCall, span);
    slot->last = std::move(now);
  }
  slot->lastEnd = span.end;
  slot->lastCall = r.calls;
}

void perform(Tape& r, const Call& c) {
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

void key(Tape& r, const Call& c) {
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

void timeout(Tape& r, const Call& c) {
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

}  // namespace

void record(Tape& r, const Call& c) {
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
}

Tape tapeFrom(std::int64_t origin) {
  Tape t;
  t.origin = origin;
  return t;
}

}  // namespace trace
