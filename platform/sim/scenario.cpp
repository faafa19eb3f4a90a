// Walks the tree of a scenario file (json_tree.h) into the model of
// scenario.h, whole before anything runs; every problem becomes one line
// naming the file, the place and what is wrong.
#include "platform/sim/scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/platform.h"
#include "platform/scenario_bound.h"
#include "platform/sim/json_tree.h"
#include "platform/sim/place.h"

namespace platform::sim {

namespace {

std::string kindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number with a fraction or exponent";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

// One of these keys is enough, whatever else the object holds: value() refuses the extra keys
// later, and node() refuses the object altogether. On anything but an object contains() is false.
bool isValueForm(const Json& j) {
  return j.contains("ref") || j.contains("error") || j.contains("none") || j.contains("opaque");
}

// The frame of a file: the top, its lists of apps and rules, each app and
// rule, and each rule's lists of conditions and effects with their items.
bool inFrame(const Place& container) {
  // Four steps reach the deepest container of the frame, as in rules[0].do[1]; a fifth, as in
  // rules[0].do[1].open, means that the container lies below it.
  std::array<const Place*, 4> path{};  // from the top
  std::size_t n = 0;
  for (const Place* p = &container; p->parent != nullptr; p = p->parent) {
    if (n == path.size()) return false;
    path[n++] = p;
  }
  std::reverse(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n));
  const auto key = [&](std::size_t i, std::string_view k) { return path[i]->index == noIndex && path[i]->key == k; };
  const auto item = [&](std::size_t i) { return path[i]->index != noIndex; };
  if (n == 0) return true;
  if (!key(0, "apps") && !key(0, "rules")) return false;
  if (n >= 2 && !item(1)) return false;
  // A third step stays in the frame only as a rule's "if" or "do", so apps[0].ui and rules[0].on
  // each count as a level of nesting.
  if (n >= 3 && !(key(0, "rules") && (key(2, "if") || key(2, "do")))) return false;
  return n < 4 || item(3);
}

// Every other array and object is a level of nesting, except a plain value
// written as an object. The walk below recurses once a level: the bound is
// far below the depth at which it would overflow the stack, and far above
// any real desktop.
constexpr Nesting nesting{maxScenarioNesting, inFrame, isValueForm};

// Ids may be used before they are defined, so every use is collected and
// resolved once the whole file has been read.
struct Use {
  std::string id;
  const Place* place;  // kept
};

// The state of one load: the model so far and the ids met on the way.
struct Loading {
  // A reference to the caller's string, which must outlive the load.
  const std::string& name;
  Scenario sc;
  std::unordered_map<std::string, std::pair<int, const Place*>> ids;  // id -> node, place defined (kept)
  std::vector<Use> uses;
  KeptPlaces places;
  // Filled while apps are read, so appIndex finds nothing before that.
  std::unordered_map<std::int32_t, int> pids;  // pid -> index in apps
};

// Does not return, so callers go on without a branch for the failed case: value() relies on it to
// leave its switch only with an object.
[[noreturn]] void fail(const Loading& ld, const Place& place, const std::string& problem) {
  throw failure(ld.name, place, problem);
}

// Compares the exact type, which suits kinds that have one type in nlohmann; integers have two and
// go through integer() instead.
void expectType(const Loading& ld, const Json& j, Json::value_t type, const Place& place, const char* what) {
  if (j.type() != type) fail(ld, place, std::string("expected ") + what + ", got " + kindOf(j));
}

// Call it once j is known to be an object. The place reported is that of the unknown key itself,
// not of the object around it.
void allowKeys(const Loading& ld, const Json& j, std::initializer_list<const char*> keys, const Place& place) {
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) fail(ld, join(place, key), "unknown key");
  }
}

const Json& required(const Loading& ld, const Json& j, const char* key, const Place& place) {
  // Must come before j[key]: on a const object nlohmann's operator[] cannot add a missing key, and
  // its behaviour is then undefined.
  if (!j.contains(key)) fail(ld, place, std::string("missing key \"") + key + "\"");
  return j[key];
}

// Gives each name one number, counted from 0 in order of first use. The number is also the name's
// index in attributeNames, so the map and the list must grow together.
int intern(Loading& ld, const std::string& name) {
  auto [it, added] = ld.sc.attributeIds.try_emplace(name, static_cast<int>(ld.sc.attributeNames.size()));
  if (added) ld.sc.attributeNames.push_back(name);
  return it->second;
}

bool boolean(const Loading& ld, const Json& j, const Place& place) {
  expectType(ld, j, Json::value_t::boolean, place, "true or false");
  return j.get<bool>();
}

std::string str(const Loading& ld, const Json& j, const Place& place) {
  expectType(ld, j, Json::value_t::string, place, "a string");
  return j.get<std::string>();
}

std::int64_t integer(const Loading& ld, const Json& j, const Place& place, std::int64_t lo, std::int64_t hi) {
  if (!j.is_number_integer()) fail(ld, place, "expected an integer, got " + kindOf(j));
  // An unsigned value is compared before the conversion: 9223372036854775808 would wrap to a
  // negative number and could pass as in range. The cast of hi needs hi to be at least 0, as it is
  // at each call here.
  if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
    fail(ld, place, "integer out of range");
  const auto v = j.get<std::int64_t>();
  if (v < lo || v > hi) fail(ld, place, "integer out of range");
  return v;
}

// Pids and Accessibility error codes.
std::int32_t int32(const Loading& ld, const Json& j, const Place& place) {
  return static_cast<std::int32_t>(
      integer(ld, j, place, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t seconds(const Loading& ld, const Json& j, const Place& place) {
  if (!j.is_number()) fail(ld, place, "expected a number of seconds, got " + kindOf(j));
  const double s = j.get<double>();
  if (s < 0) fail(ld, place, "seconds must not be negative");
  return microseconds(s);
}

// A reference to an id, resolved later; stands in as a negative number.
int use(Loading& ld, const Json& j, const Place& place) {
  std::string id = str(ld, j, place);
  // place lives on the stack of the walk, so the copy in places is what a later message can still
  // name.
  ld.uses.push_back({std::move(id), &ld.places.keep(place)});
  // The first use gives -2, the second -3, and so on, which keeps them apart from node indexes,
  // which start at 0, and from -1. resolved() turns -3 back into index 1 of uses.
  return -2 - static_cast<int>(ld.uses.size() - 1);
}

int appIndex(const Loading& ld, const Json& j, const Place& place) {
  const std::int32_t pid = int32(ld, j, place);
  // Only apps read so far are known here, which is why parse() reads all apps before the first
  // rule.
  const auto it = ld.pids.find(pid);
  if (it == ld.pids.end()) fail(ld, place, "no app has pid " + std::to_string(pid));
  return it->second;
}

int node(Loading& ld, const Json& j, const Place& place);

StoredValue value(Loading& ld, const Json& j, const Place& place) {
  switch (j.type()) {
    case Json::value_t::string:
      return {j.get<std::string>()};
    case Json::value_t::boolean:
      return {j.get<bool>()};
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return {
          integer(ld, j, place, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max())};
    case Json::value_t::number_float:
      return {j.get<double>()};
    case Json::value_t::array: {
      StoredValues items;
      for (size_t i = 0; i < j.size(); ++i) items.push_back(value(ld, j[i], indexed(place, i)));
      return {std::move(items)};
    }
    case Json::value_t::object:
      break;
    default:
      fail(ld, place, "expected a value, got " + kindOf(j));
  }
  // An object without any of the four keys is a whole node written in place: it is added to nodes,
  // and the value becomes a Ref to its index.
  if (!isValueForm(j)) return {Ref{node(ld, j, place)}};
  std::string_view key;
  // With several of the keys present the first of this list is named: {"none": true, "ref": "a"}
  // is refused for "ref".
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
  // Code 0 is success: an error of 0 is no value at all, wherever it stands.
  const int code = int32(ld, j["error"], inner);
  if (code == error::success) return {NoValue{}};
  return {Failure{code}};
}

int node(Loading& ld, const Json& j, const Place& place) {
  expectType(ld, j, Json::value_t::object, place, "a node (an object)");
  if (isValueForm(j)) fail(ld, place, "expected a node, got a ref, error, none or opaque value");
  // The index is taken and the entry added before the keys are read, so a node comes before the
  // nodes nested in it, and its index stays valid while they are added.
  const int at = static_cast<int>(ld.sc.nodes.size());
  ld.sc.nodes.emplace_back();
  for (const auto& [key, v] : j.items()) {
    const Place inner = join(place, key);
    if (key == "id") {
      std::string id = str(ld, v, inner);
      // try_emplace leaves an existing entry alone, so on a duplicate it still holds the first
      // definition, whose place the message names. The place is kept because inner ends with this
      // pass of the loop.
      auto [it, added] = ld.ids.try_emplace(id, at, &ld.places.keep(inner));
      if (!added) fail(ld, inner, "id \"" + id + "\" is already defined at " + text(*it->second.second));
      ld.sc.nodes[at].id = std::move(id);
    } else if (key == "actions") {
      expectType(ld, v, Json::value_t::array, inner, "an array of action names");
      std::vector<std::string> actions;
      for (size_t i = 0; i < v.size(); ++i) actions.push_back(str(ld, v[i], indexed(inner, i)));
      ld.sc.nodes[at].actions = std::move(actions);
    } else if (key.rfind("AX", 0) == 0) {
      const int name = intern(ld, key);
      // Finished before nodes[at] is looked up: a nested node makes the vector grow, and a
      // reference taken earlier would dangle. For the same reason this function holds an index and
      // no Node&.
      StoredValue stored = value(ld, v, inner);
      ld.sc.nodes[at].attributes.emplace_back(name, std::move(stored));
    } else {
      fail(ld, inner, "unknown key");
    }
  }
  return at;
}

App app(Loading& ld, const Json& j, const Place& place) {
  expectType(ld, j, Json::value_t::object, place, "an object");
  allowKeys(ld, j, {"bundle", "pid", "ui"}, place);
  App a;
  const Json& pid = required(ld, j, "pid", place);
  a.pid = int32(ld, pid, join(place, "pid"));
  // The index this app will have: the caller appends it only after app() returns, so size() is
  // still 1 while the second app is read.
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
    // Without "ui" the app still gets a node of its own, with only a role, so a.node is an index
    // into nodes either way.
    a.node = static_cast<int>(ld.sc.nodes.size());
    Node root;
    root.attributes.emplace_back(attr::role, StoredValue{std::string("AXApplication")});
    ld.sc.nodes.push_back(std::move(root));
  }
  return a;
}

// A trigger or an effect is one of its kinds: a second kind in the same
// object is named as such, not as an unknown key.
void oneKind(const Loading& ld, const Json& j, std::initializer_list<const char*> kinds, const Place& place) {
  const char* first = nullptr;
  // Kinds are tried in the order of the list, not of the file, so {"key": 36, "press": "a"} is
  // reported as "press" combined with "key".
  for (const char* k : kinds) {
    if (!j.contains(k)) continue;
    if (first != nullptr) fail(ld, place, std::string("\"") + first + "\" cannot be combined with \"" + k + "\"");
    first = k;
  }
}

Trigger trigger(Loading& ld, const Json& j, const Place& place) {
  expectType(ld, j, Json::value_t::object, place, "an object");
  oneKind(ld, j, {"press", "key", "at"}, place);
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

Condition condition(Loading& ld, const Json& j, const Place& place) {
  expectType(ld, j, Json::value_t::object, place, "an object");
  allowKeys(ld, j, {"id", "attr", "is"}, place);
  Condition c;
  c.node = use(ld, required(ld, j, "id", place), join(place, "id"));
  // An attribute that no node has yet gets a number too, so a condition may name one that only an
  // effect sets later.
  c.attribute = intern(ld, str(ld, required(ld, j, "attr", place), join(place, "attr")));
  c.is = value(ld, required(ld, j, "is", place), join(place, "is"));
  return c;
}

Effect effect(Loading& ld, const Json& j, const Place& place) {
  expectType(ld, j, Json::value_t::object, place, "an object");
  oneKind(ld, j, {"open", "close", "set", "fail", "hang"}, place);
  Effect e;
  if (j.contains("open")) {
    allowKeys(ld, j, {"open", "app"}, place);
    e.kind = Effect::Kind::open;
    const Json& n = j["open"];
    const Place inner = join(place, "open");
    // {"ref": "x"} alone opens a node defined elsewhere; anything else goes to node(), which
    // refuses a ref with further keys and the other value forms.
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
  // allowKeys has refused "app" for close, set and fail, so just open and hang get here with it.
  if (j.contains("app")) e.app = appIndex(ld, j["app"], join(place, "app"));
  return e;
}

Rule rule(Loading& ld, const Json& j, const Place& place) {
  expectType(ld, j, Json::value_t::object, place, "an object");
  allowKeys(ld, j, {"on", "if", "after", "times", "stall", "do"}, place);
  Rule r;
  r.on = trigger(ld, required(ld, j, "on", place), join(place, "on"));
  if (j.contains("if")) {
    const Place inner = join(place, "if");
    expectType(ld, j["if"], Json::value_t::array, inner, "an array");
    for (size_t i = 0; i < j["if"].size(); ++i) r.conditions.push_back(condition(ld, j["if"][i], indexed(inner, i)));
  }
  if (j.contains("after")) r.after = seconds(ld, j["after"], join(place, "after"));
  if (j.contains("times"))
    r.times = integer(ld, j["times"], join(place, "times"), 0, std::numeric_limits<std::int64_t>::max());
  if (j.contains("stall")) {
    const Place inner = join(place, "stall");
    // The key alone is refused, even with the value false.
    if (r.on.kind != Trigger::Kind::press) fail(ld, inner, "\"stall\" is for press triggers only");
    r.stall = boolean(ld, j["stall"], inner);
  }
  const Json& effects = required(ld, j, "do", place);
  const Place inner = join(place, "do");
  expectType(ld, effects, Json::value_t::array, inner, "an array");
  for (size_t i = 0; i < effects.size(); ++i) r.effects.push_back(effect(ld, effects[i], indexed(inner, i)));
  return r;
}

// Numbers from -1 up are returned as they are. at() would throw for an unknown id, so
// resolve(Loading&) checks each use first.
int resolved(const Loading& ld, int n) {
  return n <= -2 ? ld.ids.at(ld.uses[static_cast<size_t>(-2 - n)].id).first : n;
}

// Reaches refs in lists of any depth; a ref to a node written in place already holds its index and
// stays as it is.
void resolve(const Loading& ld, StoredValue& v) {
  if (auto* ref = std::get_if<Ref>(&v.data)) ref->node = resolved(ld, ref->node);
  if (auto* items = std::get_if<StoredValues>(&v.data)) {
    for (StoredValue& item : *items) resolve(ld, item);
  }
}

void resolve(Loading& ld) {
  // Goes in the order in which the walk met the uses, so the first unknown id is the one reported.
  for (const Use& u : ld.uses) {
    if (!ld.ids.contains(u.id)) fail(ld, *u.place, "no node has id \"" + u.id + "\"");
  }
  // nodes is flat and includes those written in place and those given in full to an open effect,
  // so one loop reaches their attributes too.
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

Scenario parse(Loading& ld, const Json& root) {
  const Place top;
  expectType(ld, root, Json::value_t::object, top, "an object");
  allowKeys(ld, root, {"about", "trusted", "latency", "apps", "rules", "expect"}, top);
  // "about" and "expect" are checked for their type only; nothing of them goes into the model.
  if (root.contains("about")) expectType(ld, root["about"], Json::value_t::string, join(top, "about"), "a string");
  if (root.contains("expect")) expectType(ld, root["expect"], Json::value_t::object, join(top, "expect"), "an object");
  if (root.contains("trusted")) ld.sc.trusted = boolean(ld, root["trusted"], join(top, "trusted"));
  if (root.contains("latency")) ld.sc.latency = seconds(ld, root["latency"], join(top, "latency"));
  if (root.contains("apps")) {
    const Json& apps = root["apps"];
    const Place inner = join(top, "apps");
    expectType(ld, apps, Json::value_t::array, inner, "an array");
    for (size_t i = 0; i < apps.size(); ++i) ld.sc.apps.push_back(app(ld, apps[i], indexed(inner, i)));
  }
  if (root.contains("rules")) {
    const Json& rules = root["rules"];
    const Place inner = join(top, "rules");
    expectType(ld, rules, Json::value_t::array, inner, "an array");
    for (size_t i = 0; i < rules.size(); ++i) ld.sc.rules.push_back(rule(ld, rules[i], indexed(inner, i)));
  }
  resolve(ld);
  return std::move(ld.sc);
}

}  // namespace

// A lookup that adds nothing, unlike intern(): an unknown name gives -1, which matches no interned
// attribute in find(), because numbers start at 0.
int attributeId(const Scenario& scenario, const std::string& name) {
  auto it = scenario.attributeIds.find(name);
  return it == scenario.attributeIds.end() ? -1 : it->second;
}

// Searches from the start and returns the first match. The pointer goes into node.attributes, so
// it must not be used after that list has grown.
const StoredValue* find(const Node& node, int attribute) {
  for (const auto& [name, v] : node.attributes) {
    if (name == attribute) return &v;
  }
  return nullptr;
}

StoredValue* find(Node& node, int attribute) {
  // The node came in as non-const, so casting const away from the result is allowed.
  return const_cast<StoredValue*>(find(static_cast<const Node&>(node), attribute));
}

Scenario parseScenario(std::string_view text, const std::string& name) {
  // Declared before ld so that it is freed after it: keys of kept places can be views into this
  // tree.
  Tree tree;
  read(tree, text, name, nesting);
  Loading ld{name, {}, {}, {}, {}, {}};
  // Interned before anything else, so these names get the same numbers in every scenario, which
  // constants such as attr::role in app() rely on.
  for (const std::string_view fixed : fixedAttributes) intern(ld, std::string(fixed));
  return parse(ld, tree.root);
}

}  // namespace platform::sim
