// What snapshot writes stays loadable: desktops that once gave files past
// the loader's bound, at the default bounds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/scenario_bound.h"
#include "snapshot/test_capture.h"

namespace {

using json = nlohmann::ordered_json;
using snapshot::testing::capture;
using snapshot::testing::loaded;
using snapshot::testing::premiere;

// One window holding these children; with hung, the application hangs
// once the window's children are found.
std::string window(const std::string& children, bool hung = false) {
  return premiere(R"({"AXRole": "AXApplication", "AXWindows": [{"AXRole": "AXWindow", "AXChildren": [)" + children +
                      "]}]}",
                  hung ? R"([{"on": {"at": 0.85}, "do": [{"hang": 1000000}]}])" : "[]",
                  hung ? R"("latency": 0.1,)" : "");
}

std::string repeated(int n, const std::string& item) {
  std::string items;
  items.reserve(static_cast<size_t>(n) * (item.size() + 1));
  for (int i = 0; i < n; ++i) (items += i ? "," : "") += item;
  return items;
}

struct Shape {
  const char* name;
  std::string desktop;
  std::vector<std::string> args;
  std::size_t nodes;  // in the file that loads
  const char* about;  // what the file says of what it left out, or of what it holds
};

std::vector<Shape> shapes() {
  std::string attributes = R"("AXRole": "AXCell")";
  for (int a = 1; a < 30; ++a) attributes += ", \"AXAttribute" + std::to_string(a) + "\": \"short\"";
  const std::string button = R"({"AXRole": "AXButton"})";
  return {
      {"20,000 elements with 30 short attributes each",
       window(repeated(20'000, "{" + attributes + "}")),
       {},
       20'000,
       "cut: 2 elements past the bound of 20000 left out"},
      // Every read not made is written failing, about 450 bytes an element.
      {"a hung application with --elements 50000",
       window(repeated(49'998, button), true),
       {"--elements", "50000"},
       50'000,
       "so 49996 elements found after that were not asked"},
      {"one element met a million times through refs",
       window(R"({"id": "b", "AXRole": "AXButton"},)" + repeated(999'999, R"({"ref": "b"})")),
       {},
       3,
       ": 3 elements of"},
      // Twice as many cannot fit, and the file says so.
      {"a hung application with --elements 100000",
       window(repeated(99'998, button), true),
       {"--elements", "100000"},
       0,
       " bytes, the most that clapper loads, "},
  };
}

// Each shape a test of its own, so that they run side by side.
class FileBound : public ::testing::TestWithParam<size_t> {};

TEST_P(FileBound, TheFileLoadsOrTheBoundSaysWhatWasLeftOut) {
  const Shape shape = shapes()[GetParam()];
  SCOPED_TRACE(shape.name);
  const auto c = capture(shape.desktop, shape.args);
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_LE(c.out.size(), platform::maxScenarioBytes);
  platform::sim::Scenario copy;
  ASSERT_NO_THROW(copy = loaded(c));
  if (shape.nodes > 0) {
    EXPECT_EQ(copy.nodes.size(), shape.nodes);
  }
  const std::string about = json::parse(c.out)["about"];
  EXPECT_NE(about.find(shape.about), std::string::npos) << about;
  EXPECT_NE(c.err.find(shape.about), std::string::npos) << c.err;
  EXPECT_EQ(about.find("file reached") == std::string::npos, shape.nodes > 0) << about;
}

INSTANTIATE_TEST_SUITE_P(Shapes, FileBound, ::testing::Range<size_t>(0, 4));

}  // namespace
