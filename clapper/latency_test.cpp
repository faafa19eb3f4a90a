// A run's outcome must not depend on how long each Accessibility call takes:
// every scenario that ends in Premiere's error alert, and a few successful
// ones, run at every call latency from 0.1 ms to 10 ms in 0.1 ms steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "clapper/testing.h"
#include "testing/read_file.h"
#include "testing/scenario_files.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Successful runs through the settle loop: windows that stay, go, or cannot be
// listed, or come and go while a press is answered late.
const char* const successes[] = {"default",
                                 "ok-english-select-all",
                                 "ok-without-select-all",
                                 "ok-window-list-unreadable",
                                 "hostile-busy-windows",
                                 "edge-preexisting-sync-window",
                                 "ok-stall-select-all",
                                 "ok-stall-without-select-all"};

json parsed(const std::string& path) { return json::parse(test::readFile(path).value()); }

std::vector<std::string> sweptFiles() {
  std::vector<std::string> files;
  for (const std::string& file : test::scenarioFiles(SCENARIO_DIR)) {
    const json scenario = parsed(file);
    const json report = scenario.value("expect", json::object()).value("report", json::object());
    if (report.value("error", "") == "failed") files.push_back(file);
  }
  for (const char* name : successes) files.push_back((fs::path(SCENARIO_DIR) / name).string() + ".json");
  std::sort(files.begin(), files.end());
  return files;
}

// Runs the scenario at every latency step; what `check` finds wrong with a
// run, when anything, is listed with the step.
std::vector<std::string> sweep(const std::string& path,
                               const std::function<std::string(const clapper::testing::Child&)>& check) {
  json scenario = parsed(path);
  const std::vector<std::string> args = scenario["expect"].value("args", std::vector<std::string>{});
  const fs::path file =
      fs::path(::testing::TempDir()) / ("latency-" + std::to_string(getpid()) + "-" + fs::path(path).filename().string());
  std::vector<std::string> wrong;
  for (int step = 1; step <= 100; ++step) {
    scenario["latency"] = step / 10000.0;
    std::ofstream(file) << scenario.dump();
    const std::string problem = check({args, {{"CLAPPER_SCENARIO", file.string()}}});
    if (!problem.empty()) wrong.push_back(std::to_string(step / 10) + "." + std::to_string(step % 10) + " ms: " + problem);
  }
  fs::remove(file);
  return wrong;
}

class Latency : public ::testing::TestWithParam<std::string> {};

TEST_P(Latency, DoesNotChangeTheOutcome) {
  const json want = parsed(GetParam())["expect"]["report"];
  ASSERT_TRUE(want.contains("ok") && want.contains("error")) << GetParam();
  // The alert's text is part of a failed outcome: the expected one, or when
  // the file leaves it out, the one of the first step.
  json message = want.value("message", json());
  const auto wrong = sweep(GetParam(), [&](const clapper::testing::Child& child) {
    const auto outcome = clapper::testing::runClapper(child);
    json report = json::parse(outcome.out, nullptr, false);
    if (report.is_discarded() || !report.is_object()) return outcome.out + outcome.err;
    if (want["error"] == "failed" && message.is_null()) message = report["message"];
    const bool same = outcome.status == 0 && report["ok"] == want["ok"] && report["error"] == want["error"] &&
                      (want["error"] != "failed" || report["message"] == message);
    return same ? std::string() : outcome.out + outcome.err;
  });
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " latencies give another outcome, the first:\n" << wrong.front();
}

#ifdef CLAPPER_MAC_ON_SIM_BINARY
// At every latency, platform/mac on the simulated desktop gives the
// simulated build's run byte for byte.
TEST_P(Latency, RunsTheSameOnMacCode) {
  const auto wrong = sweep(GetParam(), [](clapper::testing::Child child) {
    const clapper::testing::ChildResult sim = clapper::testing::runClapper(child);
    child.program = CLAPPER_MAC_ON_SIM_BINARY;
    return clapper::testing::macDifference(clapper::testing::runClapper(child), sim);
  });
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " latencies differ on the Mac code, the first:\n" << wrong.front();
}
#endif

INSTANTIATE_TEST_SUITE_P(Files, Latency, ::testing::ValuesIn(sweptFiles()), test::scenarioName);

}  // namespace
