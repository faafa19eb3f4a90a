#include "trace/scenario.h"

#include <algorithm>
#include <unordered_set>

#include "format/bounds.h"
#include "format/json.h"
#include "format/layout.h"
#include "format/redact.h"

namespace trace {

namespace {

// Values are written on one line, as format::layOut takes them, and laid
// out where they go into the file.

// A rule that never fires: its time is past the clock's end. It only holds
// the definitions that have no place of their own.
constexpr double never = 1e300;

void seconds(std::string& o, std::int64_t microseconds) {
  if (microseconds % 1'000'000 == 0) return format::appendNumber(o, microseconds / 1'000'000);
  format::appendNumber(o, static_cast<double>(microseconds) / 1e6);
}

void key(std::string& o, std::string_view name) {
  format::appendString(o, name);
  o += ": ";
}

// Between the items of an object or an array.
void next(std::string& o, bool& first) {
  if (!first) o += ", ";
  first = false;
}

// Any JSON value, in the library's order of keys.
template <class J>
void any(std::string& o, const J& v) {
  if (v.is_object()) {
    o += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      next(o, first);
      key(o, it.key());
      any(o, *it);
    }
    o += '}';
  } else if (v.is_array()) {
    o += '[';
    bool first = true;
    for (const auto& item : v) {
      next(o, first);
      any(o, item);
    }
    o += ']';
  } else if (v.is_string()) {
    format::appendString(o, v.template get_ref<const std::string&>());
  } else if (v.is_number_integer() && !v.is_number_unsigned()) {
    format::appendNumber(o, v.template get<std::int64_t>());
  } else if (v.is_number_float()) {
    format::appendNumber(o, v.template get<double>());
  } else {
    o += v.dump();
  }
}

struct Writer {
  const Tape& r;
  const Trace& t;
  std::vector<std::string> ids;
  std::vector<char> defined;
  std::unordered_set<std::string> used;
  std::vector<std::string> apart;  // definitions for the rule that never fires
  std::string text;                // the file so far
  format::Layout layout;           // of the value being written
  bool ruled = false;              // a rule is written
  format::Redaction redaction;
};

// A string as the file gives it: the user's texts replaced when redacting.
void text(Writer& w, std::string& o, const std::string& s, bool hide) {
  format::appendString(o, hide ? format::redact(w.redaction, s) : s);
}

// A rule, laid out as the next one of the file's: rules go to the text as
// they are made, so that a run's thousands of hangs are never all held at once.
std::string& ruleBegins(Writer& w) {
  w.text += w.ruled ? ",\n  " : "\n  ";
  w.ruled = true;
  format::start(w.layout, w.text, 2);
  return w.layout.line;
}

void ruleEnds(Writer& w) { format::finish(w.layout, w.text); }

// Lays out what the value so far holds, once there is much of it: a large
// value is never held whole on one line and laid out too.
void pump(Writer& w, const std::string& o) {
  if (&o == &w.layout.line && o.size() - w.layout.at >= 1 << 14) format::pump(w.layout, w.text);
}

std::string fresh(Writer& w, std::string id) {
  while (!w.used.insert(id).second) id += "'";
  return id;
}

// A backend's name for an element is its id, so that the replay names it
// alike; a title in it is redacted as the title is.
void assignIds(Writer& w) {
  w.ids.resize(w.r.nodes.size());
  for (size_t i = 0; i < w.r.nodes.size(); ++i) {
    std::string label = w.r.nodes[i].label;
    if (label.empty()) continue;
    if (w.t.redact && label.size() >= 2 && label.front() == '"' && label.back() == '"')
      label = '"' + format::redact(w.redaction, label.substr(1, label.size() - 2)) + '"';
    if (w.used.insert(label).second) w.ids[i] = label;
  }
  for (size_t i = 0; i < w.r.nodes.size(); ++i) {
    if (!w.ids[i].empty()) continue;
    std::string id(1, 'n');
    id += std::to_string(i + 1);
    w.ids[i] = fresh(w, std::move(id));
  }
  w.defined.assign(w.r.nodes.size(), 0);
}

void define(Writer& w, std::string& o, int node, int depth);

void value(Writer& w, std::string& o, const Json& v, bool hide, int depth) {
  if (v.is_object()) {
    const auto ref = v.find("ref");
    if (ref != v.end() && ref->is_number_integer()) return define(w, o, ref->get<int>(), depth);
    // A value of another kind is described by the system, and a URL's
    // description is its path: redacted as a text. {"none"} and {"error"}
    // name nothing of the user's.
    const auto opaque = v.find("opaque");
    if (hide && opaque != v.end() && opaque->is_string()) {
      o += "{\"opaque\": ";
      text(w, o, opaque->get_ref<const std::string&>(), true);
      o += '}';
      return;
    }
    any(o, v);
  } else if (v.is_array()) {
    o += '[';
    bool first = true;
    for (const Json& item : v) {
      next(o, first);
      value(w, o, item, hide, depth + 1);
    }
    o += ']';
  } else if (v.is_string()) {
    text(w, o, v.get_ref<const std::string&>(), hide);
  } else {
    any(o, v);
  }
}

bool hidden(const Writer& w, const Node& n, const std::string& attribute) {
  return w.t.redact && format::redacted(attribute, n.root);
}

void ref(Writer& w, std::string& o, int node) {
  o += "{\"ref\": ";
  format::appendString(o, w.ids[static_cast<size_t>(node)]);
  o += '}';
}

void body(Writer& w, std::string& o, int node, int depth) {
  const Node& n = w.r.nodes[static_cast<size_t>(node)];
  o += "{\"id\": ";
  format::appendString(o, w.ids[static_cast<size_t>(node)]);
  if (n.pressUnsupported && !n.pressWorked) o += ", \"actions\": []";
  for (const Slot& s : n.slots) {
    o += ", ";
    key(o, s.attribute);
    value(w, o, s.initial, hidden(w, n, s.attribute), depth + 1);
    pump(w, o);
  }
  o += '}';
}

void apartDefinition(Writer& w, int node) {
  std::string o = "{\"open\": ";
  body(w, o, node, 0);
  o += '}';
  w.apart.push_back(std::move(o));
}

// A node where it first appears in the file, a reference everywhere else.
void define(Writer& w, std::string& o, int node, int depth) {
  const auto i = static_cast<size_t>(node);
  if (!w.defined[i]) {
    w.defined[i] = 1;
    if (depth <= format::deepestNode) return body(w, o, node, depth);
    apartDefinition(w, node);
  }
  ref(w, o, node);
}

void appPid(const Writer& w, std::string& o, int app) {
  const auto& pid = w.r.apps[static_cast<size_t>(app)].pid;
  if (pid) {
    format::appendNumber(o, static_cast<std::int64_t>(*pid));
  } else {
    o += "null";
  }
}

void effect(Writer& w, std::string& o, const Change& c) {
  if (c.hang > 0) {
    o += "{\"hang\": ";
    seconds(o, c.hang);
    if (c.app >= 0 && w.r.apps[static_cast<size_t>(c.app)].pid) {
      o += ", \"app\": ";
      appPid(w, o, c.app);
    }
    o += '}';
    return;
  }
  const Node& n = w.r.nodes[static_cast<size_t>(c.node)];
  o += c.close ? "{\"close\": " : "{\"set\": ";
  format::appendString(o, w.ids[static_cast<size_t>(c.node)]);
  if (!c.close) {
    o += ", \"attr\": ";
    format::appendString(o, c.attribute);
    o += ", \"value\": ";
    value(w, o, c.value, hidden(w, n, c.attribute), 4);
  }
  o += '}';
}

void apps(Writer& w, std::string& o) {
  std::unordered_set<std::int32_t> pids;
  for (const App& a : w.r.apps) {
    if (a.pid) pids.insert(*a.pid);
  }
  std::int32_t spare = 1;
  o += '[';
  bool first = true;
  for (const App& a : w.r.apps) {
    if (!a.bundleRead && !a.pid && a.root < 0) continue;
    next(o, first);
    o += "{\"bundle\": ";
    if (a.bundle) {
      format::appendString(o, *a.bundle);
    } else {
      o += "null";
    }
    // A pid the run never asked for only has to differ from the others.
    if (!a.pid) {
      while (pids.count(spare)) ++spare;
      pids.insert(spare);
    }
    o += ", \"pid\": ";
    format::appendNumber(o, static_cast<std::int64_t>(a.pid.value_or(spare)));
    if (a.root >= 0) {
      o += ", \"ui\": ";
      define(w, o, a.root, 2);
    }
    o += '}';
  }
  o += ']';
}

// Hangs and changes on the clock, one rule for each moment.
void timed(Writer& w) {
  struct Item {
    std::int64_t at;
    const Change* change;
  };
  std::vector<Item> items;
  for (const Change& c : w.r.changes) {
    if (c.event < 0) items.push_back({c.at, &c});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.at < b.at; });
  for (size_t i = 0; i < items.size();) {
    std::string& o = ruleBegins(w);
    o += "{\"on\": {\"at\": ";
    seconds(o, items[i].at);
    o += "}, \"do\": [";
    const std::int64_t at = items[i].at;
    bool first = true;
    for (; i < items.size() && items[i].at == at; ++i) {
      next(o, first);
      effect(w, o, *items[i].change);
    }
    o += "]}";
    ruleEnds(w);
  }
}

// Presses and keys that the replay must answer as they were answered, or
// that changed something at once: a rule for each of them, counted on a
// node of its own when more than the first one is.
void evented(Writer& w) {
  std::vector<std::vector<const Change*>> of(w.r.events.size());
  for (const Change& c : w.r.changes) {
    if (c.event >= 0) of[static_cast<size_t>(c.event)].push_back(&c);
  }
  std::vector<char> done(w.r.events.size(), 0);
  for (size_t first = 0; first < w.r.events.size(); ++first) {
    if (done[first]) continue;
    const Event& f = w.r.events[first];
    std::vector<size_t> group;
    for (size_t i = first; i < w.r.events.size(); ++i) {
      const Event& e = w.r.events[i];
      const bool alike = f.node >= 0 ? e.node == f.node : e.node < 0 && e.pid == f.pid && e.code == f.code && e.flags == f.flags;
      if (alike) {
        group.push_back(i);
        done[i] = 1;
      }
    }
    size_t last = 0;
    for (size_t k = 0; k < group.size(); ++k) {
      const Event& e = w.r.events[group[k]];
      if (e.stall || e.changes) last = k + 1;
    }
    if (last == 0) continue;
    std::string on;
    std::string counted;
    if (f.node >= 0) {
      on = "{\"press\": ";
      format::appendString(on, w.ids[static_cast<size_t>(f.node)]);
      on += '}';
      counted = "presses of " + w.ids[static_cast<size_t>(f.node)];
    } else {
      on = "{\"key\": ";
      format::appendNumber(on, static_cast<std::int64_t>(f.code));
      on += ", \"pid\": ";
      format::appendNumber(on, static_cast<std::int64_t>(f.pid));
      if (f.flags < 2) on += f.flags == 1 ? ", \"shift\": true" : ", \"shift\": false";
      on += '}';
      counted = "keys " + std::to_string(f.code) + " to " + std::to_string(f.pid);
    }
    std::string counter;
    if (last > 1) {
      counter = fresh(w, counted);
      std::string o = "{\"open\": {\"id\": ";
      format::appendString(o, counter);
      o += ", \"AXValue\": 0}}";
      w.apart.push_back(std::move(o));
    }
    for (size_t k = 0; k < last; ++k) {
      const Event& e = w.r.events[group[k]];
      std::string& o = ruleBegins(w);
      o += "{\"on\": ";
      o += on;
      bool firstEffect = true;
      if (counter.empty()) {
        o += ", \"times\": 1";
      } else {
        o += ", \"if\": [{\"id\": ";
        format::appendString(o, counter);
        o += ", \"attr\": \"AXValue\", \"is\": ";
        format::appendNumber(o, static_cast<std::int64_t>(k));
        o += "}]";
      }
      if (e.stall) o += ", \"stall\": true";
      o += ", \"do\": [";
      if (!counter.empty()) {
        next(o, firstEffect);
        o += "{\"set\": ";
        format::appendString(o, counter);
        o += ", \"attr\": \"AXValue\", \"value\": ";
        format::appendNumber(o, static_cast<std::int64_t>(k + 1));
        o += '}';
      }
      for (const Change* c : of[group[k]]) {
        next(o, firstEffect);
        effect(w, o, *c);
      }
      o += "]}";
      ruleEnds(w);
    }
  }
}

void actions(const Writer& w, std::string& o) {
  o += '[';
  bool first = true;
  for (const Line& l : w.r.lines) {
    next(o, first);
    if (l.node < 0) {
      format::appendString(o, l.text);
    } else {
      format::appendString(o, l.text + w.ids[static_cast<size_t>(l.node)] + (l.failed ? " failed" : ""));
    }
  }
  o += ']';
}

// The arguments; redacted, all but the flags, which the replay must see as they were.
void args(Writer& w, std::string& o) {
  o += '[';
  bool first = true;
  for (const std::string& arg : w.t.args) {
    next(o, first);
    text(w, o, arg, w.t.redact && arg != "--select-all" && arg != "--deselect-only");
  }
  o += ']';
}

}  // namespace

std::string scenarioText(const Tape& recording, const Trace& trace) {
  Writer w{recording, trace, {}, {}, {}, {}, {}, {}, false, {}};
  assignIds(w);
  std::string& text = w.text;
  std::string& o = w.layout.line;
  const auto member = [&](const char* name) {
    text += ' ';
    key(text, name);
    format::start(w.layout, text, 1);
  };
  const auto memberEnds = [&] {
    format::finish(w.layout, text);
    text += ",\n";
  };
  text = "{\n";
  member("about");
  format::appendString(o, trace.about);
  memberEnds();
  member("trusted");
  o += recording.trusted ? "true" : "false";
  memberEnds();
  member("latency");
  seconds(o, recording.latency);
  memberEnds();
  member("apps");
  apps(w, o);
  memberEnds();
  text += " \"rules\": [";
  timed(w);
  evented(w);
  for (size_t i = 0; i < recording.nodes.size(); ++i) {
    if (!w.defined[i]) {
      w.defined[i] = 1;
      apartDefinition(w, static_cast<int>(i));
    }
  }
  if (!w.apart.empty()) {
    ruleBegins(w);
    o += "{\"on\": {\"at\": ";
    format::appendNumber(o, never);
    o += "}, \"do\": [";
    bool first = true;
    for (std::string& open : w.apart) {
      next(o, first);
      o += open;
      open = std::string();
      pump(w, o);
    }
    o += "]}";
    w.apart = {};
    ruleEnds(w);
  }
  text += w.ruled ? "\n ],\n" : "],\n";
  text += " \"expect\": ";
  format::start(w.layout, text, 1);
  o += "{\"args\": ";
  args(w, o);
  // A redacted report would still name what the file replaces. A run that
  // a signal ended has no report, and its replay goes on past its last action.
  if (trace.report && !trace.redact) {
    const auto report = nlohmann::ordered_json::parse(*trace.report, nullptr, false);
    if (!report.is_discarded()) {
      o += ", \"report\": ";
      any(o, report);
    }
  }
  if (trace.report) {
    o += ", \"actions\": ";
    actions(w, o);
  }
  o += '}';
  format::finish(w.layout, text);
  text += "\n}\n";
  return std::move(text);
}

}  // namespace trace
