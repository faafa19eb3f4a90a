/*
 * Feeds small expect blocks to unknownExpectKeys and compares the whole list of problems, so the
 * wording and the order both count.
 */
#include "testing/expectation.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(Expectation, NamesEveryKeyThatNoTestReads) {
  const struct {
    const char* expect;
    // In the order of json's items(), which sorts keys by name: actoins comes before arg.
    std::vector<std::string> problems;
  } cases[] = {
      {R"({"args": ["S"], "report": {"ok": true, "error": "", "message": "", "steps": [], "times": [],
           "dialog": []}, "actions": [], "maxReads": 9, "elapsed": 1.5})",
       {}},
      {R"({})", {}},
      {R"({"actoins": [], "arg": ["S"]})", {"expect.actoins: unknown key", "expect.arg: unknown key"}},
      {R"({"report": {"ok": true, "eror": "menu"}})", {"expect.report.eror: unknown key"}},
      {R"({"report": [true]})", {"expect.report: expected an object"}},
  };
  for (const auto& c : cases) EXPECT_EQ(test::unknownExpectKeys(json::parse(c.expect)), c.problems) << c.expect;
}

}  // namespace
