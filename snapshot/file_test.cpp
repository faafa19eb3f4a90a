// The file's text: its layout to the byte, indented only where that fits
// the bound, and every string as the JSON library writes it, bad bytes
// replaced, whichever way the writer takes to it.
#include "snapshot/file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "snapshot/capture.h"
#include "snapshot/test_capture.h"
#include "snapshot/watch.h"

namespace {

using json = nlohmann::json;
using snapshot::testing::premiere;
using snapshot::testing::testPid;

// A small Premiere beside an app without a bundle, captured and watched for
// a second: a window with children, a menu bar, a value of another kind, a
// ref, actions other than the default, and a window that opens while
// watched (seen at the next tick) and one that closes.
struct Written {
  snapshot::Capture capture;
  snapshot::Graph graph;
  snapshot::Recording recording;
};

Written small() {
  platform::sim::load(premiere(R"({"AXRole": "AXApplication", "AXTitle": "Premiere",
      "AXFocusedWindow": {"ref": "main"},
      "AXWindows": [{"id": "main", "AXRole": "AXWindow", "AXSize": {"opaque": "w=10 h=20"},
        "AXChildren": [{"AXRole": "AXButton", "AXTitle": "OK"}, {"AXRole": "AXGroup", "actions": []}]}],
      "AXMenuBar": {"AXRole": "AXMenuBar", "AXChildren": [{"AXRole": "AXMenuBarItem", "AXTitle": "Clip"}]}})",
                               R"([{"on": {"at": 0.25}, "do": [{"open": {"id": "sync", "AXRole": "AXWindow",
          "AXTitle": "Synchronize"}}]}, {"on": {"at": 0.5}, "do": [{"close": "main"}]}])"));
  Written w;
  w.recording.about = "a small Premiere";
  w.recording.apps = {{std::nullopt, 101, -1}, {"com.adobe.PremierePro.25", testPid, -1}};
  w.recording.watchedPid = testPid;
  const platform::Element app = platform::createApplication(testPid);
  snapshot::Allowance allowance{w.capture.bounds.elements};
  w.recording.apps[1].node = snapshot::captureTree(w.capture, w.graph, app, allowance);
  w.recording.events = snapshot::watch(w.capture, w.graph, app, testPid,
                                       snapshot::capturedWindows(w.graph, w.recording.apps[1].node), 1'000'000)
                           .events;
  return w;
}

std::string written(const Written& w, std::size_t bound) {
  std::ostringstream out;
  const std::size_t bytes = snapshot::write(out, w.graph, w.recording, false, bound);
  EXPECT_EQ(bytes, out.str().size());
  return out.str();
}

// The layout that docs/scenario-files.md describes, to the byte.
TEST(File, KeysInReadingOrderALinePerKeyOneBlankALevel) {
  EXPECT_EQ(written(small(), platform::maxScenarioBytes), R"({
 "about": "a small Premiere",
 "apps": [
  {
   "bundle": null,
   "pid": 101
  },
  {
   "bundle": "com.adobe.PremierePro.25",
   "pid": 7,
   "ui": {
    "id": "e1",
    "AXRole": "AXApplication",
    "AXTitle": "Premiere",
    "AXFocusedWindow": {"ref": "e2"},
    "AXWindows": [
     {
      "id": "e2",
      "AXRole": "AXWindow",
      "AXSize": {"opaque": "w=10 h=20"},
      "AXChildren": [
       {
        "id": "e4",
        "AXRole": "AXButton",
        "AXTitle": "OK"
       },
       {
        "id": "e5",
        "AXRole": "AXGroup",
        "actions": []
       }
      ]
     }
    ],
    "AXMenuBar": {
     "id": "e3",
     "AXRole": "AXMenuBar",
     "AXChildren": [
      {
       "id": "e6",
       "AXRole": "AXMenuBarItem",
       "AXTitle": "Clip"
      }
     ]
    }
   }
  }
 ],
 "rules": [
  {
   "on": {"at": 0.3},
   "do": [
    {
     "open": {
      "id": "e7",
      "AXRole": "AXWindow",
      "AXTitle": "Synchronize"
     },
     "app": 7
    }
   ]
  },
  {
   "on": {"at": 0.5},
   "do": [
    {
     "close": "e2"
    }
   ]
  }
 ]
}
)");
}

// Indented where the whole indented file fits the bound, to its last byte;
// compact, on one line, where it would pass it.
TEST(File, CompactOnlyWhereIndentingWouldPassTheBound) {
  const Written w = small();
  const std::string indented = written(w, platform::maxScenarioBytes);
  EXPECT_EQ(written(w, indented.size()), indented);
  const std::string compact = written(w, indented.size() - 1);
  EXPECT_LT(compact.size(), indented.size());
  EXPECT_EQ(compact.find('\n'), compact.size() - 1) << compact;
  EXPECT_EQ(compact.rfind(R"({"about":"a small Premiere","apps":[{"bundle":null,"pid":101},)", 0), 0u) << compact;
}


TEST(File, StringsAreWrittenAsTheJsonLibraryWritesThem) {
  const std::vector<std::string> texts = {
      "", "plain", "quote\"d", "back\\slash", "tab\t", std::string("nul\0in", 6), "\x1f\x7f", "/",
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xE2\x80\xA8",
      // Not UTF-8: a lone continuation, a cut sequence, overlong forms, a surrogate, past U+10FFFF.
      "a\x80z", "cut\xE6\x97", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xC3\xBC\xE6",
      "longer than eight bytes and then \x01"};
  platform::sim::load(snapshot::testing::premiere(R"({"AXRole": "AXApplication"})"));
  snapshot::Graph g;
  snapshot::Captured& n = g.nodes.emplace_back();
  n.element = platform::createApplication(snapshot::testing::testPid);
  n.attributesRead = true;
  n.actions = {platform::error::success, {"AXPress"}};
  for (size_t i = 0; i < texts.size(); ++i)
    n.attributes.emplace_back("AXText" + std::to_string(i), platform::Read{platform::error::success, {texts[i]}});
  n.attributes.emplace_back("AX\"Odd\xFF", platform::Read{platform::error::success, {true}});
  ax::add(g.index, n.element, 0);
  snapshot::Recording r;
  r.apps = {{"com.adobe.PremierePro.25", snapshot::testing::testPid, 0}};
  for (const bool indented : {true, false}) {
    std::ostringstream out;
    const std::size_t bytes = snapshot::write(out, g, r, false, indented ? platform::maxScenarioBytes : 10);
    const std::string written = out.str();
    EXPECT_EQ(bytes, written.size());
    const char* separator = indented ? ": " : ":";
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string expected = "\"AXText" + std::to_string(i) + "\"" + separator +
                                   json(texts[i]).dump(-1, ' ', false, json::error_handler_t::replace);
      EXPECT_NE(written.find(expected), std::string::npos) << expected;
    }
    EXPECT_NE(written.find("\"AX\\\"Odd\xEF\xBF\xBD\"" + std::string(separator) + "true"), std::string::npos)
        << written;
    EXPECT_NO_THROW(json::parse(written));
  }
}

// --redact: every text of the user's, wherever it stands, becomes its
// placeholder; the system's names, the application's name and the words
// that clapper matches stay.
TEST(File, RedactedTheUsersTextsWhereverTheyStand) {
  const auto c = snapshot::testing::capture(
      snapshot::testing::premiere(R"({"AXRole": "AXApplication", "AXTitle": "Adobe Premiere Pro 2025",
        "AXWindows": [{"AXSubrole": "AXDialog", "AXTitle": "Secret Project",
          "AXDocument": "file:///Users/me/Secret%20Project.prproj", "AXURL": {"opaque": "file:///Users/me/Zeta.prproj"},
          "AXChildren": [
            {"AXRole": "AXStaticText", "AXValue": "Clip Alpha", "AXDescription": "Clip Beta", "AXRoleDescription": "text"},
            {"AXRole": "AXTextField", "AXValue": "Bin Gamma", "AXSubrole": "AXSearchField", "AXHelp": ["Delta 12"]},
            {"AXRole": "AXButton", "AXTitle": "Synchronize"}]}],
        "AXMenuBar": {"AXRole": "AXMenuBar", "AXChildren": [{"AXRole": "AXMenuBarItem", "AXTitle": "Clip"},
          {"AXTitle": "Window", "AXChildren": [{"AXChildren": [{"AXTitle": "Project: Secret Project",
            "AXMenuItemCmdChar": "A", "AXIdentifier": "Epsilon"}]}]}]}})"),
      {"--redact"});
  ASSERT_EQ(c.status, 0) << c.err;
  ASSERT_NO_THROW(snapshot::testing::loaded(c));
  for (const char* hidden : {"Secret", "Project", "Alpha", "Beta", "Gamma", "Delta", "Users", "Epsilon", "Zeta", "Synchronize"})
    EXPECT_EQ(c.out.find(hidden), std::string::npos) << hidden;
  for (const char* kept : {"\"xxxxxx xxxxxxx\"", "\"xxxx xxxxx\"", "\"xxxxx 00\"", "\"xxxxxxx: xxxxxx xxxxxxx\"",
                           "Adobe Premiere Pro 2025", "\"Synchronixx\"", "\"Clip\"", "\"Window\"", "AXSearchField",
                           "\"text\"", "\"AXMenuItemCmdChar\": \"A\""})
    EXPECT_NE(c.out.find(kept), std::string::npos) << kept;
  EXPECT_NE(c.out.find("redacted"), std::string::npos) << "about says so";
}

}  // namespace
