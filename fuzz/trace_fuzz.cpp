// libFuzzer: a whole clapper run recorded as CLAPPER_TRACE records it, on a
// fuzzed scenario with fuzzed arguments (an input as fuzzInput in
// fuzz/inprocess.h reads it), and the trace written. The trace must load,
// and where it says that it replays the run exactly (no "calls replayed
// approximately"), its replay must give the same report and action lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clapper/run.h"
#include "fuzz/inprocess.h"
#include "platform/scenario_bound.h"
#include "platform/sim/sim.h"
#include "trace/scenario.h"
#include "trace/trace.h"

namespace {

[[noreturn]] void fault(const std::string& what, const std::string& trace) {
  std::fprintf(stderr, "%s\nthe trace:\n%s\n", what.c_str(), trace.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [scenario, args] = clapper::testing::fuzzInput(std::string(reinterpret_cast<const char*>(data), size));
  platform::sim::setActionsFile("");
  try {
    platform::sim::load(scenario, "<input>");
  } catch (const platform::sim::LoadError&) {
    return -1;  // not a desktop: kept out of the corpus
  }
  trace::Session session;
  session.args = args;
  trace::begin(session);
  const std::string report = clapper::run(args);
  platform::record::listen(nullptr);
  const std::vector<std::string> actions = platform::sim::actions();
  const std::string about = trace::about(session.tape, session.start, false, 0);
  const std::string text = trace::scenarioText(session.tape, trace::Trace{args, report, false, about});
  if (text.size() > platform::maxScenarioBytes) return 0;
  const clapper::testing::InProcess replay = clapper::testing::runInProcess(text, args);
  if (!replay.loadError.empty()) fault("the trace does not load: " + replay.loadError, text);
  if (session.tape.inexact != 0) return 0;
  if (replay.report != report) fault("the replay reports\n" + replay.report + "\ninstead of\n" + report, text);
  if (replay.actions != actions) {
    std::string lines;
    for (const std::string& l : replay.actions) lines += "  " + l + "\n";
    lines += "instead of\n";
    for (const std::string& l : actions) lines += "  " + l + "\n";
    fault("the replay takes other actions:\n" + lines, text);
  }
  return 0;
}
