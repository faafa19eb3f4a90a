#include "snapshot/file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "clapper/reads.h"
#include "format/redact.h"
#include "format/stream.h"

namespace snapshot {

namespace {

// The file written as it goes, with its bytes counted; without a stream it
// is only counted, and the text of a scalar is then only measured.
// Indented, every node, app and rule has a line per key; values that
// define no node stay on one line.
struct Writer {
  const Graph* graph = nullptr;
  bool redact = false;
  bool indented = false;
  // Every element as a ref, also one not captured (yet), at its longest:
  // what a node alone can take in the file.
  bool measuring = false;
  std::vector<char> defined{};
  // The nodes that the file defines, once a first pass has found them: an
  // element read but left out of the file (a window whose opening had no
  // room) is not referred to either.
  const std::vector<char>* inFile = nullptr;
  std::vector<char> application{};  // the captured application elements
  format::Stream stream{};
  format::Redaction redaction{};  // the same in both passes
  // A line feed and the blanks of the deepest level so far, written in part.
  std::string newline = "\n";

  void put(std::string_view text) { stream.put(text); }
  void line(int level) {
    if (!indented) return;
    const std::size_t width = 1 + static_cast<std::size_t>(level);
    if (newline.size() < width) newline.resize(width, ' ');
    put(std::string_view(newline).substr(0, width));
  }
  void comma() { put(indented ? ", " : ","); }
  // JSON must be UTF-8: bad bytes are replaced, as the library does.
  void scalar(std::string_view text) { stream.string(text); }
  void scalar(const char* text) { scalar(std::string_view(text)); }
  void scalar(const std::string& text) { scalar(std::string_view(text)); }
  void scalar(std::int64_t n) { stream.number(n); }
  void scalar(std::int32_t n) { scalar(static_cast<std::int64_t>(n)); }
  void scalar(bool b) { put(b ? "true" : "false"); }
  void scalar(double x) { stream.number(x); }
  // What a node is called in the file, as idOf gives it.
  void id(int node) {
    char text[16] = "\"e";
    auto [end, ec] = std::to_chars(text + 2, text + sizeof text - 1, static_cast<std::int64_t>(node) + 1);
    *end++ = '"';
    put(std::string_view(text, static_cast<size_t>(end - text)));
  }
  void key(std::string_view name) {
    scalar(name);
    put(indented ? ": " : ":");
  }
  template <class Scalar>
  void single(std::string_view name, const Scalar& x) {
    put("{");
    key(name);
    scalar(x);
    put("}");
  }
  void ref(int node) {
    put(indented ? "{\"ref\": " : "{\"ref\":");
    id(node);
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

const Captured& nodeAt(const Writer& w, int index) { return w.graph->nodes[static_cast<size_t>(index)]; }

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
  return e == nullptr ? -1 : find(*w.graph, *e);
}

void element(Writer& w, int index, int owner, const std::string& attribute, int level) {
  if (definedHere(w, index, owner, attribute)) return node(w, index, level);
  w.ref(index < 0 ? std::numeric_limits<int>::max() - 1 : index);
}

// at: the node of v when it is an element (indexOf).
void value(Writer& w, int owner, const std::string& attribute, bool hide, const platform::Value& v, int at, int level,
           int nesting);

// An array of values; one that defines a node has a line per item.
void array(Writer& w, int owner, const std::string& attribute, bool hide, const platform::Values& items, int level,
           int nesting) {
  if (nesting >= maxValueNesting) return w.single("opaque", "an array nested deeper than " + std::to_string(nesting));
  std::vector<int> at(items.size());
  bool defines = false;
  for (size_t i = 0; i < items.size(); ++i) {
    at[i] = indexOf(w, items[i]);
    defines = defines || definedHere(w, at[i], owner, attribute);
  }
  w.put("[");
  bool first = true;
  for (size_t i = 0; i < items.size(); ++i) {
    if (std::holds_alternative<platform::Element>(items[i].data) && !captured(w, at[i])) continue;
    if (!first) defines ? w.put(",") : w.comma();
    first = false;
    if (defines) w.line(level + 1);
    value(w, owner, attribute, hide, items[i], at[i], level + 1, nesting + 1);
  }
  if (defines && !first) w.line(level);
  w.put("]");
}

void value(Writer& w, int owner, const std::string& attribute, bool hide, const platform::Value& v, int at, int level,
           int nesting) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          w.single("none", true);
        } else if constexpr (std::is_same_v<T, std::string>) {
          w.scalar(hide ? format::redact(w.redaction, x) : x);
        } else if constexpr (std::is_same_v<T, double>) {
          // JSON has no infinity or NaN; their description keeps them apart.
          if (std::isfinite(x)) {
            w.scalar(x);
          } else {
            w.single("opaque", std::isnan(x) ? "nan" : x > 0 ? "inf" : "-inf");
          }
        } else if constexpr (std::is_same_v<T, platform::Element>) {
          element(w, at, owner, attribute, level);
        } else if constexpr (std::is_same_v<T, platform::Values>) {
          array(w, owner, attribute, hide, x, level, nesting);
        } else if constexpr (std::is_same_v<T, platform::Opaque>) {
          // The system's description: a URL's names its path.
          w.single("opaque", hide ? format::redact(w.redaction, x.description) : x.description);
        } else {
          w.scalar(x);
        }
      },
      v.data);
}

void node(Writer& w, int index, int level) {
  if (!w.measuring) w.defined[static_cast<size_t>(index)] = 1;
  const Captured& n = nodeAt(w, index);
  Object o(w, level);
  o.member("id");
  w.id(index);
  // Names that could not be read: the attributes clapper reads fail as the
  // names did, so that a replay answers them as the Mac would have, not as
  // missing.
  if (n.namesError != platform::error::success) {
    for (const std::string_view name : clapper::readAttributes) {
      o.member(name);
      w.single("error", n.namesError);
    }
  }
  // A node holds only attributes named AX..., each once.
  const auto& attributes = n.attributes;
  const bool application = w.redact && w.application[static_cast<size_t>(index)];
  for (auto a = attributes.begin(); a != attributes.end(); ++a) {
    // Not a structured binding: clang 14 does not let the lambda below capture one.
    const std::string& name = a->first;
    const auto& read = a->second;
    if (!name.starts_with("AX") ||
        std::any_of(attributes.begin(), a, [&](const auto& before) { return before.first == name; }))
      continue;
    if (read.error != platform::error::success) {
      o.member(name);
      w.single("error", read.error);
      continue;
    }
    const int at = indexOf(w, read.value);
    if (!std::holds_alternative<platform::Element>(read.value.data) || captured(w, at)) {
      o.member(name);
      value(w, index, name, w.redact && format::redacted(name, application), read.value, at, level + 1, 0);
    }
  }
  // Unreadable action names: no action is assumed to work.
  if (n.actions.error != platform::error::success) {
    o.member("actions");
    w.put("[]");
  } else if (n.actions.names.size() != 1 || n.actions.names[0] != "AXPress") {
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

double seconds(std::int64_t microseconds) { return static_cast<double>(microseconds) / 1e6; }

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
      w.ref(e.node);
    }
    effect.member("app");
    w.scalar(pid);
  } else {
    effect.member("close");
    w.id(e.node);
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
    if (app.bundle) {
      w.scalar(*app.bundle);
    } else {
      w.put("null");
    }
    a.member("pid");
    w.scalar(app.pid);
    if (app.node >= 0 && !w.measuring) {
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
  Writer w{.graph = &graph, .redact = redact, .indented = true};
  w.defined.assign(graph.nodes.size(), 0);
  w.application.assign(graph.nodes.size(), 0);
  for (const Listed& app : recording.apps) {
    if (app.node >= 0) w.application[static_cast<size_t>(app.node)] = 1;
  }
  file(w, recording);
  const std::vector<char> inFile = std::move(w.defined);
  // Indented as the scenarios of the project are, for people to read,
  // where that fits: deep trees indent to many times their size.
  w.indented = w.stream.bytes <= bound;
  w.stream = format::Stream{&out};
  w.inFile = &inFile;
  w.defined.assign(graph.nodes.size(), 0);
  file(w, recording);
  w.stream.flush();
  return w.stream.bytes;
}

std::size_t writtenBytes(const Graph& graph, int node) {
  Writer w{.graph = &graph, .measuring = true};
  snapshot::node(w, node, 0);
  return w.stream.bytes + 1;  // and a comma
}

std::size_t writtenBytes(const WindowEvent& e, std::int32_t pid) {
  Writer w{.measuring = true};
  rule(w, e, pid, 0);
  return w.stream.bytes + 1;
}

std::size_t writtenBytes(const Recording& recording) {
  Writer w{.measuring = true};
  file(w, recording);
  // The keys that hold the nodes and the events, at most.
  return w.stream.bytes + sizeof(R"(,"ui":)") + sizeof(R"(,"rules":[])");
}

}  // namespace snapshot
