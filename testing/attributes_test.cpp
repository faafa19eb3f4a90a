#include "testing/attributes.h"

#include <gtest/gtest.h>

#include <set>

#include "clapper/reads.h"

namespace {

using nlohmann::json;

// In the order of the keys as the JSON library keeps them (sorted).
TEST(Attributes, NamesEveryMisspeltAttributeWithItsPlace) {
  const struct {
    const char* scenario;
    std::vector<std::string> problems;
  } cases[] = {
      {R"({"apps": [{"pid": 1, "ui": {"AXRole": "AXApplication", "AXWindows": [{"AXTitle": "w",
           "AXValue": [{"AXRole": "AXButton"}]}], "AXFocusedWindow": {"ref": "w"}}}],
          "rules": [{"on": {"at": 1}, "if": [{"id": "a", "attr": "AXEnabled", "is": true}],
           "do": [{"set": "a", "attr": "AXValue", "value": 1}, {"fail": "a", "attr": "AXTitle", "code": -25204, "for": 1}]}],
          "expect": {"report": {"dialog": ["AXRol"]}, "AXRol": 1}})",
       {}},
      {R"({"apps": [{"pid": 1, "ui": {"AXRol": "AXApplication", "AXChildren": [{"AXTitel": "x",
           "AXValue": [{"AXRole": "AXButton", "AXEnabeld": true}]}]}}]})",
       {"apps[0].ui.AXChildren[0].AXTitel: no Mac has this attribute",
        "apps[0].ui.AXChildren[0].AXValue[0].AXEnabeld: no Mac has this attribute",
        "apps[0].ui.AXRol: no Mac has this attribute"}},
      {R"({"rules": [{"on": {"press": "a"}, "if": [{"id": "a", "attr": "AXVaule", "is": 1}],
           "do": [{"open": {"AXRole": "AXWindow", "AXSubRole": "AXDialog"}}, {"set": "a", "attr": "AXEnabld", "value": 1}]}]})",
       {"rules[0].do[0].open.AXSubRole: no Mac has this attribute",
        "rules[0].do[1].attr: no Mac has the attribute AXEnabld",
        "rules[0].if[0].attr: no Mac has the attribute AXVaule"}},
  };
  for (const auto& c : cases) EXPECT_EQ(test::unknownAttributes(json::parse(c.scenario)), c.problems) << c.scenario;
}

// Every attribute that a run reads is among them, each name once.
TEST(Attributes, HoldWhatClapperReadsAndNoNameTwice) {
  for (const std::string_view name : clapper::readAttributes) EXPECT_TRUE(test::macAttribute(name)) << name;
  const std::set<std::string_view> names(std::begin(test::macAttributes), std::end(test::macAttributes));
  EXPECT_EQ(names.size(), std::size(test::macAttributes));
}

}  // namespace
