#include "platform/sim/json_tree.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform::sim {

namespace {

void dismantle(Json& j) {
  if (j.is_array()) {
    auto& items = j.get_ref<Json::array_t&>();
    while (!items.empty()) {
      dismantle(items.back());
      items.pop_back();
    }
  } else if (j.is_object()) {
    auto& members = j.get_ref<Json::object_t&>();
    while (!members.empty()) {
      dismantle(members.back().second);
      members.pop_back();
    }
  }
}

using Member = std::pair<std::string, Json>;

// An object's members by position, hashed and compared by their keys, so
// that a repeated key is found without a search through the object.
struct ByKey {
  using is_transparent = void;
  const std::vector<Member>* members = nullptr;
  std::string_view key(std::size_t i) const { return (*members)[i].first; }
  static std::string_view key(std::string_view k) { return k; }
  std::size_t operator()(auto k) const { return std::hash<std::string_view>{}(key(k)); }
  bool operator()(auto a, auto b) const { return key(a) == key(b); }
};

// An array or object being filled. An object's members are gathered here
// and become the object when it ends: nlohmann's ordered map would search
// itself for every key added.
struct Open {
  Open(Json* v, const Place& p, int l, bool c, bool past) : value(v), place(p), levels(l), counted(c), pastBound(past) {}
  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;
  Json* value;
  Place place;
  int levels;      // counted down to here, this one included
  bool counted;    // outside the reader's frame
  bool pastBound;  // held only if it is a plain value
  std::vector<Member> members;
  std::unordered_set<std::size_t, ByKey, ByKey> byKey{0, ByKey{&members}, ByKey{&members}};
};

constexpr const char* beyond64 = "integer beyond 64 bits";

// "line L, column C" of the last of the first read characters, as the parser counts.
std::string placeAt(std::string_view text, std::size_t read) {
  const auto upTo = text.substr(0, std::min(read, text.size()));
  const auto lineStart = upTo.rfind('\n') + 1;  // 0 when on the first line
  const auto line = 1 + std::count(upTo.begin(), upTo.end(), '\n');
  return "line " + std::to_string(line) + ", column " + std::to_string(upTo.size() - lineStart);
}

bool isInteger(std::string_view literal) { return literal.find_first_of(".eE") == std::string_view::npos; }

// Builds the tree through nlohmann's SAX interface, keeping why the parse
// stopped instead of throwing: a number overflow is not a parse_error and
// tells no place.
struct Builder : nlohmann::json_sax<Json> {
  Builder(Json& into, std::string_view t, const std::string& n, const Nesting& rule)
      : root(into), text(t), name(n), nesting(rule) {}
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  ~Builder() override {
    for (Open& o : open) {
      for (Member& m : o.members) dismantle(m.second);
    }
  }

  Json& root;
  std::string_view text;
  const std::string& name;
  const Nesting& nesting;
  std::deque<Open> open;   // stable, for the places that point up the chain
  std::size_t member = 0;  // the position of the member the last key named
  std::optional<LoadError> failed;

  bool stop(const Place& place, const std::string& problem) {
    failed = failure(name, place, problem);
    return false;
  }
  std::string tooDeep() const { return "nested more than " + std::to_string(nesting.most) + " deep"; }

  // Where the next value goes; the top when nothing is open.
  Place next() const {
    if (open.empty()) return {};
    const Open& in = open.back();
    return in.value->is_array() ? indexed(in.place, in.value->size()) : join(in.place, in.members[member].first);
  }

  // Pointers into the tree stay valid: a container only grows while it is
  // the innermost open one, and then no pointer into it is kept.
  Json* add(Json value) {
    if (open.empty()) {
      root = std::move(value);
      return &root;
    }
    Open& in = open.back();
    if (in.value->is_array()) {
      in.value->push_back(std::move(value));
      return &in.value->back();
    }
    Json& slot = in.members[member].second;
    dismantle(slot);  // a repeated key's earlier value
    slot = std::move(value);
    return &slot;
  }

  bool start(Json container) {
    Place place = next();
    bool counted = false;
    int levels = 0;
    if (!open.empty()) {
      const Open& parent = open.back();
      if (parent.pastBound) return stop(parent.place, tooDeep());
      counted = parent.counted || !nesting.inFrame(place);
      levels = parent.levels + (counted ? 1 : 0);
    }
    const bool pastBound = levels > nesting.most;
    if (pastBound && !container.is_object()) return stop(place, tooDeep());
    Json* added = add(std::move(container));
    open.emplace_back(added, place, levels, counted, pastBound);
    return true;
  }
  bool scalar(Json value) {
    add(std::move(value));
    return true;
  }

  bool null() override { return scalar(nullptr); }
  bool boolean(bool v) override { return scalar(v); }
  bool number_integer(number_integer_t v) override { return scalar(v); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(v); }
  // nlohmann reads an integer that no 64-bit integer holds as a floating number.
  bool number_float(number_float_t v, const string_t& literal) override {
    return isInteger(literal) ? stop(next(), beyond64) : scalar(v);
  }
  bool string(string_t& v) override { return scalar(std::move(v)); }
  bool binary(binary_t& v) override { return scalar(Json::binary(std::move(v))); }

  bool start_object(std::size_t) override { return start(Json::object()); }
  bool key(string_t& k) override {
    Open& in = open.back();
    if (const auto found = in.byKey.find(std::string_view(k)); found != in.byKey.end()) {
      member = *found;
      return true;
    }
    member = in.members.size();
    in.members.emplace_back(std::move(k), nullptr);
    in.byKey.insert(member);
    return true;
  }
  bool end_object() override {
    Open& in = open.back();
    // Into the map that start made: only the new storage is allocated, before anything moves.
    in.value->get_ref<Json::object_t&>() =
        Json::object_t(std::make_move_iterator(in.members.begin()), std::make_move_iterator(in.members.end()));
    in.members.clear();
    if (in.pastBound && !nesting.isPlainValue(*in.value)) return stop(in.place, tooDeep());
    open.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return start(Json::array()); }
  bool end_array() override {
    open.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string& token, const Json::exception& e) override {
    // Too large even for a double.
    if (e.id == 406 && isInteger(token)) return stop(next(), beyond64);
    const std::string what = e.what();
    if (const auto at = what.find("line "); at != std::string::npos) {
      failed = LoadError(name + ": " + what.substr(at));
    } else {
      // A number too large for a double comes without its place.
      failed = LoadError(name + ": " + placeAt(text, position) + ": " + what.substr(what.find("] ") + 2));
    }
    return false;
  }
};

}  // namespace

Tree::~Tree() { dismantle(root); }

void read(Tree& tree, std::string_view text, const std::string& name, const Nesting& nesting) {
  // The parser would take a NUL for the end of the text and ignore the rest.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    throw LoadError(name + ": " + placeAt(text, nul + 1) + ": a NUL byte");
  }
  Builder builder(tree.root, text, name, nesting);
  Json::sax_parse(text, &builder);
  if (builder.failed) throw *builder.failed;
}

}  // namespace platform::sim
