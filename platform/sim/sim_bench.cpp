// The simulator's own cost per call, which every benchmark of the programs
// above it includes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

platform::Element desktop() {
  platform::sim::load(R"({"apps": [{"pid": 7, "ui": {"AXRole": "AXApplication", "AXTitle": "Premiere",
      "AXChildren": [{"AXRole": "AXGroup"}, {"AXRole": "AXButton"}, {"AXRole": "AXMenuBar"}]}}],
    "rules": [{"on": {"at": 1000}, "do": [{"fail": "x", "attr": "AXTitle", "code": -25204, "for": 1}]},
              {"on": {"at": 2000}, "do": [{"open": {"id": "x", "AXRole": "AXWindow"}}]}]})");
  return platform::createApplication(7);
}

void ReadString(benchmark::State& state) {
  const platform::Element app = desktop();
  const std::string name = "AXTitle";
  for (auto _ : state) benchmark::DoNotOptimize(platform::copyAttribute(app, name));
}
BENCHMARK(ReadString);

void ReadMissing(benchmark::State& state) {
  const platform::Element app = desktop();
  const std::string name = "AXSubrole";
  for (auto _ : state) benchmark::DoNotOptimize(platform::copyAttribute(app, name));
}
BENCHMARK(ReadMissing);

// Three new handles per read.
void ReadChildren(benchmark::State& state) {
  const platform::Element app = desktop();
  const std::string name = "AXChildren";
  for (auto _ : state) benchmark::DoNotOptimize(platform::copyAttribute(app, name));
}
BENCHMARK(ReadChildren);

// A node of N attributes: the rate should stay about flat as N grows.
void LoadWideNode(benchmark::State& state) {
  std::string text = R"({"apps": [{"pid": 7, "ui": {"AXRole": "AXApplication")";
  for (int64_t i = 0; i < state.range(0); ++i) text += ", \"AX" + std::to_string(i) + "\": 1";
  text += "}}]}";
  for (auto _ : state) platform::sim::load(text);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadWideNode)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMillisecond);

// N references, 990 levels down: the rate should stay about flat as N grows,
// and not depend on how deep they sit.
void LoadRefsDeepDown(benchmark::State& state) {
  std::string text = R"({"apps": [{"pid": 7, "ui": {"id": "top", "AXValue": )" + std::string(990, '[');
  for (int64_t i = 0; i < state.range(0); ++i) text += R"({"ref": "top"},)";
  text.back() = ']';
  text += std::string(989, ']') + "}}]}";
  for (auto _ : state) platform::sim::load(text);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadRefsDeepDown)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);

// Arrays nested N deep: refused at the bound, so the time should not grow with N.
void RefuseDeepNesting(benchmark::State& state) {
  std::string text = R"({"apps": [{"pid": 7, "ui": {"AXValue": )";
  text += std::string(static_cast<size_t>(state.range(0)), '[');
  for (auto _ : state) {
    try {
      platform::sim::load(text);
      state.SkipWithError("loaded");
    } catch (const platform::sim::LoadError&) {
    }
  }
}
BENCHMARK(RefuseDeepNesting)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
