#include "snapshot/file.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>

#include "clapper/premiere.h"
#include "snapshot/redact.h"

namespace snapshot {

namespace {

using json = nlohmann::json;

// The file written as it goes, with its bytes counted; without a stream it
// is only counted. Indented, every node, app and rule has a line per key;
// values that define no node stay on one line.
struct Writer {
  const Graph& graph;
  bool redact = false;
  std::ostream* out = nullptr;
  bool indented = false;
  // Every element as a ref, also one not captured (yet), at its longest:
  // what a node alone can take in the file.
  bool measuring = false;
  std::vector<char> defined{};
  // The nodes that the file defines, once a first pass has found them: an
  // element read but left out of the file (a window whose opening had no
  // room) is not referred to either.
  const std::vector<char>* inFile = nullptr;
  std::size_t bytes = 0;
  // A line feed and the blanks of the deepest level so far, written in part.
  std::string newline = "\n";

  void put(std::string_view text) {
    bytes += text.size();
    if (out != nullptr) out->write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  void line(int level) {
    if (!indented) return;
    const std::size_t width = 1 + static_cast<std::size_t>(level);
    if (newline.size() < width) newline.resize(width, ' ');
    put(std::string_view(newline).substr(0, width));
  }
  void comma() { put(indented ? ", " : ","); }
  // The text of a scalar; JSON must be UTF-8, so bad bytes are replaced.
  void scalar(const json& j) { put(j.dump(-1, ' ', false, json::error_handler_t::replace)); }
  void key(std::string_view name) {
    scalar(name);
    put(indented ? ": " : ":");
  }
  void single(std::string_view name, const json& j) {
    put("{");
    key(name);
    scalar(j);
    put("}");
  }
};

// A multi-line object: each call of member() begins a key on its own line.
struct Object {
  Writer& w;
  int level;
  bool first = true;
  Object(Writer& writer, int at) : w(writer), level(at) { w.put("{"); }
  void member(std::string_view name) {
    if (!first) w.put(",");
    first = false;
    w.line(level + 1);
    w.key(name);
  }
  void end() {
    w.line(level);
    w.put("}");
  }
};

void node(Writer& w, int index, int level);

const Captured& nodeAt(const Writer& w, int index) { return w.graph.nodes[static_cast<size_t>(index)]; }

// An element where it is first reached is defined there; anywhere else it
// is a ref. An element that was not captured has no place in the file.
bool captured(const Writer& w, int index) {
  if (w.measuring) return true;
  if (index < 0 || !nodeAt(w, index).attributesRead) return false;
  return w.inFile == nullptr || (*w.inFile)[static_cast<size_t>(index)];
}

bool definedHere(const Writer& w, int index, int owner, const std::string& attribute) {
  if (w.measuring || !captured(w, index)) return false;
  const Captured& n = nodeAt(w, index);
  return !w.defined[static_cast<size_t>(index)] && n.parent == owner && n.via == attribute;
}

int indexOf(const Writer& w, const platform::Value& v) {
  const auto* e = std::get_if<platform::Element>(&v.data);
  return e == nullptr ? -1 : find(w.graph, *e);
}

void element(Writer& w, int index, int owner, const std::string& attribute, int level) {
  if (definedHere(w, index, owner, attribute)) return node(w, index, level);
  w.single("ref", idOf(index < 0 ? std::numeric_limits<int>::max() - 1 : index));
}

void value(Writer& w, int owner, const std::string& attribute, bool hide, const platform::Value& v, int level,
           int nesting);

// An array of values; one that defines a node has a line per item.
void array(Writer& w, int owner, const std::string& attribute, bool hide, const platform::Values& items, int level,
           int nesting) {
  if (nesting >= maxValueNesting) return w.single("opaque", "an array nested deeper than " + std::to_string(nesting));
  bool defines = false;
  for (const platform::Value& item : items) defines = defines || definedHere(w, indexOf(w, item), owner, attribute);
  w.put("[");
  bool first = true;
  for (const platform::Value& item : items) {
    if (std::holds_alternative<platform::Element>(item.data) && !captured(w, indexOf(w, item))) continue;
    if (!first) defines ? w.put(",") : w.comma();
    first = false;
    if (defines) w.line(level + 1);
    value(w, owner, attribute, hide, item, level + 1, nesting + 1);
  }
  if (defines && !first) w.line(level);
  w.put("]");
}

void value(Writer& w, int owner, const std::string& attribute, bool hide, const platform::Value& v, int level,
           int nesting) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          w.single("none", true);
        } else if constexpr (std::is_same_v<T, std::string>) {
          w.scalar(hide ? placeholder(x) : x);
        } else if constexpr (std::is_same_v<T, double>) {
          // JSON has no infinity or NaN; their description keeps them apart.
          if (std::isfinite(x)) {
            w.scalar(x);
          } else {
            w.single("opaque", std::isnan(x) ? "nan" : x > 0 ? "inf" : "-inf");
          }
        } else if constexpr (std::is_same_v<T, platform::Element>) {
          element(w, find(w.graph, x), owner, attribute, level);
        } else if constexpr (std::is_same_v<T, platform::Values>) {
          array(w, owner, attribute, hide, x, level, nesting);
        } else if constexpr (std::is_same_v<T, platform::Opaque>) {
          w.single("opaque", x.description);
        } else {
          w.scalar(x);
        }
      },
      v.data);
}

std::string roleOf(const Captured& n) {
  for (const auto& [name, read] : n.attributes) {
    if (name != "AXRole") continue;
    if (const auto* text = std::get_if<std::string>(&read.value.data)) return *text;
  }
  return "";
}

void node(Writer& w, int index, int level) {
  if (!w.measuring) w.defined[static_cast<size_t>(index)] = 1;
  const Captured& n = nodeAt(w, index);
  const std::string role = roleOf(n);
  Object o(w, level);
  o.member("id");
  w.scalar(idOf(index));
  // Names that could not be read: the attributes clapper reads fail as the
  // names did, so that a replay answers them as the Mac would have, not as
  // missing.
  if (n.namesError != platform::error::success) {
    for (const std::string& name : clapper::readAttributes) {
      o.member(name);
      w.single("error", n.namesError);
    }
  }
  // A node holds only attributes named AX..., each once.
  std::unordered_set<std::string_view> written;
  for (const auto& [name, read] : n.attributes) {
    if (!name.starts_with("AX") || !written.insert(name).second) continue;
    if (read.error != platform::error::success) {
      o.member(name);
      w.single("error", read.error);
    } else if (!std::holds_alternative<platform::Element>(read.value.data) || captured(w, indexOf(w, read.value))) {
      o.member(name);
      value(w, index, name, w.redact && redacted(role, name), read.value, level + 1, 0);
    }
  }
  // Unreadable action names: no action is assumed to work.
  if (n.actions.error != platform::error::success) {
    o.member("actions");
    w.put("[]");
  } else if (n.actions.names != std::vector<std::string>{"AXPress"}) {
    o.member("actions");
    w.put("[");
    for (size_t i = 0; i < n.actions.names.size(); ++i) {
      if (i > 0) w.comma();
      w.scalar(n.actions.names[i]);
    }
    w.put("]");
  }
  o.end();
}

json seconds(std::int64_t microseconds) { return static_cast<double>(microseconds) / 1e6; }

void rule(Writer& w, const WindowEvent& e, std::int32_t pid, int level) {
  // A window first met while watching is defined where it opens.
  const bool defines =
      e.open && !w.measuring && !w.defined[static_cast<size_t>(e.node)] && nodeAt(w, e.node).parent < 0;
  Object r(w, level);
  r.member("on");
  w.single("at", seconds(e.at));
  r.member("do");
  w.put("[");
  w.line(level + 2);
  Object effect(w, level + 2);
  if (e.open) {
    effect.member("open");
    if (defines) {
      node(w, e.node, level + 3);
    } else {
      w.single("ref", idOf(e.node));
    }
    effect.member("app");
    w.scalar(pid);
  } else {
    effect.member("close");
    w.scalar(idOf(e.node));
  }
  effect.end();
  w.line(level + 1);
  w.put("]");
  r.end();
}

void file(Writer& w, const Recording& recording) {
  // About is one line, whatever the names in it hold.
  std::string about = recording.about;
  for (char& c : about) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  Object f(w, 0);
  f.member("about");
  w.scalar(about);
  if (!recording.trusted) {
    f.member("trusted");
    w.put("false");
  }
  f.member("apps");
  w.put("[");
  for (size_t i = 0; i < recording.apps.size(); ++i) {
    const Listed& app = recording.apps[i];
    if (i > 0) w.put(",");
    w.line(2);
    Object a(w, 2);
    a.member("bundle");
    w.scalar(app.bundle ? json(*app.bundle) : json(nullptr));
    a.member("pid");
    w.scalar(app.pid);
    if (app.node >= 0) {
      a.member("ui");
      node(w, app.node, 3);
    }
    a.end();
  }
  if (!recording.apps.empty()) w.line(1);
  w.put("]");
  if (!recording.events.empty()) {
    f.member("rules");
    w.put("[");
    for (size_t i = 0; i < recording.events.size(); ++i) {
      if (i > 0) w.put(",");
      w.line(2);
      rule(w, recording.events[i], recording.watchedPid, 2);
    }
    w.line(1);
    w.put("]");
  }
  f.end();
  w.put("\n");
}

}  // namespace

std::size_t write(std::ostream& out, const Graph& graph, const Recording& recording, bool redact, std::size_t bound) {
  Writer w{.graph = graph, .redact = redact, .indented = true};
  w.defined.assign(graph.nodes.size(), 0);
  file(w, recording);
  const std::vector<char> inFile = std::move(w.defined);
  // Indented as the scenarios of the project are, for people to read,
  // where that fits: deep trees indent to many times their size.
  w.indented = w.bytes <= bound;
  w.out = &out;
  w.bytes = 0;
  w.inFile = &inFile;
  w.defined.assign(graph.nodes.size(), 0);
  file(w, recording);
  return w.bytes;
}

std::size_t writtenBytes(const Graph& graph, int node) {
  Writer w{.graph = graph, .measuring = true};
  snapshot::node(w, node, 0);
  return w.bytes + 1;  // and a comma
}

std::size_t writtenBytes(const WindowEvent& e, std::int32_t pid) {
  static const Graph none;
  Writer w{.graph = none, .measuring = true};
  rule(w, e, pid, 0);
  return w.bytes + 1;
}

std::size_t writtenBytes(const Recording& recording) {
  static const Graph none;
  Writer w{.graph = none, .measuring = true};
  file(w, recording);
  // The keys that hold the nodes and the events, at most.
  return w.bytes + sizeof(R"(,"ui":)") + sizeof(R"(,"rules":[])");
}

}  // namespace snapshot
