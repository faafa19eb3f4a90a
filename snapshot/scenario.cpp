#include "snapshot/scenario.h"

#include <cmath>
#include <limits>

#include "snapshot/redact.h"

namespace snapshot {

namespace {

using json = nlohmann::ordered_json;

struct Writer {
  const Capture& capture;
  bool redact = false;
  std::vector<char> defined;
  // Every element as a ref, also those not captured (yet), at their
  // longest: what a node can take in the file.
  bool measuring = false;
};

json defineNode(Writer& w, int index);

// The attributes that clapper reads. An element whose attribute names could
// not be read has them failing as the names did, so that a replay answers
// them as the Mac would have, not as missing.
const char* const replayedAttributes[] = {"AXRole",
                                          "AXSubrole",
                                          "AXTitle",
                                          "AXDescription",
                                          "AXValue",
                                          "AXHelp",
                                          "AXEnabled",
                                          "AXModal",
                                          "AXWindows",
                                          "AXMenuBar",
                                          "AXChildren",
                                          "AXDefaultButton",
                                          "AXMenuItemCmdChar",
                                          "AXMenuItemCmdModifiers"};

const Captured& nodeAt(const Writer& w, int index) { return w.capture.nodes[static_cast<size_t>(index)]; }

// An element where it is first reached is defined there; anywhere else it
// is a ref. An element that was not captured has no place in the file.
std::optional<json> element(Writer& w, int owner, const std::string& attribute, const platform::Element& e) {
  const int index = find(w.capture, e);
  if (w.measuring) return json{{"ref", idOf(index < 0 ? std::numeric_limits<int>::max() - 1 : index)}};
  if (index < 0 || !nodeAt(w, index).read) return std::nullopt;
  const Captured& n = nodeAt(w, index);
  if (!w.defined[static_cast<size_t>(index)] && n.parent == owner && n.via == attribute) return defineNode(w, index);
  return json{{"ref", idOf(index)}};
}

std::optional<json> value(Writer& w, int owner, const std::string& attribute, bool hide, const platform::Value& v) {
  return std::visit(
      [&](const auto& x) -> std::optional<json> {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return json{{"none", true}};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return json(hide ? placeholder(x) : x);
        } else if constexpr (std::is_same_v<T, double>) {
          // JSON has no infinity or NaN; their description keeps them apart.
          if (!std::isfinite(x)) return json{{"opaque", std::isnan(x) ? "nan" : x > 0 ? "inf" : "-inf"}};
          return json(x);
        } else if constexpr (std::is_same_v<T, platform::Element>) {
          return element(w, owner, attribute, x);
        } else if constexpr (std::is_same_v<T, platform::Values>) {
          json items = json::array();
          for (const platform::Value& item : x) {
            if (auto j = value(w, owner, attribute, hide, item)) items.push_back(std::move(*j));
          }
          return items;
        } else if constexpr (std::is_same_v<T, platform::Opaque>) {
          return json{{"opaque", x.description}};
        } else {
          return json(x);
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

json defineNode(Writer& w, int index) {
  if (!w.measuring) w.defined[static_cast<size_t>(index)] = 1;
  const Captured& n = nodeAt(w, index);
  const std::string role = roleOf(n);
  json j = json::object();
  j["id"] = idOf(index);
  if (n.namesError != platform::error::success) {
    for (const char* name : replayedAttributes) j[name] = json{{"error", n.namesError}};
  }
  for (const auto& [name, read] : n.attributes) {
    if (read.error != platform::error::success) {
      j[name] = json{{"error", read.error}};
    } else if (auto v = value(w, index, name, w.redact && redacted(role, name), read.value)) {
      j[name] = std::move(*v);
    }
  }
  // Unreadable action names: no action is assumed to work.
  if (n.actions.error != platform::error::success) {
    j["actions"] = json::array();
  } else if (n.actions.names != std::vector<std::string>{"AXPress"}) {
    j["actions"] = n.actions.names;
  }
  return j;
}

json seconds(std::int64_t microseconds) { return static_cast<double>(microseconds) / 1e6; }

json rule(const WindowEvent& e, json effect) {
  json r = json::object();
  r["on"] = json{{"at", seconds(e.at)}};
  r["do"] = json::array({std::move(effect)});
  return r;
}

json openEffect(json window, std::int32_t pid) {
  json effect = json::object();
  effect["open"] = std::move(window);
  effect["app"] = pid;
  return effect;
}

json closeEffect(int node) { return json{{"close", idOf(node)}}; }

std::string compact(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

json scenario(const Capture& capture, const Recording& recording, bool redact) {
  Writer w{capture, redact, std::vector<char>(capture.nodes.size(), 0)};
  json file = json::object();
  // About is one line, whatever the names in it hold.
  std::string about = recording.about;
  for (char& c : about) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  file["about"] = about;
  if (!recording.trusted) file["trusted"] = false;
  json apps = json::array();
  for (const Listed& app : recording.apps) {
    json a = json::object();
    a["bundle"] = app.bundle ? json(*app.bundle) : json(nullptr);
    a["pid"] = app.pid;
    if (app.node >= 0) a["ui"] = defineNode(w, app.node);
    apps.push_back(std::move(a));
  }
  file["apps"] = std::move(apps);
  if (!recording.events.empty()) {
    json rules = json::array();
    for (const WindowEvent& e : recording.events) {
      if (!e.open) {
        rules.push_back(rule(e, closeEffect(e.node)));
        continue;
      }
      // A window first met while watching is defined where it opens.
      const bool here = !w.defined[static_cast<size_t>(e.node)] && nodeAt(w, e.node).parent < 0;
      rules.push_back(
          rule(e, openEffect(here ? defineNode(w, e.node) : json{{"ref", idOf(e.node)}}, recording.watchedPid)));
    }
    file["rules"] = std::move(rules);
  }
  return file;
}

std::string text(const json& scenario, std::size_t bound) {
  std::string flat = compact(scenario) + "\n";
  // Indented as the scenarios of the project are, where people can still
  // read it; deep trees indent to many times their size.
  if (flat.size() > bound / 8) return flat;
  std::string indented = scenario.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
  return indented.size() <= bound ? indented : flat;
}

std::size_t writtenBytes(const Capture& capture, int node) {
  Writer w{capture, false, {}, true};
  return compact(defineNode(w, node)).size() + 1;  // and a comma
}

std::size_t writtenBytes(const WindowEvent& e, std::int32_t pid) {
  const json effect = e.open ? openEffect(json{{"ref", idOf(e.node)}}, pid) : closeEffect(e.node);
  return compact(rule(e, effect)).size() + 1;
}

std::size_t writtenBytes(const Recording& recording) {
  // The keys that hold the nodes and the events, at most.
  constexpr std::size_t keys = sizeof(R"(,"ui":)") + sizeof(R"(,"rules":[])");
  return compact(scenario(Capture{}, recording, false)).size() + keys + 1;
}

}  // namespace snapshot
