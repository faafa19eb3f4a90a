// Test support: generated plausible desktops for the property tests. A
// PremiereModel is a small model of Premiere in one of its languages (menus, the
// Synchronize dialog, progress windows and alerts opened by rules, latency,
// hangs, a window list that cannot be read for a while, a dialog that
// vanishes); scenario() writes it as a scenario file, with its arguments as
// "expect"/"args", so that a shrunk counterexample can be saved and run as it is.
// Twists then bend such a desktop into every shape a file may take: failing
// and empty reads with every code, items that hold nothing or fail at any
// depth, opaque values, values of the wrong kind, refs to windows that close.
#pragma once

#include <rapidcheck.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace clapper::testing {

// What Premiere shows in one language, from the tables clapper knows.
struct Language {
  const char* clipMenu;
  const char* windowMenu;
  const char* sync;
  const char* audio;
  const char* confirm;
  const char* failure;  // the text of an error alert
};

inline const std::vector<Language>& languages() {
  static const std::vector<Language> all = {
      {"Clip", "Window", "Synchronize...", "Audio", "OK", "Synchronization failed."},
      {"Clips", "Fenster", "Synchronisieren...", "Audio", "OK", "Synchronisierung fehlgeschlagen."},
      {"Clip ", "Fenêtre", "Synchroniser...", "Audio", "OK", "Échec de la synchronisation."},
      {"Clip", "Ventana", "Sincronizar...", "Audio", "Ok", "No se pudo sincronizar los clips."},
      {"Clip", "Janela", "Sincronizar...", "Áudio", "OK", "Não foi possível sincronizar os clipes."},
      {"Klip", "Window", "Synchronizuj...", "Audio", "OK", "Synchronizacja: error 5."},
      {"Clip", "Window", "Синхронизировать...", "Аудио", "ОК", "Не удалось синхронизировать клипы."},
      {"クリップ", "Window", "同期...", "オーディオ", "OK", "同期できません。"},
      {"클립", "Window", "동기화...", "오디오", "OK", "동기화할 수 없습니다."},
      {"剪辑", "Window", "同步...", "音频", "OK", "无法同步剪辑。"},
  };
  return all;
}

// Which desktops to generate.
enum class Kind {
  any,     // everything below, in any combination
  alert,   // the run reaches the dialog, confirms it, and Premiere ends with an error alert
  steady,  // no rule that depends on time: no delays, no at rules, hangs or failing reads
  hostile,  // as any, then twisted into the shapes that only a hostile or broken file takes
};

// One way to bend a generated desktop, applied to the file as written: `where`
// picks the attribute (or element, with its attribute) among all there are, in
// the file's order, `shape` the hostile value, `at` and `span` the seconds of
// the timed ones. Every twist keeps the file loadable.
struct Twist {
  enum class Kind {
    replace,    // the attribute's value becomes a hostile one; elements it held move to AXContents
    insert,     // a hostile item goes into an array, one or more levels down
    fail,       // from `at`, reads of the attribute fail with a code for `span`
    set,        // at `at`, the attribute takes a hostile value
    hang,       // at `at`, Premiere hangs for `span`
    closedRef,  // Premiere's focused and main windows are refs to the dialog, which closes
  } kind = Kind::replace;
  int where = 0;
  int shape = 0;
  double at = 0;
  double span = 0;
};

struct PremiereModel {
  int language = 0;
  bool trusted = true;
  bool premiere = true;
  int otherApps = 0;           // other applications listed before Premiere
  bool syncNamed = true;       // false: the Clip menu's item names no Synchronize word
  int syncEnabled = 1;         // 0 disabled, 1 enabled, 2 unreadable
  bool focusEnables = true;    // focusing the timeline enables Synchronize
  bool selectAll = true;       // a Select All item (Command-A)
  bool deselect = true;        // a Deselect All item (Shift-Command-A)
  bool selected = true;        // something is selected: Deselect All enabled
  int timelines = 1;           // open timelines named as the sequence
  bool dialogOpens = true;     // pressing Synchronize opens the dialog
  double dialogDelay = 0;      // seconds after the press
  bool titledDialog = true;    // the dialog's title names Synchronize
  int audio = 0;               // 0 radio button, 1 check box, 2 button, 3 none
  int confirm = 0;             // 0 OK button, 1 default button only, 2 none (Return)
  bool dialogCloses = true;    // confirming closes the dialog
  double vanishAt = -1;        // >= 0: the dialog closes by itself then
  double progress = -1;        // >= 0: a progress window stays that long after the confirmation
  bool progressStays = false;  // the progress window never closes
  bool alert = false;          // Premiere ends with an error alert
  double alertDelay = 0;       // seconds after the confirmation
  bool leadingText = false;    // the alert's first static text is a title without error words
  bool alertButton = true;     // the alert has a button that closes it
  double hang = 0;             // > 0: pressing Synchronize hangs Premiere that long
  bool stalls = false;         // the presses on Synchronize and OK are answered at their timeout, failing
  double unreadable = 0;       // > 0: after the confirmation, the window list fails that long
  double latency = 0;
  std::vector<std::string> args;
  std::vector<Twist> twists;
};

// The text that clapper must report for the alert: its static texts joined.
inline std::string alertText(const PremiereModel& d) {
  const std::string failure = languages()[static_cast<size_t>(d.language)].failure;
  return d.leadingText ? "Adobe Premiere Pro " + failure : failure;
}

inline nlohmann::ordered_json item(const std::string& title) {
  return {{"AXRole", "AXMenuItem"}, {"AXTitle", title}, {"AXEnabled", true}};
}

inline nlohmann::ordered_json menuBarItem(const std::string& title, nlohmann::ordered_json items) {
  return {{"AXRole", "AXMenuBarItem"},
          {"AXTitle", title},
          {"AXChildren", {{{"AXRole", "AXMenu"}, {"AXChildren", std::move(items)}}}}};
}

inline nlohmann::ordered_json rule(nlohmann::ordered_json on, nlohmann::ordered_json effects, double after = 0,
                                   bool stall = false) {
  nlohmann::ordered_json r = {{"on", std::move(on)}};
  if (after > 0) r["after"] = after;
  if (stall) r["stall"] = true;
  r["do"] = std::move(effects);
  return r;
}

// The error codes a read may be answered with: success without a value (0)
// and those a Mac returns.
inline const std::vector<int>& errorCodes() {
  static const std::vector<int> all = {0, -25200, -25201, -25202, -25204, -25205, -25206, -25211, -25212};
  return all;
}

// A value that no reader of clapper wants there, by number.
inline nlohmann::ordered_json hostileValue(int shape) {
  using json = nlohmann::ordered_json;
  const std::vector<int>& codes = errorCodes();
  const int n = static_cast<int>(codes.size());
  shape = shape < 0 ? -shape : shape;
  if (shape < n) return {{"error", codes[static_cast<size_t>(shape)]}};
  switch ((shape - n) % 12) {
    case 0: return {{"none", true}};
    case 1: return {{"opaque", "{{0, 0}, {10, 20}}"}};
    case 2: return {{"opaque", ""}};
    case 3: return "Audio";
    case 4: return "";
    case 5: return 1;
    case 6: return 1.0;
    case 7: return true;
    case 8: return false;
    case 9: return json::array();
    case 10: return json::array({json::array({{{"none", true}}})});
    default: return json::array({{{"error", codes[static_cast<size_t>(shape % n)]}}});
  }
}

// Every attribute of every element in a file, in its order: the element and
// the attribute's name.
inline void attributeSlots(nlohmann::ordered_json& j, std::vector<std::pair<nlohmann::ordered_json*, std::string>>& out) {
  if (j.is_array()) {
    for (auto& item : j) attributeSlots(item, out);
    return;
  }
  if (!j.is_object()) return;
  for (auto& [key, value] : j.items()) {
    if (key.starts_with("AX")) out.emplace_back(&j, key);
    attributeSlots(value, out);
  }
}

inline void ids(const nlohmann::ordered_json& j, std::vector<std::string>& out) {
  if (j.is_array()) {
    for (const auto& item : j) ids(item, out);
  } else if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      if (key == "id" && value.is_string()) out.push_back(value.get<std::string>());
      else ids(value, out);
    }
  }
}

// Whether a value holds elements defined in place, which must stay in the
// file for the rules and refs that name them.
inline bool holdsNodes(const nlohmann::ordered_json& j) {
  if (j.is_array()) {
    for (const auto& item : j)
      if (holdsNodes(item)) return true;
    return false;
  }
  if (!j.is_object()) return false;
  for (const char* form : {"ref", "error", "none", "opaque"})
    if (j.contains(form)) return false;
  return true;
}

inline void twist(nlohmann::ordered_json& top, const Twist& t) {
  using json = nlohmann::ordered_json;
  std::vector<std::pair<json*, std::string>> slots;
  attributeSlots(top["apps"], slots);
  attributeSlots(top["rules"], slots);
  if (slots.empty()) return;
  auto& [node, name] = slots[static_cast<size_t>(t.where) % slots.size()];
  json& value = (*node)[name];
  const auto timed = [&](json effect) {
    top["rules"].push_back(rule({{"at", t.at}}, json::array({std::move(effect)})));
  };
  std::vector<std::string> named;
  ids(top, named);
  // Timed twists name an element by id, and any of its attributes.
  const std::string id = named.empty() ? "" : named[static_cast<size_t>(t.where) % named.size()];
  const std::string attribute = (t.shape % 3 == 0) ? "AXEnabled" : (t.shape % 3 == 1) ? "AXWindows" : name;
  switch (t.kind) {
    case Twist::Kind::replace: {
      json old = std::move(value);
      value = hostileValue(t.shape);
      if (holdsNodes(old)) {
        // A new key may move the node's other values: value is not used again.
        std::string kept = "AXContents";
        while (node->contains(kept)) kept += "s";
        (*node)[kept] = std::move(old);
      }
      break;
    }
    case Twist::Kind::insert: {
      if (!value.is_array()) break;
      // In the array itself, or inside arrays one or two levels down.
      json item = hostileValue(t.shape);
      for (int depth = t.where % 3; depth > 0; --depth) item = json::array({item});
      const size_t at = static_cast<size_t>(t.shape) % (value.size() + 1);
      value.insert(value.begin() + static_cast<std::ptrdiff_t>(at), item);
      break;
    }
    case Twist::Kind::fail: {
      if (id.empty()) break;
      const int code = errorCodes()[static_cast<size_t>(t.shape) % errorCodes().size()];
      timed({{"fail", id}, {"attr", attribute}, {"code", code}, {"for", t.span}});
      break;
    }
    case Twist::Kind::set:
      if (id.empty()) break;
      timed({{"set", id}, {"attr", attribute}, {"value", hostileValue(t.shape)}});
      break;
    case Twist::Kind::hang:
      timed({{"hang", t.span}, {"app", 4242}});
      break;
    case Twist::Kind::closedRef: {
      for (auto& app : top["apps"]) {
        if (app.contains("ui") && app["pid"] == 4242) {
          app["ui"]["AXFocusedWindow"] = {{"ref", "dialog"}};
          app["ui"]["AXMainWindow"] = {{"ref", "dialog"}};
          json& windows = app["ui"]["AXWindows"];
          if (t.shape % 2 == 1 && windows.is_array()) windows.push_back({{"ref", "dialog"}});
        }
      }
      break;
    }
  }
}

inline std::string scenario(const PremiereModel& d) {
  using json = nlohmann::ordered_json;
  const Language& lang = languages()[static_cast<size_t>(d.language)];
  const std::string sequence = d.args.empty() || d.args.front().starts_with("--") ? "Sequence 01" : d.args.front();

  json apps = json::array();
  for (int i = 0; i < d.otherApps; ++i) {
    apps.push_back({{"bundle", i == 0 ? json("com.apple.finder") : json(nullptr)}, {"pid", 300 + i}});
  }

  // Unnamed, the item keeps its id, so the rules that name it still load.
  json sync = {{"id", "sync"}, {"AXRole", "AXMenuItem"}, {"AXTitle", d.syncNamed ? lang.sync : "Merge Clips..."}};
  if (d.syncEnabled == 2) {
    sync["AXEnabled"] = {{"error", -25204}};
  } else {
    sync["AXEnabled"] = d.syncEnabled == 1;
  }
  json edit = json::array({item("Undo")});
  if (d.selectAll) {
    edit.push_back({{"id", "selectall"},
                    {"AXRole", "AXMenuItem"},
                    {"AXTitle", "Select All"},
                    {"AXEnabled", true},
                    {"AXMenuItemCmdChar", "A"},
                    {"AXMenuItemCmdModifiers", 0}});
  }
  if (d.deselect) {
    edit.push_back({{"id", "deselect"},
                    {"AXRole", "AXMenuItem"},
                    {"AXTitle", "Deselect All"},
                    {"AXEnabled", d.selected},
                    {"AXMenuItemCmdChar", "A"},
                    {"AXMenuItemCmdModifiers", 1}});
  }
  json lines = json::array({item("Sequence 02")});
  for (int i = 0; i < d.timelines; ++i) {
    json line = item(sequence);
    line["id"] = "timeline" + std::to_string(i);
    lines.push_back(line);
  }
  json timelines = item("Timelines");
  timelines["AXChildren"] = {{{"AXRole", "AXMenu"}, {"AXChildren", lines}}};

  json bar = {{"AXRole", "AXMenuBar"},
              {"AXChildren",
               {menuBarItem("Edit", edit), menuBarItem(lang.clipMenu, {item("Speed/Duration..."), sync}),
                menuBarItem(lang.windowMenu, {item("Workspaces"), timelines})}}};
  json ui = {{"AXRole", "AXApplication"},
             {"AXTitle", "Adobe Premiere Pro 2025"},
             {"AXWindows",
              {{{"id", "main"}, {"AXRole", "AXWindow"}, {"AXSubrole", "AXStandardWindow"}, {"AXTitle", "Project"}}}},
             {"AXMenuBar", bar}};
  ui["id"] = "premiere";
  // Without Premiere the same application runs under another maker's name.
  apps.push_back(
      {{"bundle", d.premiere ? "com.adobe.PremierePro.25" : "com.adobe.AfterEffects"}, {"pid", 4242}, {"ui", ui}});

  json controls = json::array();
  const char* audioRoles[] = {"AXRadioButton", "AXCheckBox", "AXButton"};
  json group = {{"AXRole", "AXRadioGroup"}, {"AXChildren", json::array()}};
  if (d.audio < 3) {
    group["AXChildren"].push_back(
        {{"id", "audio"}, {"AXRole", audioRoles[d.audio]}, {"AXTitle", lang.audio}, {"AXValue", 0}});
  }
  group["AXChildren"].push_back({{"AXRole", "AXRadioButton"}, {"AXTitle", "Timecode"}, {"AXValue", 0}});
  controls.push_back(group);
  controls.push_back({{"AXRole", "AXButton"}, {"AXTitle", "Cancel"}});
  json dialog = {
      {"id", "dialog"},
      {"AXRole", "AXWindow"},
      {"AXSubrole", "AXDialog"},
      {"AXTitle", d.titledDialog ? std::string(lang.sync).substr(0, std::string(lang.sync).size() - 3) : ""}};
  if (d.confirm == 0) controls.push_back({{"id", "ok"}, {"AXRole", "AXButton"}, {"AXTitle", lang.confirm}});
  dialog["AXChildren"] = controls;
  if (d.confirm == 1) dialog["AXDefaultButton"] = {{"id", "ok"}, {"AXRole", "AXButton"}, {"AXTitle", ""}};

  json rules = json::array();
  json enable = json::array({{{"set", "sync"}, {"attr", "AXEnabled"}, {"value", true}}});
  if (d.focusEnables) {
    for (int i = 0; i < d.timelines; ++i) rules.push_back(rule({{"press", "timeline" + std::to_string(i)}}, enable));
    rules.push_back(rule({{"key", 20}, {"shift", true}}, enable));
  }
  if (d.selectAll && d.deselect) {
    rules.push_back(rule({{"press", "selectall"}}, {{{"set", "deselect"}, {"attr", "AXEnabled"}, {"value", true}}}));
  }
  if (d.deselect) {
    rules.push_back(rule({{"press", "deselect"}}, {{{"set", "deselect"}, {"attr", "AXEnabled"}, {"value", false}}}));
  }
  if (d.hang > 0) rules.push_back(rule({{"press", "sync"}}, {{{"hang", d.hang}}}));
  // A dialog that never opens is still defined, for the rules that name its
  // controls: under a key that clapper never posts.
  const json opensOn = d.dialogOpens ? json{{"press", "sync"}} : json{{"key", 99}};
  rules.push_back(rule(opensOn, {{{"open", dialog}}}, d.dialogDelay, d.stalls && d.dialogOpens));
  if (d.audio < 3) rules.push_back(rule({{"press", "audio"}}, {{{"set", "audio"}, {"attr", "AXValue"}, {"value", 1}}}));
  if (d.vanishAt >= 0) rules.push_back(rule({{"at", d.vanishAt}}, {{{"close", "dialog"}}}));

  // What follows the confirmation.
  json after = json::array();
  if (d.dialogCloses) after.push_back({{"close", "dialog"}});
  if (d.unreadable > 0) {
    after.push_back({{"fail", "premiere"}, {"attr", "AXWindows"}, {"code", -25204}, {"for", d.unreadable}});
  }
  if (d.progress >= 0) {
    after.push_back({{"open",
                      {{"id", "progress"},
                       {"AXRole", "AXWindow"},
                       {"AXSubrole", "AXStandardWindow"},
                       {"AXTitle", "Synchronizing"},
                       {"AXChildren", {{{"AXRole", "AXProgressIndicator"}, {"AXValue", 0.5}}}}}}});
  }
  const json confirmOn = d.confirm == 2 ? json{{"key", 36}} : json{{"press", "ok"}};
  rules.push_back(rule(confirmOn, after, 0, d.stalls && d.confirm != 2));
  if (d.progress >= 0 && !d.progressStays) {
    rules.push_back(rule(confirmOn, {{{"close", "progress"}}}, d.progress));
  }
  if (d.alert) {
    json texts = json::array();
    if (d.leadingText) texts.push_back({{"AXRole", "AXStaticText"}, {"AXValue", "Adobe Premiere Pro"}});
    texts.push_back({{"AXRole", "AXStaticText"}, {"AXValue", lang.failure}});
    if (d.alertButton) texts.push_back({{"id", "alertok"}, {"AXRole", "AXButton"}, {"AXTitle", "OK"}});
    json alertWindow = {{"id", "alert"},
                        {"AXRole", "AXWindow"},
                        {"AXSubrole", "AXDialog"},
                        {"AXTitle", ""},
                        {"AXChildren", {{{"AXRole", "AXGroup"}, {"AXChildren", texts}}}}};
    rules.push_back(rule(confirmOn, {{{"open", alertWindow}}}, d.alertDelay));
    if (d.alertButton) rules.push_back(rule({{"press", "alertok"}}, {{{"close", "alert"}}}));
  }

  json top = {{"about", "generated"}, {"trusted", d.trusted}};
  if (d.latency > 0) top["latency"] = d.latency;
  top["apps"] = apps;
  top["rules"] = rules;
  for (const Twist& t : d.twists) twist(top, t);
  top["expect"] = {{"args", d.args}};
  return top.dump();
}

inline void showValue(const PremiereModel& d, std::ostream& os) { os << scenario(d); }

// A whole number in [from, to), spread evenly over the range in every case
// (rapidcheck's own ranges grow with the case number).
inline rc::Gen<int> uniform(int from, int to) { return rc::gen::resize(100, rc::gen::inRange(from, to)); }

// Seconds in whole milliseconds, so that a shrunk desktop reads plainly.
inline rc::Gen<double> seconds(int from, int to) {
  return rc::gen::map(uniform(from, to), [](int ms) { return ms / 1000.0; });
}

inline rc::Gen<std::vector<std::string>> arguments() {
  return rc::gen::exec([] {
    std::vector<std::string> args;
    if (*uniform(0, 8) > 0) args.push_back(*rc::gen::element<std::string>("Sequence 01", "Timeline 2", ""));
    if (*rc::gen::arbitrary<bool>()) args.push_back("--select-all");
    if (*uniform(0, 4) == 0) args.push_back("--deselect-only");
    if (args.size() > 1 && *uniform(0, 6) == 0) std::swap(args.front(), args.back());
    return args;
  });
}

// The latencies worth trying: none, a few microseconds, the 1.3 ms at which
// a check takes longer than a window stays, and up to 10 ms.
inline rc::Gen<double> latencies() {
  return rc::gen::oneOf(rc::gen::just(0.0), rc::gen::just(0.0013), rc::gen::just(0.000001),
                        rc::gen::map(uniform(1, 10001), [](int us) { return us / 1e6; }));
}

inline rc::Gen<Twist> twists() {
  return rc::gen::exec([] {
    Twist t;
    t.kind = static_cast<Twist::Kind>(*uniform(0, 6));
    t.where = *uniform(0, 1000);
    t.shape = *uniform(0, 64);
    t.at = *seconds(0, 12000);
    t.span = *rc::gen::oneOf(seconds(1, 8000), rc::gen::just(1e6));
    return t;
  });
}

inline rc::Gen<PremiereModel> models(Kind kind) {
  return rc::gen::exec([kind] {
    using namespace rc;
    PremiereModel d;
    const bool any = kind == Kind::any || kind == Kind::hostile, timed = kind != Kind::steady;
    d.language = *uniform(0, static_cast<int>(languages().size()));
    d.otherApps = *uniform(0, 3);
    if (any) {
      d.trusted = *uniform(0, 20) > 0;
      d.premiere = *uniform(0, 20) > 0;
      d.syncNamed = *uniform(0, 20) > 0;
    }
    d.syncEnabled = kind == Kind::alert ? *gen::element(1, 2) : *uniform(0, 3);
    d.focusEnables = *uniform(0, 4) > 0;
    d.selectAll = kind == Kind::alert || *uniform(0, 8) > 0;
    d.deselect = *uniform(0, 8) > 0;
    d.selected = *gen::arbitrary<bool>();
    d.timelines = *uniform(0, 3);
    d.titledDialog = *uniform(0, 3) > 0;
    d.alert = kind == Kind::alert || *gen::arbitrary<bool>();
    d.leadingText = *gen::arbitrary<bool>();
    d.alertButton = *uniform(0, 4) > 0;
    if (kind != Kind::alert) {
      d.dialogOpens = *uniform(0, 8) > 0;
      d.audio = *uniform(0, 4);
      d.confirm = *uniform(0, 3);
      d.dialogCloses = *uniform(0, 8) > 0;
    } else {
      d.audio = *uniform(0, 3);
      d.confirm = *uniform(0, 3);
    }
    if (timed) {
      d.dialogDelay = *gen::oneOf(gen::just(0.0), seconds(1, 1500));
      if (any && *uniform(0, 6) == 0) d.vanishAt = *seconds(0, 8000);
      if (*gen::arbitrary<bool>()) d.progress = *seconds(0, 20000);
      // A progress window that never closes keeps the run to its 900 s.
      d.progressStays = any && d.progress >= 0 && *uniform(0, 10) == 0;
      d.alertDelay = *gen::oneOf(gen::just(0.0), seconds(0, 900), seconds(0, 30000));
      // An alert that comes after the run has settled is seen by nobody: the
      // confirmation is followed by a pause of 1 s, then the check, so a later
      // alert comes while a progress window still holds the run, or replaces it.
      if (kind == Kind::alert && (d.alertDelay >= 0.9 || d.progress >= 0)) {
        d.progress = d.alertDelay + *gen::oneOf(gen::just(0.0), seconds(0, 5000));
      }
      if (*uniform(0, 4) == 0) d.hang = *seconds(1, any ? 10000 : 2000);
      d.stalls = *uniform(0, 4) == 0;
      if (*uniform(0, 4) == 0) d.unreadable = *seconds(1, 4000);
      d.latency = *latencies();
    } else {
      // Whatever opens after the confirmation opens with it and stays.
      d.progress = *uniform(0, 8) == 0 ? 0.0 : -1.0;
      d.progressStays = true;
    }
    if (kind == Kind::hostile) d.twists = *rc::gen::container<std::vector<Twist>>(*uniform(1, 7), twists());
    if (kind == Kind::alert) {
      d.args = {"Sequence 01"};
      if (*gen::arbitrary<bool>()) d.args.push_back("--select-all");
    } else {
      d.args = *arguments();
    }
    return d;
  });
}

}  // namespace clapper::testing
