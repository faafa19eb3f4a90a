// Properties of every clapper run, over generated desktops (fuzz/desktops.h).
// A failing case prints its shrunk desktop as a scenario file.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/desktops.h"
#include "fuzz/inprocess.h"

namespace {

using clapper::testing::InProcess;
using clapper::testing::Kind;
using clapper::testing::models;
using clapper::testing::PremiereModel;
using clapper::testing::runInProcess;
using nlohmann::json;

InProcess run(const PremiereModel& d) {
  InProcess result = runInProcess(clapper::testing::scenario(d), d.args);
  RC_ASSERT(result.loadError == "");
  const std::string broken = clapper::testing::brokenPromise(result);
  if (!broken.empty()) RC_FAIL(broken + "; output: " + result.report);
  return result;
}

bool pressed(const InProcess& result, const std::string& name) {
  return std::any_of(result.actions.begin(), result.actions.end(), [&](const std::string& line) {
    return line == "press " + name || line == "press " + name + " failed";
  });
}

bool has(const std::vector<std::string>& args, const std::string& flag) {
  return std::find(args.begin(), args.end(), flag) != args.end();
}

RC_GTEST_PROP(Runs, GiveOneReport, ()) {
  const json report = json::parse(run(*models(*rc::gen::element(Kind::any, Kind::hostile))).report);
  // The spread of outcomes, printed with the result: every code should show.
  RC_TAG(report["error"].get<std::string>());
}

// Each desktop at its own latency and at two more: whether a check sees the
// alert depends on when its reads fall, so every latency is a new trial.
RC_GTEST_PROP(Runs, EndingInAnErrorAlertFailWithItsTextAtAnyLatency, ()) {
  PremiereModel d = *models(Kind::alert);
  std::vector<double> sweep = *rc::gen::container<std::vector<double>>(2, clapper::testing::latencies());
  sweep.insert(sweep.begin(), d.latency);
  for (const double latency : sweep) {
    d.latency = latency;
    const json report = json::parse(run(d).report);
    if (report["error"] != "failed" || report["message"] != clapper::testing::alertText(d)) {
      RC_FAIL("at latency " + std::to_string(latency) + ": " + report.dump() +
              "\nscenario: " + clapper::testing::scenario(d));
    }
  }
}

RC_GTEST_PROP(Runs, DeselectingOnlyNeverPressSynchronize, ()) {
  const PremiereModel d = *rc::gen::map(models(Kind::any), [](PremiereModel g) {
    if (!has(g.args, "--deselect-only")) g.args.push_back("--deselect-only");
    return g;
  });
  RC_ASSERT(!pressed(run(d), "sync"));
}

RC_GTEST_PROP(Runs, WithoutSelectAllNeverPressSelectAll, ()) {
  const PremiereModel d = *rc::gen::map(models(Kind::any), [](PremiereModel g) {
    g.args.erase(std::remove(g.args.begin(), g.args.end(), "--select-all"), g.args.end());
    return g;
  });
  RC_ASSERT(!pressed(run(d), "selectall"));
}

// Without rules that depend on time, only what clapper does changes the
// desktop, so a latency that keeps every wait inside its deadline changes
// nothing of the outcome.
RC_GTEST_PROP(Runs, WithoutTimedRulesEndAlikeAtZeroAndSmallLatency, ()) {
  const PremiereModel slow = *rc::gen::exec([] {
    PremiereModel g = *models(Kind::steady);
    g.latency = *rc::gen::element(0.000001, 0.00001, 0.0001);
    return g;
  });
  PremiereModel still = slow;
  still.latency = 0;
  const json a = json::parse(run(still).report), b = json::parse(run(slow).report);
  RC_TAG(a["error"].get<std::string>());
  RC_ASSERT(a["ok"] == b["ok"]);
  RC_ASSERT(a["error"] == b["error"]);
}

}  // namespace
