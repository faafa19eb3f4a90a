// Test equipment: the keys of a scenario's `expect` block that the tests
// know. A key that no test reads checks nothing, so a misspelt one fails the
// file's test instead of passing it unseen.
#pragma once

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// What each is for: docs/scenario-files.md, section expect.
inline constexpr std::string_view expectKeys[] = {"args", "report", "actions", "maxReads", "elapsed"};

// The keys of every report, in the order clapper writes them.
inline constexpr std::string_view reportKeys[] = {"ok", "error", "message", "steps", "times", "dialog"};

// One line for each key of expect, and of its report, that is not known:
// "expect.actoins: unknown key"; none when all are.
inline std::vector<std::string> unknownExpectKeys(const nlohmann::json& expect) {
  std::vector<std::string> problems;
  const auto check = [&](const nlohmann::json& object, const std::string& place, const auto& known) {
    for (const auto& [key, value] : object.items()) {
      if (std::find(std::begin(known), std::end(known), key) == std::end(known))
        problems.push_back(place + "." + key + ": unknown key");
    }
  };
  check(expect, "expect", expectKeys);
  if (expect.contains("report")) {
    if (expect["report"].is_object()) {
      check(expect["report"], "expect.report", reportKeys);
    } else {
      problems.push_back("expect.report: expected an object");
    }
  }
  return problems;
}

}  // namespace test
