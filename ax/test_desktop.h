// Test support: a simulated desktop with one application whose element
// tree is given as scenario JSON.
#pragma once

#include <gtest/gtest.h>

#include <source_location>
#include <string>

#include "ax/attributes.h"
#include "platform/sim/sim.h"

namespace ax::testing {

constexpr int testPid = 7;

// The text of a desktop whose only app, a Premiere (testPid), has the given
// ui node, plus the given rules and, before them, other top-level keys.
inline std::string desktopText(const std::string& ui, const std::string& rules = "[]", const std::string& extra = "") {
  return "{" + extra + R"("apps": [{"bundle": "com.adobe.PremierePro.25", "pid": )" + std::to_string(testPid) +
         R"(, "ui": )" + ui + R"(}], "rules": )" + rules + "}";
}

// Loads that desktop and returns its application element.
inline Element desktop(const std::string& ui, const std::string& rules = "[]", const std::string& extra = "") {
  platform::sim::load(desktopText(ui, rules, extra));
  return platform::createApplication(testPid);
}

// The child at index i. When there is none, the test fails at the caller's
// line: an empty element would read as neutral values and pass for a real one.
inline Element child(const Element& parent, size_t i, std::source_location at = std::source_location::current()) {
  Elements children = kids(parent);
  if (i < children.size()) return children[i];
  ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line()))
      << "no child " << i << ": the element has " << children.size();
  return {};
}

}  // namespace ax::testing
