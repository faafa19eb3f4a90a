#include "trace/scenario.h"

#include <algorithm>
#include <unordered_set>

#include "snapshot/redact.h"

namespace trace {

namespace {

using Out = nlohmann::ordered_json;

// Nodes nested deeper than this are defined apart, so that the file stays
// well inside the loader's nesting.
constexpr int deepest = 200;

// A rule that never fires: its time is past the clock's end. It only holds
// the definitions that have no place of their own.
constexpr double never = 1e300;

Out seconds(std::int64_t microseconds) {
  if (microseconds % 1'000'000 == 0) return Out(microseconds / 1'000'000);
  return Out(static_cast<double>(microseconds) / 1e6);
}

// The file as people read it: a value on one line where it fits in the
// width, its items one to a line, indented, where it does not.
constexpr size_t width = 120;

std::string scalar(const Out& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

void putKey(std::string& text, const std::string& key) {
  text += scalar(Out(key));
  text += ": ";
}

// Appends v on one line; false once text is longer than limit.
bool oneLine(const Out& v, std::string& text, size_t limit) {
  if (v.is_object() || v.is_array()) {
    text += v.is_object() ? '{' : '[';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) text += ", ";
      first = false;
      if (v.is_object()) putKey(text, it.key());
      if (text.size() > limit || !oneLine(*it, text, limit)) return false;
    }
    text += v.is_object() ? '}' : ']';
  } else {
    text += scalar(v);
  }
  return text.size() <= limit;
}

void laidOut(const Out& v, std::string& text, int depth) {
  const size_t lineStart = text.rfind('\n') + 1;
  const size_t start = text.size();
  if (oneLine(v, text, lineStart + width) || v.empty() || !(v.is_object() || v.is_array())) return;
  text.resize(start);
  const std::string indent(static_cast<size_t>(depth) + 1, ' ');
  text += v.is_object() ? "{\n" : "[\n";
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it != v.begin()) text += ",\n";
    text += indent;
    if (v.is_object()) putKey(text, it.key());
    laidOut(*it, text, depth + 1);
  }
  text += '\n';
  text.append(static_cast<size_t>(depth), ' ');
  text += v.is_object() ? '}' : ']';
}

struct Writer {
  const Tape& r;
  const Trace& t;
  std::vector<std::string> ids;
  std::vector<char> defined;
  std::unordered_set<std::string> used;
  std::vector<Out> apart;  // definitions for the rule that never fires
  std::string text;        // the file so far
  bool ruled = false;      // a rule is written
};

// A rule, laid out as the next one of the file's: rules go to the text as
// they are made, so that a run's thousands of hangs are never all held as
// values at once.
void emit(Writer& w, const Out& rule) {
  w.text += w.ruled ? ",\n  " : "\n  ";
  w.ruled = true;
  laidOut(rule, w.text, 2);
}

std::string fresh(Writer& w, std::string id) {
  while (!w.used.insert(id).second) id += "'";
  return id;
}

std::string roleOf(const Node& n) {
  for (const Slot& s : n.slots) {
    if (s.attribute == "AXRole" && s.initial.is_string()) return s.initial.get<std::string>();
  }
  return "";
}

// A backend's name for an element is its id, so that the replay names it
// alike; a title that --redact replaces is replaced in the name as well.
void assignIds(Writer& w) {
  w.ids.resize(w.r.nodes.size());
  for (size_t i = 0; i < w.r.nodes.size(); ++i) {
    std::string label = w.r.nodes[i].label;
    if (label.empty()) continue;
    if (w.t.redact && label.front() == '"' && snapshot::redacted(roleOf(w.r.nodes[i]), "AXTitle"))
      label = snapshot::placeholder(label);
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

Out define(Writer& w, int node, int depth);

Out value(Writer& w, const Json& v, bool hide, int depth) {
  if (v.is_object()) {
    const auto ref = v.find("ref");
    if (ref != v.end() && ref->is_number_integer()) return define(w, ref->get<int>(), depth);
    Out o = Out::object();
    for (auto it = v.begin(); it != v.end(); ++it) o[it.key()] = value(w, *it, false, depth + 1);
    return o;
  }
  if (v.is_array()) {
    Out items = Out::array();
    for (const Json& item : v) items.push_back(value(w, item, hide, depth + 1));
    return items;
  }
  if (v.is_string() && hide) return Out(snapshot::placeholder(v.get<std::string>()));
  return Out(v);
}

Out body(Writer& w, int node, int depth) {
  const Node& n = w.r.nodes[static_cast<size_t>(node)];
  Out o = Out::object();
  o["id"] = w.ids[static_cast<size_t>(node)];
  if (n.pressUnsupported && !n.pressWorked) o["actions"] = Out::array();
  const std::string role = roleOf(n);
  for (const Slot& s : n.slots) {
    o[s.attribute] = value(w, s.initial, w.t.redact && snapshot::redacted(role, s.attribute), depth + 1);
  }
  return o;
}

// A node where it first appears in the file, a reference everywhere else.
Out define(Writer& w, int node, int depth) {
  const auto i = static_cast<size_t>(node);
  if (w.defined[i]) return Out{{"ref", w.ids[i]}};
  w.defined[i] = 1;
  if (depth > deepest) {
    w.apart.push_back(Out{{"open", body(w, node, 0)}});
    return Out{{"ref", w.ids[i]}};
  }
  return body(w, node, depth);
}

Out appPid(const Writer& w, int app) {
  if (app < 0) return nullptr;
  const auto& pid = w.r.apps[static_cast<size_t>(app)].pid;
  return pid ? Out(*pid) : Out(nullptr);
}

Out effect(Writer& w, const Change& c) {
  if (c.hang > 0) {
    Out e{{"hang", seconds(c.hang)}};
    if (const Out pid = appPid(w, c.app); !pid.is_null()) e["app"] = pid;
    return e;
  }
  const Node& n = w.r.nodes[static_cast<size_t>(c.node)];
  if (c.close) return Out{{"close", w.ids[static_cast<size_t>(c.node)]}};
  Out e = Out::object();
  e["set"] = w.ids[static_cast<size_t>(c.node)];
  e["attr"] = c.attribute;
  e["value"] = value(w, c.value, w.t.redact && snapshot::redacted(roleOf(n), c.attribute), 4);
  return e;
}

Out apps(Writer& w) {
  std::unordered_set<std::int32_t> pids;
  for (const App& a : w.r.apps) {
    if (a.pid) pids.insert(*a.pid);
  }
  std::int32_t spare = 1;
  Out list = Out::array();
  for (const App& a : w.r.apps) {
    if (!a.bundleRead && !a.pid && a.root < 0) continue;
    Out o = Out::object();
    o["bundle"] = a.bundle ? Out(*a.bundle) : Out(nullptr);
    // A pid the run never asked for only has to differ from the others.
    if (!a.pid) {
      while (pids.count(spare)) ++spare;
      pids.insert(spare);
    }
    o["pid"] = a.pid.value_or(spare);
    if (a.root >= 0) o["ui"] = define(w, a.root, 2);
    list.push_back(std::move(o));
  }
  return list;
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
    Out rule = Out::object();
    rule["on"] = Out{{"at", seconds(items[i].at)}};
    Out effects = Out::array();
    const std::int64_t at = items[i].at;
    for (; i < items.size() && items[i].at == at; ++i) {
      effects.push_back(effect(w, *items[i].change));
    }
    rule["do"] = std::move(effects);
    emit(w, rule);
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
    Out on = Out::object();
    std::string counted;
    if (f.node >= 0) {
      on["press"] = w.ids[static_cast<size_t>(f.node)];
      counted = "presses of " + w.ids[static_cast<size_t>(f.node)];
    } else {
      on["key"] = f.code;
      on["pid"] = f.pid;
      if (f.flags < 2) on["shift"] = f.flags == 1;
      counted = "keys " + std::to_string(f.code) + " to " + std::to_string(f.pid);
    }
    std::string counter;
    if (last > 1) {
      counter = fresh(w, counted);
      w.apart.push_back(Out{{"open", Out{{"id", counter}, {"AXValue", 0}}}});
    }
    for (size_t k = 0; k < last; ++k) {
      const Event& e = w.r.events[group[k]];
      Out rule = Out::object();
      rule["on"] = on;
      Out effects = Out::array();
      if (counter.empty()) {
        rule["times"] = 1;
      } else {
        rule["if"] = Out::array({Out{{"id", counter}, {"attr", "AXValue"}, {"is", k}}});
        effects.push_back(Out{{"set", counter}, {"attr", "AXValue"}, {"value", k + 1}});
      }
      if (e.stall) rule["stall"] = true;
      for (const Change* c : of[group[k]]) effects.push_back(effect(w, *c));
      rule["do"] = std::move(effects);
      emit(w, rule);
    }
  }
}

Out actions(const Writer& w) {
  Out lines = Out::array();
  for (const Line& l : w.r.lines) {
    if (l.node < 0) {
      lines.push_back(l.text);
    } else {
      lines.push_back(l.text + w.ids[static_cast<size_t>(l.node)] + (l.failed ? " failed" : ""));
    }
  }
  return lines;
}

}  // namespace

std::string scenarioText(const Tape& recording, const Trace& trace) {
  Writer w{recording, trace, {}, {}, {}, {}, {}, false};
  assignIds(w);
  std::string& text = w.text;
  const auto member = [&](const char* key, const Out& value) {
    text += ' ';
    putKey(text, key);
    laidOut(value, text, 1);
    text += ",\n";
  };
  text = "{\n";
  member("about", trace.about);
  member("trusted", recording.trusted);
  member("latency", seconds(recording.latency));
  member("apps", apps(w));
  text += " \"rules\": [";
  timed(w);
  evented(w);
  for (size_t i = 0; i < recording.nodes.size(); ++i) {
    if (!w.defined[i]) {
      w.defined[i] = 1;
      w.apart.push_back(Out{{"open", body(w, static_cast<int>(i), 0)}});
    }
  }
  if (!w.apart.empty()) emit(w, Out{{"on", Out{{"at", never}}}, {"do", std::move(w.apart)}});
  text += w.ruled ? "\n ],\n" : "],\n";
  Out expect = Out::object();
  expect["args"] = trace.args;
  // A redacted report would still name what the file replaces. A run that
  // a signal ended has no report, and its replay goes on past its last action.
  if (trace.report && !trace.redact) {
    Out report = Out::parse(*trace.report, nullptr, false);
    if (!report.is_discarded()) expect["report"] = std::move(report);
  }
  if (trace.report) expect["actions"] = actions(w);
  text += " \"expect\": ";
  laidOut(expect, text, 1);
  text += "\n}\n";
  return std::move(text);
}

}  // namespace trace
