// The whole file of one small recording, to the byte: header, apps, ids,
// the rules on the clock and on a press, a node that no application's tree
// holds, the layout where a value fits in 120 columns and where it does
// not, and the same redacted.
#include "trace/scenario.h"

#include <gtest/gtest.h>

namespace {

using trace::Json;

trace::Tape small() {
  trace::Tape r;
  r.apps.resize(3);
  r.apps[0].bundle = "com.apple.finder";
  r.apps[0].bundleRead = true;
  r.apps[1].bundle = "com.adobe.PremierePro.25";
  r.apps[1].bundleRead = true;
  r.apps[1].pid = 4242;
  r.apps[1].root = 0;
  r.apps[2].pid = 1;  // asked by pid only
  r.nodes.resize(5);
  const auto slot = [](const char* attribute, Json value) { return trace::Slot{attribute, value, value, 0, 0}; };
  r.nodes[0].root = true;
  r.nodes[0].slots = {slot("AXTitle", "Adobe Premiere Pro 2025"), slot("AXMenuBar", {{"ref", 1}}),
                      slot("AXWindows", Json::array({{{"ref", 2}}}))};
  r.nodes[1].slots = {slot("AXRole", "AXMenuBar"), slot("AXChildren", Json::array({{{"ref", 3}}}))};
  r.nodes[2].slots = {slot("AXTitle", "Adobe Premiere Pro 2025 - /Users/editor/Documents/Projects/Wedding/Wedding Edit.prproj"),
                      slot("AXSubrole", "AXStandardWindow"), slot("AXSize", {{"opaque", "w=1920 h=1080"}})};
  r.nodes[3].label = "\"Synchronize...\"";
  r.nodes[3].slots = {slot("AXTitle", "Synchronize..."), slot("AXEnabled", true), slot("AXMenuItemCmdChar", "S")};
  r.nodes[3].pressWorked = true;
  r.nodes[4].slots = {slot("AXRole", "AXStaticText"), slot("AXValue", "Wedding Edit could not be opened")};
  r.events.push_back(trace::Event{.node = 3, .pid = 4242, .changes = true});
  trace::Change opened;
  opened.event = 0;
  opened.node = 2;
  opened.attribute = "AXTitle";
  opened.value = "Synchronize Clips";
  r.changes.push_back(opened);
  trace::Change hang;
  hang.at = 500'000;
  hang.hang = 1'500'000;
  hang.app = 1;
  r.changes.push_back(hang);
  trace::Change later;
  later.at = 1'250'000;
  later.node = 3;
  later.attribute = "AXEnabled";
  later.value = false;
  r.changes.push_back(later);
  r.latency = 0;
  r.lines = {trace::Line{"trust prompt"}, trace::Line{"press ", 3, false}};
  return r;
}

const char* const plain = R"({
 "about": "a small trace",
 "trusted": true,
 "latency": 0,
 "apps": [
  {"bundle": "com.apple.finder", "pid": 2},
  {
   "bundle": "com.adobe.PremierePro.25",
   "pid": 4242,
   "ui": {
    "id": "n1",
    "AXTitle": "Adobe Premiere Pro 2025",
    "AXMenuBar": {
     "id": "n2",
     "AXRole": "AXMenuBar",
     "AXChildren": [
      {"id": "\"Synchronize...\"", "AXTitle": "Synchronize...", "AXEnabled": true, "AXMenuItemCmdChar": "S"}
     ]
    },
    "AXWindows": [
     {
      "id": "n3",
      "AXTitle": "Adobe Premiere Pro 2025 - /Users/editor/Documents/Projects/Wedding/Wedding Edit.prproj",
      "AXSubrole": "AXStandardWindow",
      "AXSize": {"opaque": "w=1920 h=1080"}
     }
    ]
   }
  },
  {"bundle": null, "pid": 1}
 ],
 "rules": [
  {"on": {"at": 0.5}, "do": [{"hang": 1.5, "app": 4242}]},
  {"on": {"at": 1.25}, "do": [{"set": "\"Synchronize...\"", "attr": "AXEnabled", "value": false}]},
  {
   "on": {"press": "\"Synchronize...\""},
   "times": 1,
   "do": [{"set": "n3", "attr": "AXTitle", "value": "Synchronize Clips"}]
  },
  {
   "on": {"at": 1e+300},
   "do": [{"open": {"id": "n5", "AXRole": "AXStaticText", "AXValue": "Wedding Edit could not be opened"}}]
  }
 ],
 "expect": {
  "args": ["Wedding Edit", "--select-all"],
  "report": {"ok": true, "error": ""},
  "actions": ["trust prompt", "press \"Synchronize...\""]
 }
}
)";

const char* const redacted = R"({
 "about": "a small trace",
 "trusted": true,
 "latency": 0,
 "apps": [
  {"bundle": "com.apple.finder", "pid": 2},
  {
   "bundle": "com.adobe.PremierePro.25",
   "pid": 4242,
   "ui": {
    "id": "n1",
    "AXTitle": "Adobe Premiere Pro 2025",
    "AXMenuBar": {
     "id": "n2",
     "AXRole": "AXMenuBar",
     "AXChildren": [
      {"id": "\"Synchronixx...\"", "AXTitle": "Synchronixx...", "AXEnabled": true, "AXMenuItemCmdChar": "S"}
     ]
    },
    "AXWindows": [
     {
      "id": "n3",
      "AXTitle": "xxxxx xxxxxxxx xxx 0000 - /xxxxx/xxxxxx/xxxxxxxxx/xxxxxxxx/xxxxxxx/xxxxxxx xxxx.xxxxxx",
      "AXSubrole": "AXStandardWindow",
      "AXSize": {"opaque": "x=0000 x=0000"}
     }
    ]
   }
  },
  {"bundle": null, "pid": 1}
 ],
 "rules": [
  {"on": {"at": 0.5}, "do": [{"hang": 1.5, "app": 4242}]},
  {"on": {"at": 1.25}, "do": [{"set": "\"Synchronixx...\"", "attr": "AXEnabled", "value": false}]},
  {
   "on": {"press": "\"Synchronixx...\""},
   "times": 1,
   "do": [{"set": "n3", "attr": "AXTitle", "value": "Synchronixx xxxxx"}]
  },
  {
   "on": {"at": 1e+300},
   "do": [{"open": {"id": "n5", "AXRole": "AXStaticText", "AXValue": "xxxxxxx xxxx could not xx xxxxxx"}}]
  }
 ],
 "expect": {"args": ["xxxxxxx xxxx", "--select-all"], "actions": ["trust prompt", "press \"Synchronixx...\""]}
}
)";

TEST(ScenarioText, TheWholeFileOfASmallRecording) {
  const trace::Tape r = small();
  for (const bool redact : {false, true}) {
    const trace::Trace t{{"Wedding Edit", "--select-all"}, R"({"ok":true,"error":""})", redact, "a small trace"};
    EXPECT_EQ(trace::scenarioText(r, t), redact ? redacted : plain) << (redact ? "redacted" : "plain");
  }
}

}  // namespace
