// The capture's own cost on the simulated desktop, where every call is
// answered at once: reading, identity over every element met, and writing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <sstream>

#include "platform/sim/sim.h"
#include "snapshot/program.h"

namespace {

// windows x rows x cells, each cell referring to its window, so that every
// element is also met again through another attribute.
std::string desktop(int windows, int rows, int cells) {
  std::string ws;
  for (int w = 0; w < windows; ++w) {
    std::string rs;
    for (int r = 0; r < rows; ++r) {
      std::string cs;
      for (int c = 0; c < cells; ++c) {
        cs += std::string(c ? "," : "") + R"({"AXRole": "AXCell", "AXValue": )" + std::to_string(c) +
              R"(, "AXTopLevelUIElement": {"ref": "w)" + std::to_string(w) + R"("}})";
      }
      rs += std::string(r ? "," : "") + R"({"AXRole": "AXRow", "AXTitle": "row", "AXChildren": [)" + cs + "]}";
    }
    ws += std::string(w ? "," : "") + R"({"id": "w)" + std::to_string(w) +
          R"(", "AXRole": "AXWindow", "AXTitle": "window", "AXChildren": [)" + rs + "]}";
  }
  return R"({"apps": [{"bundle": "com.adobe.PremierePro.25", "pid": 7, "ui": {"AXRole": "AXApplication",
      "AXWindows": [)" +
         ws + "]}}]}";
}

void Capture(benchmark::State& state) {
  const int windows = static_cast<int>(state.range(0));
  const std::string scenario = desktop(windows, 10, 19);  // 200 elements a window
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::sim::load(scenario);
    std::ostringstream out, err;
    state.ResumeTiming();
    if (snapshot::run({"--elements", "100000"}, out, err) != 0) state.SkipWithError(err.str().c_str());
    bytes = out.str().size();
  }
  const double elements = 1.0 + windows * 200.0;
  state.counters["elements"] = elements;
  state.counters["perElement"] = benchmark::Counter(elements * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fileKiB"] = static_cast<double>(bytes) / 1024;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakKiB"] = static_cast<double>(usage.ru_maxrss);
}
BENCHMARK(Capture)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
