// A scenario file turned into plain structs: nodes by index, attribute names
// interned, times in whole microseconds. Nothing here refers back to JSON.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/sim/place.h"

namespace platform::sim {

struct NoValue {
  friend bool operator==(const NoValue&, const NoValue&) = default;
};
struct Ref {
  int node = -1;
  friend bool operator==(const Ref&, const Ref&) = default;
};
struct Failure {
  int code = 0;  // never 0: an error of 0 loads as NoValue
  friend bool operator==(const Failure&, const Failure&) = default;
};
struct OpaqueText {
  std::string text;
  friend bool operator==(const OpaqueText&, const OpaqueText&) = default;
};

struct StoredValue;
using StoredValues = std::vector<StoredValue>;

// An attribute's value as the scenario stores it. A Failure anywhere in it
// makes the read fail.
struct StoredValue {
  std::variant<NoValue, std::string, bool, std::int64_t, double, Ref, StoredValues, Failure, OpaqueText> data;
  friend bool operator==(const StoredValue&, const StoredValue&) = default;
};

// Attribute names that the simulator itself looks at get fixed numbers:
// their places in this list, which every scenario interns first.
constexpr std::array<std::string_view, 4> fixedAttributes = {"AXChildren", "AXWindows", "AXTitle", "AXRole"};
namespace attr {
constexpr int numberOf(std::string_view name) {
  for (std::size_t i = 0; i < fixedAttributes.size(); ++i) {
    if (fixedAttributes[i] == name) return static_cast<int>(i);
  }
  throw "not a fixed attribute";
}
constexpr int children = numberOf("AXChildren");
constexpr int windows = numberOf("AXWindows");
constexpr int title = numberOf("AXTitle");
constexpr int role = numberOf("AXRole");
}  // namespace attr

struct Node {
  std::string id;
  std::vector<std::string> actions{"AXPress"};
  std::vector<std::pair<int, StoredValue>> attributes;
};

struct App {
  std::optional<std::string> bundle;
  std::int32_t pid = 0;
  int node = -1;
  bool hasUi = false;
};

struct Trigger {
  enum class Kind { press, key, at } kind = Kind::press;
  int node = -1;
  std::uint16_t code = 0;
  std::optional<bool> shift;
  std::optional<std::int32_t> pid;
  std::int64_t at = 0;
};

struct Condition {
  int node = -1;
  int attribute = -1;
  StoredValue is;
};

struct Effect {
  enum class Kind { open, close, set, fail, hang } kind = Kind::open;
  int node = -1;
  std::optional<int> app;  // index into apps
  int attribute = -1;
  StoredValue value;
  int code = 0;
  std::int64_t duration = 0;
};

struct Rule {
  Trigger on;
  std::vector<Condition> conditions;
  std::int64_t after = 0;
  std::optional<std::int64_t> times;
  bool stall = false;  // press rules only: the press is answered late and fails
  std::vector<Effect> effects;
};

struct Scenario {
  bool trusted = true;
  std::int64_t latency = 0;
  std::vector<App> apps;
  std::vector<Rule> rules;
  std::vector<Node> nodes;
  std::unordered_map<std::string, int> attributeIds;
  std::vector<std::string> attributeNames;
};

// The number of an attribute name, or -1 when no node or rule mentions it.
int attributeId(const Scenario& scenario, const std::string& name);

// The stored value of an attribute, or null when the node lacks it.
const StoredValue* find(const Node& node, int attribute);
StoredValue* find(Node& node, int attribute);

// Parses and checks a whole scenario; throws LoadError naming `name`.
Scenario parseScenario(std::string_view text, const std::string& name);

}  // namespace platform::sim
