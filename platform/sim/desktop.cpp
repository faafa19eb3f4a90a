#include "platform/sim/desktop.h"

#include <algorithm>

#include "platform/platform.h"

namespace platform::sim {

namespace {

constexpr std::int64_t never = clockEnd;  // no effect is due

bool isRefTo(const StoredValue& v, int node) {
  const auto* ref = std::get_if<Ref>(&v.data);
  return ref != nullptr && ref->node == node;
}

bool holds(const Desktop& d, const Condition& c) {
  const StoredValue* v = find(d.scenario.nodes[static_cast<size_t>(c.node)], c.attribute);
  return v != nullptr && *v == c.is;
}

int targetApp(const Desktop& d, const Effect& e, int context) {
  if (e.app) return *e.app;
  return context >= 0 ? context : d.firstUiApp;
}

void open(Desktop& d, int window, int app) {
  Node& root = d.scenario.nodes[static_cast<size_t>(d.scenario.apps[static_cast<size_t>(app)].node)];
  StoredValue* list = find(root, attr::windows);
  if (list == nullptr) {
    root.attributes.emplace_back(attr::windows, StoredValue{StoredValues{}});
    list = &root.attributes.back().second;
  } else if (!std::holds_alternative<StoredValues>(list->data)) {
    list->data = StoredValues{};
  }
  auto& windows = std::get<StoredValues>(list->data);
  if (std::any_of(windows.begin(), windows.end(), [&](const StoredValue& v) { return isRefTo(v, window); })) return;
  windows.emplace_back().data.emplace<Ref>(Ref{window});
  d.closed[static_cast<size_t>(window)] = 0;
  d.openedIn[static_cast<size_t>(window)] = app;
}

void close(Desktop& d, int window) {
  for (const App& app : d.scenario.apps) {
    StoredValue* list = find(d.scenario.nodes[static_cast<size_t>(app.node)], attr::windows);
    if (list == nullptr) continue;
    if (auto* windows = std::get_if<StoredValues>(&list->data))
      std::erase_if(*windows, [&](const StoredValue& v) { return isRefTo(v, window); });
  }
  d.closed[static_cast<size_t>(window)] = 1;
}

void apply(Desktop& d, const Effect& e, int context) {
  switch (e.kind) {
    case Effect::Kind::open: {
      const int app = targetApp(d, e, context);
      if (app >= 0) open(d, e.node, app);
      break;
    }
    case Effect::Kind::close:
      close(d, e.node);
      break;
    case Effect::Kind::set: {
      Node& node = d.scenario.nodes[static_cast<size_t>(e.node)];
      if (StoredValue* v = find(node, e.attribute)) {
        *v = e.value;
      } else {
        node.attributes.emplace_back(e.attribute, e.value);
      }
      break;
    }
    case Effect::Kind::fail: {
      const ActiveFail f{e.node, e.attribute, e.code, later(d.now, e.duration)};
      auto same = [&](const ActiveFail& a) { return a.node == e.node && a.attribute == e.attribute; };
      auto it = std::find_if(d.fails.begin(), d.fails.end(), same);
      if (it == d.fails.end()) {
        d.fails.push_back(f);
      } else {
        *it = f;
      }
      break;
    }
    case Effect::Kind::hang: {
      const int app = targetApp(d, e, context);
      if (app >= 0) {
        auto& end = d.hangEnd[static_cast<size_t>(app)];
        end = std::max(end, later(d.now, e.duration));
      }
      break;
    }
  }
  // Any change may alter which nodes hang below a closed window.
  d.goneValid = false;
}

void applyRule(Desktop& d, int rule, int context) {
  for (const Effect& e : d.scenario.rules[static_cast<size_t>(rule)].effects) apply(d, e, context);
}

// One trigger: every candidate's conditions are judged on the state at the
// trigger before any effect of them applies. True when a stall rule fired.
bool fire(Desktop& d, const std::vector<int>& candidates, int context) {
  std::vector<int> firing;
  for (int r : candidates) {
    const Rule& rule = d.scenario.rules[static_cast<size_t>(r)];
    if (rule.times && d.fired[static_cast<size_t>(r)] >= *rule.times) continue;
    if (std::all_of(rule.conditions.begin(), rule.conditions.end(), [&](const Condition& c) { return holds(d, c); }))
      firing.push_back(r);
  }
  for (int r : firing) ++d.fired[static_cast<size_t>(r)];
  bool stall = false;
  for (int r : firing) {
    const Rule& rule = d.scenario.rules[static_cast<size_t>(r)];
    stall = stall || rule.stall;
    if (rule.after == 0) {
      applyRule(d, r, context);
    } else {
      d.pending.push({later(d.now, rule.after), d.scheduled++, r, context});
    }
  }
  return stall;
}

std::int64_t atTime(const Desktop& d) {
  if (d.nextAt >= d.atRules.size()) return never;
  return d.scenario.rules[static_cast<size_t>(d.atRules[d.nextAt])].on.at;
}

void collectRefs(const StoredValue& v, std::vector<int>& out) {
  if (const auto* ref = std::get_if<Ref>(&v.data)) out.push_back(ref->node);
  if (const auto* items = std::get_if<StoredValues>(&v.data)) {
    for (const StoredValue& item : *items) collectRefs(item, out);
  }
}

void computeGone(Desktop& d) {
  d.gone.assign(d.scenario.nodes.size(), 0);
  std::vector<int> todo;
  for (size_t n = 0; n < d.closed.size(); ++n) {
    if (d.closed[n]) todo.push_back(static_cast<int>(n));
  }
  // Iterative and marking before descending, so that cycles end.
  while (!todo.empty()) {
    const auto n = static_cast<size_t>(todo.back());
    todo.pop_back();
    if (d.gone[n]) continue;
    d.gone[n] = 1;
    if (const StoredValue* kids = find(d.scenario.nodes[n], attr::children)) collectRefs(*kids, todo);
  }
  d.goneValid = true;
}

}  // namespace

Desktop makeDesktop(Scenario scenario) {
  Desktop d;
  d.scenario = std::move(scenario);
  const Scenario& s = d.scenario;
  d.hangEnd.assign(s.apps.size(), 0);
  d.timeout.assign(s.nodes.size(), defaultTimeout);
  d.closed.assign(s.nodes.size(), 0);
  d.openedIn.assign(s.nodes.size(), -1);
  d.fired.assign(s.rules.size(), 0);
  for (size_t r = 0; r < s.rules.size(); ++r) {
    const int i = static_cast<int>(r);
    switch (s.rules[r].on.kind) {
      case Trigger::Kind::press:
        d.pressRules.push_back(i);
        break;
      case Trigger::Kind::key:
        d.keyRules.push_back(i);
        break;
      case Trigger::Kind::at:
        d.atRules.push_back(i);
        break;
    }
  }
  std::stable_sort(d.atRules.begin(), d.atRules.end(), [&](int a, int b) {
    return s.rules[static_cast<size_t>(a)].on.at < s.rules[static_cast<size_t>(b)].on.at;
  });
  for (size_t a = 0; a < s.apps.size() && d.firstUiApp < 0; ++a) {
    if (s.apps[a].hasUi) d.firstUiApp = static_cast<int>(a);
  }
  return d;
}

void advanceTo(Desktop& d, std::int64_t t) {
  for (;;) {
    const std::int64_t at = atTime(d);
    const std::int64_t due = d.pending.empty() ? never : d.pending.top().time;
    const std::int64_t next = std::min(at, due);
    if (next > t || next == never) break;
    d.now = std::max(d.now, next);
    if (at <= due) {
      // Rules of one instant fire together, ahead of effects scheduled for it.
      std::vector<int> group;
      while (atTime(d) == at) group.push_back(d.atRules[d.nextAt++]);
      fire(d, group, -1);
    } else {
      const Pending p = d.pending.top();
      d.pending.pop();
      applyRule(d, p.rule, p.app);
    }
  }
  d.now = std::max(d.now, t);
}

bool enterCall(Desktop& d, int owner, int node) {
  advanceTo(d, d.now);
  if (owner >= 0) {
    const std::int64_t deadline = later(d.now, node >= 0 ? d.timeout[static_cast<size_t>(node)] : defaultTimeout);
    const auto& end = d.hangEnd[static_cast<size_t>(owner)];
    // Effects applied while waiting may extend the hang.
    while (end > d.now) {
      if (end > deadline) {
        advanceTo(d, deadline);
        return false;
      }
      advanceTo(d, end);
    }
  }
  advanceTo(d, later(d.now, d.scenario.latency));
  return true;
}

bool isGone(Desktop& d, int node) {
  if (!d.goneValid) computeGone(d);
  return d.gone[static_cast<size_t>(node)] != 0;
}

std::optional<int> failingCode(const Desktop& d, int node, int attribute) {
  for (const ActiveFail& f : d.fails) {
    if (f.node == node && f.attribute == attribute && d.now < f.end) return f.code;
  }
  return std::nullopt;
}

int appOfPid(const Desktop& d, std::int32_t pid) {
  for (size_t a = 0; a < d.scenario.apps.size(); ++a) {
    if (d.scenario.apps[a].pid == pid) return static_cast<int>(a);
  }
  return -1;
}

int appOfRoot(const Desktop& d, int node) {
  for (size_t a = 0; a < d.scenario.apps.size(); ++a) {
    if (d.scenario.apps[a].node == node) return static_cast<int>(a);
  }
  return -1;
}

int ownerOf(const Desktop& d, int node, int readFrom) {
  if (node < 0) return readFrom;
  const int opened = d.openedIn[static_cast<size_t>(node)];
  return opened >= 0 ? opened : readFrom;
}

bool pressed(Desktop& d, int node, int owner) {
  std::vector<int> candidates;
  for (int r : d.pressRules) {
    if (d.scenario.rules[static_cast<size_t>(r)].on.node == node) candidates.push_back(r);
  }
  return !candidates.empty() && fire(d, candidates, owner);
}

void keyDown(Desktop& d, std::int32_t pid, std::uint16_t code, std::optional<std::uint64_t> flags) {
  const int app = appOfPid(d, pid);
  if (app < 0) return;
  std::vector<int> candidates;
  for (int r : d.keyRules) {
    const Trigger& on = d.scenario.rules[static_cast<size_t>(r)].on;
    if (on.code != code || (on.pid && *on.pid != pid)) continue;
    if (on.shift && *on.shift && flags != shiftFlag) continue;
    if (on.shift && !*on.shift && flags) continue;
    candidates.push_back(r);
  }
  if (!candidates.empty()) fire(d, candidates, app);
}

}  // namespace platform::sim
