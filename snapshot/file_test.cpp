// The file's text: every string as the JSON library writes it, bad bytes
// replaced, whichever way the writer takes to it.
#include "snapshot/file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "snapshot/test_capture.h"

namespace {

using json = nlohmann::json;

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
    const std::size_t bytes = snapshot::write(out, g, r, false, indented ? platform::sim::maxScenarioBytes : 10);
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

}  // namespace
