#include "platform/sim/calls.h"

#include <algorithm>
#include <functional>

#include "platform/decimal.h"
#include "platform/record.h"
#include "platform/sim/desktop.h"
#include "platform/sim/world.h"
#include "platform/sim/log.h"

namespace platform::sim {

namespace {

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
int startCall(Desktop& d, const World& world, const Handle* h) {
  if (h == nullptr) return error::illegalArgument;
  if (h->generation != world.generation) return error::invalidElement;
  return callOutcome(d, *h);
}

// Names are asked of the application as reads are: they wait out hangs, take
// the latency and fail on gone elements, but they are no attribute reads and
// are not counted as such.
template <class List>
Names names(const Handle* h, List list) {
  const auto [world, d] = enter();
  if (const int outcome = startCall(d, world, h)) return {outcome, {}};
  return {error::success, list(d.scenario, d.scenario.nodes[static_cast<size_t>(h->node)])};
}

}  // namespace

const StoredValue& noValue() {
  static const StoredValue none{NoValue{}};
  return none;
}

StoredRead read(const Handle* h, const std::string& name) {
  const auto [world, d] = enter();
  ++world.log.counts.reads;
  if (world.log.keepReads) world.log.reads.push_back(name);
  // Code 0 is success: a fail with it answers with no value.
  const auto failed = [](int code) { return StoredRead{code, noValue(), {}}; };
  if (const int outcome = startCall(d, world, h)) return failed(outcome);
  const int attribute = attributeId(d.scenario, name);
  if (attribute < 0) return failed(error::attributeUnsupported);
  if (const auto code = failingCode(d, h->node, attribute)) return failed(*code);
  const StoredValue* v = find(d.scenario.nodes[static_cast<size_t>(h->node)], attribute);
  if (v == nullptr) return failed(error::attributeUnsupported);
  if (const Failure* failure = failureIn(*v)) return failed(failure->code);
  const int owner = ownerOf(d, h->node, h->owner);
  return {error::success, *v, Handle{world.generation, -1, owner, d.scenario.apps[static_cast<size_t>(owner)].pid}};
}

Handle elementOf(const StoredRead& read, const Ref& ref) {
  Handle h = read.base;
  h.node = ref.node;
  return h;
}

int perform(const Handle* h, const std::string& action) {
  const auto [world, d] = enter();
  ++world.log.counts.actions;
  const bool current = h != nullptr && h->generation == world.generation;
  const std::int64_t start = d.now;
  int outcome = startCall(d, world, h);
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
  const std::string name = current ? elementName(d.scenario, h->node) : std::string("?");
  record::named(name);
  write(world.log, "press " + name + (outcome == error::success ? "" : " failed"));
  return outcome;
}

Handle application(std::int32_t pid) {
  const auto [world, d] = enter();
  const int app = appOfPid(d, pid);
  const int node = app < 0 ? -1 : d.scenario.apps[static_cast<size_t>(app)].node;
  return Handle{world.generation, node, app, pid};
}

int setTimeout(const Handle* h, float seconds) {
  const auto [world, d] = enter();
  if (h == nullptr) return error::illegalArgument;
  if (h->generation != world.generation) return error::invalidElement;
  // Answered locally: the latency, but no hang and no goneness.
  advanceTo(d, later(d.now, d.scenario.latency));
  if (!(seconds >= 0)) return error::illegalArgument;
  if (h->node >= 0) {
    // Zero restores the default, as on macOS.
    d.timeout[static_cast<size_t>(h->node)] = seconds == 0 ? defaultTimeout : microseconds(seconds);
  }
  const int app = h->node < 0 ? -1 : appOfRoot(d, h->node);
  if (h->node < 0 || app >= 0) {
    const std::int32_t pid = app >= 0 ? d.scenario.apps[static_cast<size_t>(app)].pid : h->pid;
    write(world.log, "timeout " + std::to_string(pid) + " " + shortestDecimal(seconds));
  }
  return error::success;
}

bool same(const Handle* x, const Handle* y) {
  enter();
  if (x == nullptr || y == nullptr || x->generation != y->generation) return false;
  return x->node >= 0 ? x->node == y->node : y->node < 0 && x->pid == y->pid;
}

std::size_t hash(const Handle* h) {
  enter();
  if (h == nullptr) return 0;
  // What same() compares: the node, or for no node the pid; and the desktop.
  const std::uint64_t who = h->node >= 0 ? static_cast<std::uint64_t>(h->node)
                                         : (std::uint64_t{1} << 63) | static_cast<std::uint32_t>(h->pid);
  return std::hash<std::uint64_t>{}(who ^ (h->generation * 0x9E3779B97F4A7C15ull));
}

Names attributeNames(const Handle* h) {
  // The node's own keys, in the order of the file (and of later additions).
  return names(h, [](const Scenario& s, const Node& n) {
    std::vector<std::string> out;
    out.reserve(n.attributes.size());
    for (const auto& [name, value] : n.attributes) out.push_back(s.attributeNames[static_cast<size_t>(name)]);
    return out;
  });
}

Names actionNames(const Handle* h) {
  return names(h, [](const Scenario&, const Node& n) { return n.actions; });
}

bool trusted(bool prompt) {
  const auto [world, d] = enter();
  write(world.log, prompt ? "trust prompt" : "trust");
  return d.scenario.trusted;
}

void key(std::int32_t pid, std::uint16_t code, bool down, std::optional<std::uint64_t> flags) {
  const auto [world, d] = enter();
  ++world.log.counts.keys;
  write(world.log, "key " + std::to_string(pid) + " " + std::to_string(code) + (down ? " down" : " up") +
                   (flags == shiftFlag ? " shift" : ""));
  if (down) keyDown(d, pid, code, flags);
}

std::int64_t clock() {
  Desktop& d = enter().desktop;
  return d.now;
}

void sleep(std::int64_t microseconds) {
  Desktop& d = enter().desktop;
  if (microseconds > 0) advanceTo(d, later(d.now, microseconds));
}

}  // namespace platform::sim
