// Test support: a fresh RunState on a simulated Premiere, for the tests of
// the workflow in this process (clapper/testing.h runs the program).
#pragma once

#include <string>

#include "ax/test_desktop.h"
#include "clapper/premiere.h"
#include "clapper/state.h"

namespace clapper::testing {

// Loads Premiere (testPid) with the given ui and rules, and sets up the state
// that the phases before navigation leave behind.
inline void premiere(const std::string& ui, const std::string& rules = "[]") {
  Element app = ax::testing::desktop(ui, rules);
  start();
  state.app = app;
  state.pid = ax::testing::testPid;
  state.syncTitle = compile(syncPattern);
}

// A menu bar of the given top-level items, as ui.
inline std::string menuBar(const std::string& items, const std::string& windows = "[]") {
  return R"({"AXRole": "AXApplication", "AXWindows": )" + windows +
         R"(, "AXMenuBar": {"AXRole": "AXMenuBar", "AXChildren": [)" + items + "]}}";
}

// One top-level menu with the given items.
inline std::string menu(const std::string& title, const std::string& items) {
  return R"({"AXRole": "AXMenuBarItem", "AXTitle": ")" + title +
         R"(", "AXChildren": [{"AXRole": "AXMenu", "AXChildren": [)" + items + "]}]}";
}

}  // namespace clapper::testing
