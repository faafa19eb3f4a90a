// platform.h on the simulated desktop.
#include "platform/platform.h"

#include <algorithm>
#include <functional>

#include "platform/decimal.h"
#include "platform/sim/desktop.h"
#include "platform/sim/log.h"
#include "platform/sim/world.h"

namespace platform::sim {

namespace {

// What an Element points to. generation ties it to one loaded desktop, so a
// handle kept across a reload cannot alias a node of the new one.
struct Handle {
  std::uint64_t generation = 0;
  int node = -1;         // -1: the application element of a pid no app has
  int owner = -1;        // the app it was read from
  std::int32_t pid = 0;  // of owner, or the pid that no app has
};

struct AppHandle {
  std::optional<std::string> bundle;
  std::int32_t pid = 0;
};

const Handle* handle(const Element& e) { return static_cast<const Handle*>(e.ref.get()); }

Element makeElement(std::uint64_t generation, int node, int owner, std::int32_t pid) {
  return Element{std::make_shared<const Handle>(Handle{generation, node, owner, pid})};
}

platform::Value convert(const StoredValue& v, const Desktop& d, std::uint64_t generation, int owner) {
  return std::visit(
      [&](const auto& x) -> platform::Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, NoValue> || std::is_same_v<T, Failure>) {
          return {};
        } else if constexpr (std::is_same_v<T, Ref>) {
          return {makeElement(generation, x.node, owner, d.scenario.apps[static_cast<size_t>(owner)].pid)};
        } else if constexpr (std::is_same_v<T, StoredValues>) {
          Values items;
          items.reserve(x.size());
          for (const StoredValue& item : x) items.push_back(convert(item, d, generation, owner));
          return {std::move(items)};
        } else if constexpr (std::is_same_v<T, OpaqueText>) {
          return {Opaque{x.text}};
        } else {
          return {x};
        }
      },
      v.data);
}

// The first error item of a value, which makes the whole read fail.
const Failure* failureIn(const StoredValue& v) {
  if (const auto* failure = std::get_if<Failure>(&v.data)) return failure;
  if (const auto* items = std::get_if<StoredValues>(&v.data)) {
    for (const StoredValue& item : *items) {
      if (const Failure* failure = failureIn(item)) return failure;
    }
  }
  return nullptr;
}

// The end of a call on an element: hang, gone, or 0 to go on.
int callOutcome(Desktop& d, const Handle& h) {
  if (!enterCall(d, ownerOf(d, h.node, h.owner), h.node)) return error::cannotComplete;
  if (h.node < 0) return error::cannotComplete;
  if (isGone(d, h.node)) return error::invalidElement;
  return error::success;
}

// Where every call on an element begins: a handle of this desktop, then the
// call's hang and goneness; 0 to go on.
int startCall(Desktop& d, const World& w, const Handle* h) {
  if (h == nullptr) return error::illegalArgument;
  if (h->generation != w.generation) return error::invalidElement;
  return callOutcome(d, *h);
}

}  // namespace

}  // namespace platform::sim

namespace platform {

using namespace platform::sim;

Read copyAttribute(const Element& element, const std::string& name) {
  Desktop& d = desktop();
  World& w = world();
  ++w.log.counts.reads;
  const Handle* h = handle(element);
  if (const int outcome = startCall(d, w, h)) return {outcome, {}};
  const int attribute = attributeId(d.scenario, name);
  if (attribute < 0) return {error::attributeUnsupported, {}};
  if (const auto code = failingCode(d, h->node, attribute)) return {*code, {}};
  const StoredValue* v = find(d.scenario.nodes[static_cast<size_t>(h->node)], attribute);
  if (v == nullptr) return {error::attributeUnsupported, {}};
  if (const Failure* failure = failureIn(*v)) return {failure->code, {}};
  return {error::success, convert(*v, d, w.generation, ownerOf(d, h->node, h->owner))};
}

int performAction(const Element& element, const std::string& action) {
  Desktop& d = desktop();
  World& w = world();
  ++w.log.counts.actions;
  const Handle* h = handle(element);
  const bool current = h != nullptr && h->generation == w.generation;
  const std::int64_t start = d.now;
  int outcome = startCall(d, w, h);
  if (outcome == error::success) {
    const auto& accepted = d.scenario.nodes[static_cast<size_t>(h->node)].actions;
    if (std::find(accepted.begin(), accepted.end(), action) == accepted.end()) outcome = error::actionUnsupported;
  }
  if (action != "AXPress") return outcome;
  if (outcome == error::success && pressed(d, h->node, ownerOf(d, h->node, h->owner))) {
    // The application runs a modal loop inside the press and answers it only
    // at the messaging timeout; what is due meanwhile happens while it waits.
    advanceTo(d, later(start, d.timeout[static_cast<size_t>(h->node)]));
    outcome = error::cannotComplete;
  }
  write(w.log, "press " + (current ? elementName(d.scenario, h->node) : std::string("?")) +
                   (outcome == error::success ? "" : " failed"));
  return outcome;
}

Element createApplication(std::int32_t pid) {
  Desktop& d = desktop();
  const int app = appOfPid(d, pid);
  const int node = app < 0 ? -1 : d.scenario.apps[static_cast<size_t>(app)].node;
  return makeElement(world().generation, node, app, pid);
}

int setMessagingTimeout(const Element& element, float seconds) {
  Desktop& d = desktop();
  World& w = world();
  const Handle* h = handle(element);
  if (h == nullptr) return error::illegalArgument;
  if (h->generation != w.generation) return error::invalidElement;
  // Answered locally: the latency, but no hang and no goneness.
  advanceTo(d, later(d.now, d.scenario.latency));
  if (!(seconds >= 0)) return error::illegalArgument;
  if (h->node >= 0) {
    // Zero restores the default, as on macOS.
    const double s = std::min(static_cast<double>(seconds), 1e12);
    d.timeout[static_cast<size_t>(h->node)] = seconds == 0 ? defaultTimeout : microseconds(s);
  }
  const int app = h->node < 0 ? -1 : appOfRoot(d, h->node);
  if (h->node < 0 || app >= 0) {
    const std::int32_t pid = app >= 0 ? d.scenario.apps[static_cast<size_t>(app)].pid : h->pid;
    write(w.log, "timeout " + std::to_string(pid) + " " + shortestDecimal(seconds));
  }
  return error::success;
}

bool same(const Element& a, const Element& b) {
  desktop();
  const Handle* x = handle(a);
  const Handle* y = handle(b);
  if (x == nullptr || y == nullptr || x->generation != y->generation) return false;
  return x->node >= 0 ? x->node == y->node : y->node < 0 && x->pid == y->pid;
}

std::size_t hash(const Element& element) {
  desktop();
  const Handle* h = handle(element);
  if (h == nullptr) return 0;
  // What same() compares: the node, or for no node the pid; and the desktop.
  const std::uint64_t who = h->node >= 0 ? static_cast<std::uint64_t>(h->node)
                                         : (std::uint64_t{1} << 63) | static_cast<std::uint32_t>(h->pid);
  return std::hash<std::uint64_t>{}(who ^ (h->generation * 0x9E3779B97F4A7C15ull));
}

// Names are asked of the application as reads are: they wait out hangs, take
// the latency and fail on gone elements, but they are no attribute reads and
// are not counted as such.
template <class List>
Names names(const Element& element, List list) {
  Desktop& d = desktop();
  World& w = world();
  const Handle* h = handle(element);
  if (const int outcome = startCall(d, w, h)) return {outcome, {}};
  return {error::success, list(d.scenario, d.scenario.nodes[static_cast<size_t>(h->node)])};
}

Names attributeNames(const Element& element) {
  // The node's own keys, in the order of the file (and of later additions).
  return names(element, [](const Scenario& s, const Node& n) {
    std::vector<std::string> out;
    out.reserve(n.attributes.size());
    for (const auto& [name, value] : n.attributes) out.push_back(s.attributeNames[static_cast<size_t>(name)]);
    return out;
  });
}

Names actionNames(const Element& element) {
  return names(element, [](const Scenario&, const Node& n) { return n.actions; });
}

std::string systemVersion() { return "simulated desktop"; }

bool isTrusted(bool prompt) {
  Desktop& d = desktop();
  write(world().log, prompt ? "trust prompt" : "trust");
  return d.scenario.trusted;
}

std::vector<Application> runningApplications() {
  Desktop& d = desktop();
  std::vector<Application> apps;
  for (const App& app : d.scenario.apps)
    apps.push_back({std::make_shared<const AppHandle>(AppHandle{app.bundle, app.pid})});
  return apps;
}

std::optional<std::string> bundleIdentifier(const Application& app) {
  desktop();
  const auto* a = static_cast<const AppHandle*>(app.ref.get());
  return a == nullptr ? std::nullopt : a->bundle;
}

std::int32_t processIdentifier(const Application& app) {
  desktop();
  const auto* a = static_cast<const AppHandle*>(app.ref.get());
  return a == nullptr ? -1 : a->pid;
}

bool activate(const Application& app, unsigned options) {
  desktop();
  write(world().log, "activate " + std::to_string(processIdentifier(app)) + " " + std::to_string(options));
  return true;
}

bool postKey(std::int32_t pid, std::uint16_t code, bool down, std::optional<std::uint64_t> flags) {
  Desktop& d = desktop();
  World& w = world();
  ++w.log.counts.keys;
  write(w.log, "key " + std::to_string(pid) + " " + std::to_string(code) + (down ? " down" : " up") +
                   (flags == shiftFlag ? " shift" : ""));
  if (down) keyDown(d, pid, code, flags);
  return true;
}

std::int64_t now() { return desktop().now; }

void sleep(std::int64_t microseconds) {
  Desktop& d = desktop();
  if (microseconds > 0) advanceTo(d, later(d.now, microseconds));
}

}  // namespace platform
