// Every scenario of scenarios/, its rules dropped, captured and loaded
// again: the same tree, and clapper runs the same on both.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <tuple>

#include "clapper/premiere.h"
#include "clapper/run.h"
#include "clapper/testing.h"
#include "platform/platform.h"
#include "platform/sim/log.h"
#include "snapshot/test_capture.h"
#include "testing/read_file.h"
#include "testing/scenario_files.h"

namespace {

using json = nlohmann::ordered_json;
namespace sim = platform::sim;

// The process id keeps apart two build trees tested at once.
std::string tempFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "roundtrip-" + std::to_string(getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Walks both trees from their application nodes in step: the same
// attributes in the same order, the same values, errors and actions, and
// refs that pair the nodes one to one. Each value is expected as the
// original desktop, still loaded, answers its read: an error where it fails.
struct Comparison {
  const sim::Scenario& original;
  const sim::Scenario& captured;
  std::map<int, int> toCaptured, toOriginal;
  std::vector<std::tuple<int, int, platform::Element>> todo;
  std::string problem;

  bool pair(int o, int c, const platform::Element& live) {
    const auto a = toCaptured.find(o);
    const auto b = toOriginal.find(c);
    if (a != toCaptured.end() || b != toOriginal.end()) {
      return a != toCaptured.end() && b != toOriginal.end() && a->second == c && b->second == o;
    }
    toCaptured[o] = c;
    toOriginal[c] = o;
    todo.emplace_back(o, c, live);
    return true;
  }

  // live: the original's value as read, whose elements stand for its refs.
  bool same(const sim::StoredValue& o, const sim::StoredValue& c, const platform::Value& live) {
    if (const auto* ro = std::get_if<sim::Ref>(&o.data)) {
      const auto* rc = std::get_if<sim::Ref>(&c.data);
      const auto* element = std::get_if<platform::Element>(&live.data);
      return rc != nullptr && element != nullptr && pair(ro->node, rc->node, *element);
    }
    if (const auto* io = std::get_if<sim::StoredValues>(&o.data)) {
      const auto* ic = std::get_if<sim::StoredValues>(&c.data);
      const auto* items = std::get_if<platform::Values>(&live.data);
      if (ic == nullptr || items == nullptr || ic->size() != io->size() || items->size() != io->size()) return false;
      for (size_t i = 0; i < io->size(); ++i) {
        if (!same((*io)[i], (*ic)[i], (*items)[i])) return false;
      }
      return true;
    }
    return o == c;
  }

  std::string nameOf(const sim::Scenario& s, int attribute) { return s.attributeNames[static_cast<size_t>(attribute)]; }

  void run(int originalRoot, int capturedRoot, const platform::Element& app) {
    pair(originalRoot, capturedRoot, app);
    while (problem.empty() && !todo.empty()) {
      const auto [o, c, live] = todo.back();
      todo.pop_back();
      const sim::Node& no = original.nodes[static_cast<size_t>(o)];
      const sim::Node& nc = captured.nodes[static_cast<size_t>(c)];
      const std::string where = "node " + sim::elementName(original, o) + " (" + nc.id + ")";
      if (no.actions != nc.actions) problem = where + ": actions differ";
      if (no.attributes.size() != nc.attributes.size()) problem = where + ": the attributes differ";
      for (size_t i = 0; problem.empty() && i < no.attributes.size(); ++i) {
        const std::string name = nameOf(original, no.attributes[i].first);
        if (name != nameOf(captured, nc.attributes[i].first)) problem = where + ": attribute " + name + " out of place";
        const platform::Read read = platform::copyAttribute(live, name);
        const sim::StoredValue& copy = nc.attributes[i].second;
        const bool ok = read.error != platform::error::success ? copy == sim::StoredValue{sim::Failure{read.error}}
                                                               : same(no.attributes[i].second, copy, read.value);
        if (problem.empty() && !ok) problem = where + ": " + name + " differs";
      }
    }
  }
};

int appNode(const sim::Scenario& s, std::int32_t pid) {
  for (const sim::App& app : s.apps) {
    if (app.pid == pid) return app.node;
  }
  return -1;
}

// Action lines of the capture name elements by its own ids; in the
// original's terms they name the paired node.
std::vector<std::string> inOriginalTerms(const std::vector<std::string>& lines, const Comparison& cmp) {
  std::map<std::string, int> byId;
  for (size_t n = 0; n < cmp.captured.nodes.size(); ++n) byId[cmp.captured.nodes[n].id] = static_cast<int>(n);
  const std::regex press("^press (e[0-9]+)( failed)?$");
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::smatch m;
    const auto id = std::regex_match(line, m, press) ? byId.find(m[1]) : byId.end();
    const auto paired = id == byId.end() ? cmp.toOriginal.end() : cmp.toOriginal.find(id->second);
    out.push_back(
        paired == cmp.toOriginal.end() ? line : "press " + sim::elementName(cmp.original, paired->second) + m[2].str());
  }
  return out;
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, GivesTheSameTreeAndTheSameRun) {
  const auto text = test::readFile(GetParam());
  ASSERT_TRUE(text) << GetParam();
  json scenario = json::parse(*text);
  const std::vector<std::string> args = scenario.contains("expect")
                                            ? scenario["expect"].value("args", std::vector<std::string>{})
                                            : std::vector<std::string>{};
  scenario.erase("rules");
  scenario.erase("expect");
  const std::string stem = std::filesystem::path(GetParam()).stem().string();
  const std::string originalText = scenario.dump(1);
  const std::string originalPath = tempFile(stem + ".original.json", originalText);

  // Captured without the latency, which would take a huge one past the
  // capture's time bound; the copy is given it back below.
  json unhurried = scenario;
  unhurried.erase("latency");
  const auto captured = snapshot::testing::capture(unhurried.dump());
  const sim::Scenario original = sim::parseScenario(originalText, originalPath);
  sim::Scenario copy;
  ASSERT_NO_THROW(copy = snapshot::testing::loaded(captured)) << captured.out;

  // Capturing needs trust and a Premiere; without them, only the listing.
  const auto premiere = std::find_if(original.apps.begin(), original.apps.end(), [](const sim::App& a) {
    return a.bundle.value_or("").starts_with(clapper::premierePrefix);
  });
  const bool captures = original.trusted && premiere != original.apps.end();
  EXPECT_EQ(captured.status, captures ? 0 : 1) << captured.err;
  EXPECT_EQ(copy.trusted, original.trusted);
  ASSERT_EQ(copy.apps.size(), original.apps.size());
  for (size_t i = 0; i < copy.apps.size(); ++i) {
    EXPECT_EQ(copy.apps[i].bundle, original.apps[i].bundle);
    EXPECT_EQ(copy.apps[i].pid, original.apps[i].pid);
  }

  Comparison cmp{original, copy, {}, {}, {}, {}};
  if (captures) {
    cmp.run(premiere->node, appNode(copy, premiere->pid), platform::createApplication(premiere->pid));
    EXPECT_EQ(cmp.problem, "");
  }

  // A real Mac has no latency to record; the copy is given the original's,
  // so that the times of both runs can be compared too.
  json copyJson = json::parse(captured.out);
  if (scenario.contains("latency")) copyJson["latency"] = scenario["latency"];
  const std::string copyPath = tempFile(stem + ".capture.json", copyJson.dump(1));

  const auto first = clapper::testing::runClapper({args, {{"CLAPPER_SCENARIO", originalPath}}});
  const auto second = clapper::testing::runClapper({args, {{"CLAPPER_SCENARIO", copyPath}}});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
  ASSERT_FALSE(first.actions.empty());
  ASSERT_FALSE(second.actions.empty());
  EXPECT_EQ(second.actions.back(), first.actions.back()) << "the stats line";
  EXPECT_EQ(inOriginalTerms(second.actions, cmp), first.actions);
}

// What a capture writes failing where the Mac could not list an element's
// attributes are the attributes that clapper reads: all that the runs of
// every scenario read, and none that no run reads.
TEST(ReadAttributes, AreThoseTheScenarioRunsRead) {
  std::set<std::string> read;
  for (const std::string& path : test::scenarioFiles(SCENARIO_DIR)) {
    const json scenario = json::parse(test::readFile(path).value_or("{}"));
    const auto args = scenario.contains("expect") ? scenario["expect"].value("args", std::vector<std::string>{})
                                                  : std::vector<std::string>{};
    sim::load(scenario.dump(), path);
    sim::keepReads(true);
    clapper::run(args);
    read.insert(sim::reads().begin(), sim::reads().end());
    sim::keepReads(false);
  }
  std::set<std::string> listed;
  for (const std::string_view name : clapper::readAttributes) listed.emplace(name);
  EXPECT_EQ(read, listed);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RoundTrip, ::testing::ValuesIn(test::scenarioFiles(SCENARIO_DIR)),
                         test::scenarioName);

}  // namespace
