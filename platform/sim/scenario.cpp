// Reads a scenario whole before anything runs; every problem becomes one
// line naming the file, the place and what is wrong.
#include "platform/sim/scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "platform/sim/sim.h"

namespace platform::sim {

namespace {

// Ordered, so that errors are found in the order of the file.
using json = nlohmann::ordered_json;

constexpr std::size_t noIndex = std::numeric_limits<std::size_t>::max();

// One step of a place: "key" or "[index]", joined with a dot after a key.
void step(std::string& place, std::string_view key, std::size_t index) {
  if (index != noIndex) {
    place += "[" + std::to_string(index) + "]";
  } else {
    if (!place.empty()) place += '.';
    place += key;
  }
}

// Where a value is, as a chain of steps up to the top, written out only for
// a message: a long path is never copied for every value below it.
struct Place {
  const Place* parent = nullptr;  // none at the top
  std::string_view key;
  std::size_t index = noIndex;
  mutable int kept = -1;  // its copy among the places kept past the walk
};

Place join(const Place& place, std::string_view key) { return {&place, key}; }
Place indexed(const Place& place, std::size_t i) { return {&place, {}, i}; }

std::string text(const Place& place) {
  if (place.parent == nullptr) return "";
  std::string written = text(*place.parent);
  step(written, place.key, place.index);
  return written;
}

std::string kindOf(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a number with a fraction or exponent";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

// Objects and arrays are read recursively; far below the depth at which the
// stack would overflow, and far above any real desktop.
constexpr int maxDepth = 1000;

std::string tooDeep() { return "nested more than " + std::to_string(maxDepth) + " deep"; }

std::string where(const std::string& place) { return place.empty() ? "top level" : place; }

// What a container is to the walk below, which counts every level towards
// the nesting bound except the few that hold apps, rules, conditions and effects.
enum class Level { top, apps, app, rules, rule, list, item, counted };

Level below(Level parent, bool inArray, std::string_view key) {
  switch (parent) {
    case Level::top:
      return key == "apps" ? Level::apps : key == "rules" ? Level::rules : Level::counted;
    case Level::apps:
      return inArray ? Level::app : Level::counted;
    case Level::rules:
      return inArray ? Level::rule : Level::counted;
    case Level::rule:
      return key == "if" || key == "do" ? Level::list : Level::counted;
    case Level::list:
      return inArray ? Level::item : Level::counted;
    default:
      return Level::counted;
  }
}

// An object's members by position, hashed and compared by their keys, so
// that a repeated key is found without a search through the object.
struct ByKey {
  using is_transparent = void;
  const json::object_t* members = nullptr;
  std::string_view key(std::size_t i) const { return members->begin()[static_cast<std::ptrdiff_t>(i)].first; }
  static std::string_view key(std::string_view k) { return k; }
  std::size_t operator()(auto k) const { return std::hash<std::string_view>{}(key(k)); }
  bool operator()(auto a, auto b) const { return key(a) == key(b); }
};
using Members = std::unordered_set<std::size_t, ByKey, ByKey>;

// Builds the tree through nlohmann's public SAX interface, keeping where
// and why the parse stopped instead of throwing: a number overflow is not a
// parse_error and tells no place. Duplicate keys: the last value wins, in the
// place of the first, as in nlohmann's own parse. A container one level past
// the nesting bound ends the parse, so that no deeper tree is ever held; one
// just at it is left to the walk, which may yet find it a plain value.
struct Builder : nlohmann::json_sax<json> {
  explicit Builder(json& into) : root(into) {}
  json& root;
  struct Open {
    json* value;
    Level level;
    int depth;       // levels counted down to here
    std::size_t at;  // its position in its parent
    Members members;
  };
  std::vector<Open> open;  // the arrays and objects being filled
  std::size_t member = 0;  // the position of the member the last key named
  std::size_t stop = 0;
  std::string problem;
  std::optional<std::string> tooDeepAt;  // the place nested past the bound

  std::string_view keyAt(const json& object, std::size_t i) const {
    return ByKey{&object.get_ref<const json::object_t&>()}.key(i);
  }

  // Pointers into the tree stay valid: a container only grows while it is
  // the innermost open one, and then no pointer into it is kept.
  json* add(json value) {
    if (open.empty()) {
      root = std::move(value);
      return &root;
    }
    json& into = *open.back().value;
    if (into.is_array()) {
      into.push_back(std::move(value));
      return &into.back();
    }
    json& slot = into.get_ref<json::object_t&>().begin()[static_cast<std::ptrdiff_t>(member)].second;
    slot = std::move(value);
    return &slot;
  }
  std::string placeOfTop() const {
    std::string place;
    for (std::size_t i = 1; i < open.size(); ++i) {
      const json& parent = *open[i - 1].value;
      if (parent.is_array()) {
        step(place, {}, open[i].at);
      } else {
        step(place, keyAt(parent, open[i].at), noIndex);
      }
    }
    return place;
  }
  bool start(json container) {
    Level level = Level::top;
    int depth = 0;
    std::size_t at = 0;
    if (!open.empty()) {
      const Open& parent = open.back();
      const bool inArray = parent.value->is_array();
      at = inArray ? parent.value->size() : member;
      level = below(parent.level, inArray, inArray ? std::string_view() : keyAt(*parent.value, at));
      depth = parent.depth + (level == Level::counted ? 1 : 0);
      if (depth > maxDepth + 1) {
        tooDeepAt = placeOfTop();
        return false;
      }
    }
    json* added = add(std::move(container));
    const ByKey byKey{added->is_object() ? &added->get_ref<const json::object_t&>() : nullptr};
    open.push_back({added, level, depth, at, Members(0, byKey, byKey)});
    return true;
  }
  bool null() override {
    add(nullptr);
    return true;
  }
  bool boolean(bool v) override {
    add(v);
    return true;
  }
  bool number_integer(number_integer_t v) override {
    add(v);
    return true;
  }
  bool number_unsigned(number_unsigned_t v) override {
    add(v);
    return true;
  }
  bool number_float(number_float_t v, const string_t&) override {
    add(v);
    return true;
  }
  bool string(string_t& v) override {
    add(std::move(v));
    return true;
  }
  bool binary(binary_t& v) override {
    add(json::binary(std::move(v)));
    return true;
  }
  bool start_object(std::size_t) override { return start(json::object()); }
  bool key(string_t& k) override {
    Open& top = open.back();
    if (const auto found = top.members.find(std::string_view(k)); found != top.members.end()) {
      member = *found;
      return true;
    }
    auto& members = static_cast<json::object_t::Container&>(top.value->get_ref<json::object_t&>());
    member = members.size();
    members.emplace_back(std::move(k), nullptr);
    top.members.insert(member);
    return true;
  }
  bool end_object() override {
    open.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return start(json::array()); }
  bool end_array() override {
    open.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const json::exception& e) override {
    stop = position;
    problem = e.what();
    return false;
  }
};

bool isValueForm(const json& j) {
  return j.contains("ref") || j.contains("error") || j.contains("none") || j.contains("opaque");
}

// Ids may be used before they are defined, so every use is collected and
// resolved once the whole file has been read.
struct Use {
  std::string id;
  int place;  // kept
};

// A place kept past the walk that met it, its parent kept before it.
struct Kept {
  int parent;  // -1 at the top
  std::string_view key;
  std::size_t index;
};

// The state of one load: the model so far and the ids met on the way.
struct Loading {
  const std::string& name;
  Scenario sc;
  std::unordered_map<std::string, std::pair<int, int>> ids;  // id -> node, place defined (kept)
  std::vector<Use> uses;
  std::vector<Kept> places;
  std::unordered_map<std::int32_t, int> pids;  // pid -> index in apps
  int depth = 0;
};

struct Nesting {
  Loading& ld;
  Nesting(Loading& l, const Place& place);
  ~Nesting() { --ld.depth; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
};

// A place to be written after the walk has left it, with those above it;
// its keys stay views of the parsed tree or of literals, which outlast the walk.
int keep(Loading& ld, const Place& place) {
  if (place.kept < 0) {
    const int parent = place.parent == nullptr ? -1 : keep(ld, *place.parent);
    place.kept = static_cast<int>(ld.places.size());
    ld.places.push_back({parent, place.key, place.index});
  }
  return place.kept;
}

std::string text(const Loading& ld, int kept) {
  const Kept& place = ld.places[static_cast<size_t>(kept)];
  if (place.parent < 0) return "";
  std::string written = text(ld, place.parent);
  step(written, place.key, place.index);
  return written;
}

[[noreturn]] void fail(const Loading& ld, const std::string& place, const std::string& problem) {
  throw LoadError(ld.name + ": " + where(place) + ": " + problem);
}

[[noreturn]] void fail(const Loading& ld, const Place& place, const std::string& problem) {
  fail(ld, text(place), problem);
}

void expectType(const Loading& ld, const json& j, json::value_t type, const Place& place, const char* what) {
  if (j.type() != type) fail(ld, place, std::string("expected ") + what + ", got " + kindOf(j));
}

void allowKeys(const Loading& ld, const json& j, std::initializer_list<const char*> keys, const Place& place) {
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) fail(ld, join(place, key), "unknown key");
  }
}

const json& required(const Loading& ld, const json& j, const char* key, const Place& place) {
  if (!j.contains(key)) fail(ld, place, std::string("missing key \"") + key + "\"");
  return j[key];
}

int intern(Loading& ld, const std::string& name) {
  auto [it, added] = ld.sc.attributeIds.try_emplace(name, static_cast<int>(ld.sc.attributeNames.size()));
  if (added) ld.sc.attributeNames.push_back(name);
  return it->second;
}

Nesting::Nesting(Loading& l, const Place& place) : ld(l) {
  if (++ld.depth > maxDepth) fail(ld, place, tooDeep());
}

bool boolean(const Loading& ld, const json& j, const Place& place) {
  expectType(ld, j, json::value_t::boolean, place, "true or false");
  return j.get<bool>();
}

std::string str(const Loading& ld, const json& j, const Place& place) {
  expectType(ld, j, json::value_t::string, place, "a string");
  return j.get<std::string>();
}

std::int64_t integer(const Loading& ld, const json& j, const Place& place, std::int64_t lo, std::int64_t hi) {
  if (!j.is_number_integer()) fail(ld, place, "expected an integer, got " + kindOf(j));
  if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
    fail(ld, place, "integer out of range");
  const auto v = j.get<std::int64_t>();
  if (v < lo || v > hi) fail(ld, place, "integer out of range");
  return v;
}

// Pids and Accessibility error codes.
std::int32_t int32(const Loading& ld, const json& j, const Place& place) {
  return static_cast<std::int32_t>(
      integer(ld, j, place, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t seconds(const Loading& ld, const json& j, const Place& place) {
  if (!j.is_number()) fail(ld, place, "expected a number of seconds, got " + kindOf(j));
  const double s = j.get<double>();
  if (s < 0) fail(ld, place, "seconds must not be negative");
  return microseconds(s);
}

// A reference to an id, resolved later; stands in as a negative number.
int use(Loading& ld, const json& j, const Place& place) {
  std::string id = str(ld, j, place);
  ld.uses.push_back({std::move(id), keep(ld, place)});
  return -2 - static_cast<int>(ld.uses.size() - 1);
}

int appIndex(const Loading& ld, const json& j, const Place& place) {
  const std::int32_t pid = int32(ld, j, place);
  const auto it = ld.pids.find(pid);
  if (it == ld.pids.end()) fail(ld, place, "no app has pid " + std::to_string(pid));
  return it->second;
}

int node(Loading& ld, const json& j, const Place& place);

StoredValue value(Loading& ld, const json& j, const Place& place) {
  switch (j.type()) {
    case json::value_t::string:
      return {j.get<std::string>()};
    case json::value_t::boolean:
      return {j.get<bool>()};
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return {
          integer(ld, j, place, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max())};
    case json::value_t::number_float:
      return {j.get<double>()};
    case json::value_t::array: {
      const Nesting nesting(ld, place);
      StoredValues items;
      for (size_t i = 0; i < j.size(); ++i) items.push_back(value(ld, j[i], indexed(place, i)));
      return {std::move(items)};
    }
    case json::value_t::object:
      break;
    default:
      fail(ld, place, "expected a value, got " + kindOf(j));
  }
  if (!isValueForm(j)) return {Ref{node(ld, j, place)}};
  std::string_view key;
  for (const char* k : {"ref", "error", "none", "opaque"}) {
    if (j.contains(k) && key.empty()) key = k;
  }
  if (j.size() != 1) fail(ld, place, "\"" + std::string(key) + "\" cannot be combined with other keys");
  const Place inner = join(place, key);
  if (key == "ref") return {Ref{use(ld, j["ref"], inner)}};
  if (key == "opaque") return {OpaqueText{str(ld, j["opaque"], inner)}};
  if (key == "none") {
    if (!boolean(ld, j["none"], inner)) fail(ld, inner, "expected true");
    return {NoValue{}};
  }
  return {Failure{int32(ld, j["error"], inner)}};
}

int node(Loading& ld, const json& j, const Place& place) {
  expectType(ld, j, json::value_t::object, place, "a node (an object)");
  if (isValueForm(j)) fail(ld, place, "expected a node, got a ref, error, none or opaque value");
  const Nesting nesting(ld, place);
  const int at = static_cast<int>(ld.sc.nodes.size());
  ld.sc.nodes.emplace_back();
  for (const auto& [key, v] : j.items()) {
    const Place inner = join(place, key);
    if (key == "id") {
      std::string id = str(ld, v, inner);
      auto [it, added] = ld.ids.try_emplace(id, at, keep(ld, inner));
      if (!added) fail(ld, inner, "id \"" + id + "\" is already defined at " + text(ld, it->second.second));
      ld.sc.nodes[at].id = std::move(id);
    } else if (key == "actions") {
      expectType(ld, v, json::value_t::array, inner, "an array of action names");
      std::vector<std::string> actions;
      for (size_t i = 0; i < v.size(); ++i) actions.push_back(str(ld, v[i], indexed(inner, i)));
      ld.sc.nodes[at].actions = std::move(actions);
    } else if (key.rfind("AX", 0) == 0) {
      const int name = intern(ld, key);
      StoredValue stored = value(ld, v, inner);
      ld.sc.nodes[at].attributes.emplace_back(name, std::move(stored));
    } else {
      fail(ld, inner, "unknown key");
    }
  }
  return at;
}

App app(Loading& ld, const json& j, const Place& place) {
  expectType(ld, j, json::value_t::object, place, "an object");
  allowKeys(ld, j, {"bundle", "pid", "ui"}, place);
  App a;
  const json& pid = required(ld, j, "pid", place);
  a.pid = int32(ld, pid, join(place, "pid"));
  const auto [it, added] = ld.pids.try_emplace(a.pid, static_cast<int>(ld.sc.apps.size()));
  if (!added) {
    fail(ld, join(place, "pid"),
         "pid " + std::to_string(a.pid) + " is already used by apps[" + std::to_string(it->second) + "]");
  }
  if (j.contains("bundle") && !j["bundle"].is_null()) a.bundle = str(ld, j["bundle"], join(place, "bundle"));
  if (j.contains("ui")) {
    a.node = node(ld, j["ui"], join(place, "ui"));
    a.hasUi = true;
  } else {
    a.node = static_cast<int>(ld.sc.nodes.size());
    Node root;
    root.attributes.emplace_back(attr::role, StoredValue{std::string("AXApplication")});
    ld.sc.nodes.push_back(std::move(root));
  }
  return a;
}

Trigger trigger(Loading& ld, const json& j, const Place& place) {
  expectType(ld, j, json::value_t::object, place, "an object");
  Trigger t;
  if (j.contains("press")) {
    allowKeys(ld, j, {"press"}, place);
    t.kind = Trigger::Kind::press;
    t.node = use(ld, j["press"], join(place, "press"));
  } else if (j.contains("key")) {
    allowKeys(ld, j, {"key", "shift", "pid"}, place);
    t.kind = Trigger::Kind::key;
    t.code = static_cast<std::uint16_t>(integer(ld, j["key"], join(place, "key"), 0, 65535));
    if (j.contains("shift")) t.shift = boolean(ld, j["shift"], join(place, "shift"));
    if (j.contains("pid")) {
      t.pid = int32(ld, j["pid"], join(place, "pid"));
    }
  } else if (j.contains("at")) {
    allowKeys(ld, j, {"at"}, place);
    t.kind = Trigger::Kind::at;
    t.at = seconds(ld, j["at"], join(place, "at"));
  } else {
    fail(ld, place, "expected a trigger: \"press\", \"key\" or \"at\"");
  }
  return t;
}

Condition condition(Loading& ld, const json& j, const Place& place) {
  expectType(ld, j, json::value_t::object, place, "an object");
  allowKeys(ld, j, {"id", "attr", "is"}, place);
  Condition c;
  c.node = use(ld, required(ld, j, "id", place), join(place, "id"));
  c.attribute = intern(ld, str(ld, required(ld, j, "attr", place), join(place, "attr")));
  c.is = value(ld, required(ld, j, "is", place), join(place, "is"));
  return c;
}

Effect effect(Loading& ld, const json& j, const Place& place) {
  expectType(ld, j, json::value_t::object, place, "an object");
  Effect e;
  if (j.contains("open")) {
    allowKeys(ld, j, {"open", "app"}, place);
    e.kind = Effect::Kind::open;
    const json& n = j["open"];
    const Place inner = join(place, "open");
    if (n.is_object() && n.size() == 1 && n.contains("ref")) {
      e.node = use(ld, n["ref"], join(inner, "ref"));
    } else {
      e.node = node(ld, n, inner);
    }
  } else if (j.contains("close")) {
    allowKeys(ld, j, {"close"}, place);
    e.kind = Effect::Kind::close;
    e.node = use(ld, j["close"], join(place, "close"));
  } else if (j.contains("set")) {
    allowKeys(ld, j, {"set", "attr", "value"}, place);
    e.kind = Effect::Kind::set;
    e.node = use(ld, j["set"], join(place, "set"));
    e.attribute = intern(ld, str(ld, required(ld, j, "attr", place), join(place, "attr")));
    e.value = value(ld, required(ld, j, "value", place), join(place, "value"));
  } else if (j.contains("fail")) {
    allowKeys(ld, j, {"fail", "attr", "code", "for"}, place);
    e.kind = Effect::Kind::fail;
    e.node = use(ld, j["fail"], join(place, "fail"));
    e.attribute = intern(ld, str(ld, required(ld, j, "attr", place), join(place, "attr")));
    e.code = int32(ld, required(ld, j, "code", place), join(place, "code"));
    e.duration = seconds(ld, required(ld, j, "for", place), join(place, "for"));
  } else if (j.contains("hang")) {
    allowKeys(ld, j, {"hang", "app"}, place);
    e.kind = Effect::Kind::hang;
    e.duration = seconds(ld, j["hang"], join(place, "hang"));
  } else {
    fail(ld, place, "expected an effect: \"open\", \"close\", \"set\", \"fail\" or \"hang\"");
  }
  if (j.contains("app")) e.app = appIndex(ld, j["app"], join(place, "app"));
  return e;
}

Rule rule(Loading& ld, const json& j, const Place& place) {
  expectType(ld, j, json::value_t::object, place, "an object");
  allowKeys(ld, j, {"on", "if", "after", "times", "stall", "do"}, place);
  Rule r;
  r.on = trigger(ld, required(ld, j, "on", place), join(place, "on"));
  if (j.contains("if")) {
    const Place inner = join(place, "if");
    expectType(ld, j["if"], json::value_t::array, inner, "an array");
    for (size_t i = 0; i < j["if"].size(); ++i) r.conditions.push_back(condition(ld, j["if"][i], indexed(inner, i)));
  }
  if (j.contains("after")) r.after = seconds(ld, j["after"], join(place, "after"));
  if (j.contains("times"))
    r.times = integer(ld, j["times"], join(place, "times"), 0, std::numeric_limits<std::int64_t>::max());
  if (j.contains("stall")) {
    const Place inner = join(place, "stall");
    if (r.on.kind != Trigger::Kind::press) fail(ld, inner, "\"stall\" is for press triggers only");
    r.stall = boolean(ld, j["stall"], inner);
  }
  const json& effects = required(ld, j, "do", place);
  const Place inner = join(place, "do");
  expectType(ld, effects, json::value_t::array, inner, "an array");
  for (size_t i = 0; i < effects.size(); ++i) r.effects.push_back(effect(ld, effects[i], indexed(inner, i)));
  return r;
}

int resolved(const Loading& ld, int n) {
  return n <= -2 ? ld.ids.at(ld.uses[static_cast<size_t>(-2 - n)].id).first : n;
}

void resolve(const Loading& ld, StoredValue& v) {
  if (auto* ref = std::get_if<Ref>(&v.data)) ref->node = resolved(ld, ref->node);
  if (auto* items = std::get_if<StoredValues>(&v.data)) {
    for (StoredValue& item : *items) resolve(ld, item);
  }
}

void resolve(Loading& ld) {
  for (const Use& u : ld.uses) {
    if (!ld.ids.contains(u.id)) fail(ld, text(ld, u.place), "no node has id \"" + u.id + "\"");
  }
  for (Node& n : ld.sc.nodes) {
    for (auto& [name, v] : n.attributes) resolve(ld, v);
  }
  for (Rule& r : ld.sc.rules) {
    r.on.node = resolved(ld, r.on.node);
    for (Condition& c : r.conditions) {
      c.node = resolved(ld, c.node);
      resolve(ld, c.is);
    }
    for (Effect& e : r.effects) {
      e.node = resolved(ld, e.node);
      resolve(ld, e.value);
    }
  }
}

Scenario parse(Loading& ld, const json& root) {
  const Place top;
  expectType(ld, root, json::value_t::object, top, "an object");
  allowKeys(ld, root, {"about", "trusted", "latency", "apps", "rules", "expect"}, top);
  if (root.contains("about")) expectType(ld, root["about"], json::value_t::string, join(top, "about"), "a string");
  if (root.contains("expect")) expectType(ld, root["expect"], json::value_t::object, join(top, "expect"), "an object");
  if (root.contains("trusted")) ld.sc.trusted = boolean(ld, root["trusted"], join(top, "trusted"));
  if (root.contains("latency")) ld.sc.latency = seconds(ld, root["latency"], join(top, "latency"));
  if (root.contains("apps")) {
    const json& apps = root["apps"];
    const Place inner = join(top, "apps");
    expectType(ld, apps, json::value_t::array, inner, "an array");
    for (size_t i = 0; i < apps.size(); ++i) ld.sc.apps.push_back(app(ld, apps[i], indexed(inner, i)));
  }
  if (root.contains("rules")) {
    const json& rules = root["rules"];
    const Place inner = join(top, "rules");
    expectType(ld, rules, json::value_t::array, inner, "an array");
    for (size_t i = 0; i < rules.size(); ++i) ld.sc.rules.push_back(rule(ld, rules[i], indexed(inner, i)));
  }
  resolve(ld);
  return std::move(ld.sc);
}

// Frees a tree from its leaves up, allocating nothing: nlohmann's own
// destructor first moves a container's items onto a stack as large, which,
// out of memory, would end the process. The nesting bound keeps the
// recursion shallow.
void dismantle(json& j) {
  if (j.is_array()) {
    auto& items = j.get_ref<json::array_t&>();
    while (!items.empty()) {
      dismantle(items.back());
      items.pop_back();
    }
  } else if (j.is_object()) {
    auto& members = j.get_ref<json::object_t&>();
    while (!members.empty()) {
      dismantle(members.back().second);
      members.pop_back();
    }
  }
}

struct Tree {
  json root;
  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() { dismantle(root); }
};

// "line L, column C" of the last of the first read characters, as the parser counts.
std::string placeAt(std::string_view text, std::size_t read) {
  const auto upTo = text.substr(0, std::min(read, text.size()));
  const auto lineStart = upTo.rfind('\n') + 1;  // 0 when on the first line
  const auto line = 1 + std::count(upTo.begin(), upTo.end(), '\n');
  return "line " + std::to_string(line) + ", column " + std::to_string(upTo.size() - lineStart);
}

}  // namespace

std::int64_t microseconds(double seconds) {
  // Longer than the clock counts ("forever" in a scenario): its end.
  const double us = seconds * 1e6;
  return us < 9.2e18 ? std::llround(us) : std::numeric_limits<std::int64_t>::max();
}

int attributeId(const Scenario& scenario, const std::string& name) {
  auto it = scenario.attributeIds.find(name);
  return it == scenario.attributeIds.end() ? -1 : it->second;
}

const StoredValue* find(const Node& node, int attribute) {
  for (const auto& [name, v] : node.attributes) {
    if (name == attribute) return &v;
  }
  return nullptr;
}

StoredValue* find(Node& node, int attribute) {
  return const_cast<StoredValue*>(find(static_cast<const Node&>(node), attribute));
}

Scenario parseScenario(std::string_view text, const std::string& name) {
  // The parser would take a NUL for the end of the text and ignore the rest.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    throw LoadError(name + ": " + placeAt(text, nul + 1) + ": a NUL byte");
  }
  Tree tree;
  Builder builder(tree.root);
  json::sax_parse(text, &builder);
  if (builder.tooDeepAt) throw LoadError(name + ": " + where(*builder.tooDeepAt) + ": " + tooDeep());
  if (!builder.problem.empty()) {
    const std::string& what = builder.problem;
    const auto at = what.find("line ");
    if (at != std::string::npos) throw LoadError(name + ": " + what.substr(at));
    // A number too large for a double comes without its place.
    throw LoadError(name + ": " + placeAt(text, builder.stop) + ": " + what.substr(what.find("] ") + 2));
  }
  Loading ld{name, {}, {}, {}, {}, {}};
  for (const char* n : {"AXChildren", "AXWindows", "AXTitle", "AXRole"}) intern(ld, n);
  return parse(ld, tree.root);
}

}  // namespace platform::sim
