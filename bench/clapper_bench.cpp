// The program's own cost on the simulated desktop, where every Accessibility
// call is answered at once: what is left is clapper's work per read.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "ax/tree.h"
#include "clapper/menu.h"
#include "clapper/premiere.h"
#include "clapper/run.h"
#include "platform/sim/sim.h"
#include "testing/read_file.h"
#include "trace/trace.h"
#include "trace/scenario.h"

namespace {

using namespace clapper;

void peakResidentSize(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakKiB"] = static_cast<double>(usage.ru_maxrss);
}

// Whole runs, report included. Runs: the default run with --select-all, also
// with 1,000 more windows open; one that never settles (a progress window
// stays open for the whole settle wait, so every poll examines it); a
// Japanese Premiere.
void RunText(benchmark::State& bench, const std::string& scenario, const char* path, std::vector<std::string> args,
             bool succeeds) {
  std::string report;
  std::int64_t reads = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    platform::sim::load(scenario, path);
    bench.ResumeTiming();
    report = run(args);
    reads = platform::sim::counts().reads;
  }
  if (nlohmann::json::parse(report)["ok"] != succeeds) bench.SkipWithError("the run ended otherwise than it should");
  bench.counters["reads"] = static_cast<double>(reads);
  bench.counters["perRead"] = benchmark::Counter(static_cast<double>(reads) * static_cast<double>(bench.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  peakResidentSize(bench);
}

void Run(benchmark::State& bench, const char* path, std::vector<std::string> args, bool succeeds) {
  RunText(bench, test::readFile(path).value(), path, std::move(args), succeeds);
}

// The default run with n more windows of Premiere open from the start: every
// poll of the dialog and of the settle check goes through all of them.
void RunWithWindows(benchmark::State& bench, int n) {
  nlohmann::json scenario = nlohmann::json::parse(test::readFile(DEFAULT_SCENARIO).value());
  for (nlohmann::json& app : scenario["apps"]) {
    const nlohmann::json& bundle = app["bundle"];
    if (!bundle.is_string() || !bundle.get<std::string>().starts_with(premierePrefix)) continue;
    for (int i = 0; i < n; ++i)
      app["ui"]["AXWindows"].push_back(
          {{"AXRole", "AXWindow"}, {"AXSubrole", "AXStandardWindow"}, {"AXTitle", "Panel " + std::to_string(i)}});
  }
  RunText(bench, scenario.dump(), "many-windows", {"Sequence 01", "--select-all"}, true);
}
BENCHMARK_CAPTURE(RunWithWindows, Windows1000, 1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, Default, DEFAULT_SCENARIO, std::vector<std::string>{"Sequence 01", "--select-all"}, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Run, NeverSettling, SCENARIO_DIR "/fail-timeout-long-run.json",
                  std::vector<std::string>{"Seq", "--select-all"}, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, Japanese, SCENARIO_DIR "/lang-japanese.json",
                  std::vector<std::string>{"シーケンス 01", "--select-all"}, true)
    ->Unit(benchmark::kMicrosecond);

// Whole runs recorded as CLAPPER_TRACE records them, and the trace written:
// against Run above, what the recording and the file cost.
void RecordAndWrite(benchmark::State& bench, const char* path, std::vector<std::string> args) {
  const std::string scenario = test::readFile(path).value();
  std::size_t bytes = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    platform::sim::load(scenario, path);
    bench.ResumeTiming();
    trace::Session session;
    session.args = args;
    trace::begin(session);
    const std::string report = run(args);
    platform::record::listen(nullptr);
    bytes = trace::scenarioText(session.tape, trace::Trace{args, report, false, "benchmark"}).size();
  }
  bench.counters["bytes"] = static_cast<double>(bytes);
  peakResidentSize(bench);
}
BENCHMARK_CAPTURE(RecordAndWrite, Default, DEFAULT_SCENARIO, std::vector<std::string>{"Sequence 01", "--select-all"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RecordAndWrite, NeverSettling, SCENARIO_DIR "/fail-timeout-long-run.json",
                  std::vector<std::string>{"Seq", "--select-all"})
    ->Unit(benchmark::kMillisecond);

// Whole runs as a panel that leaves the trace on has them: recorded, and
// the trace written into a folder, as a new file that is synced and renamed
// into place, the folder's oldest traces beyond 20 removed.
void AlwaysOn(benchmark::State& bench, const char* path, std::vector<std::string> args) {
  const std::string scenario = test::readFile(path).value();
  std::string folder = (std::filesystem::temp_directory_path() / "clapper-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) bench.SkipWithError("no folder for the traces");
  for (auto _ : bench) {
    bench.PauseTiming();
    platform::sim::load(scenario, path);
    // One trace a process and second: the folder starts empty each time.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    bench.ResumeTiming();
    trace::Session session;
    session.path = folder;
    session.args = args;
    trace::begin(session);
    const std::string report = run(args);
    trace::end(session, report);
  }
  std::filesystem::remove_all(folder);
  peakResidentSize(bench);
}
BENCHMARK_CAPTURE(AlwaysOn, Default, DEFAULT_SCENARIO, std::vector<std::string>{"Sequence 01", "--select-all"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AlwaysOn, NeverSettling, SCENARIO_DIR "/fail-timeout-long-run.json",
                  std::vector<std::string>{"Seq", "--select-all"})
    ->Unit(benchmark::kMillisecond);

// The file alone, of a run recorded once, plain or redacted: the time per
// byte of it is the writer's.
void WriteTraceText(benchmark::State& bench, const std::string& scenario, const char* path,
                    std::vector<std::string> args, bool redact) {
  platform::sim::load(scenario, path);
  trace::Session session;
  trace::begin(session);
  const std::string report = run(args);
  platform::record::listen(nullptr);
  std::size_t bytes = 0;
  for (auto _ : bench) {
    const std::string text = trace::scenarioText(session.tape, trace::Trace{args, report, redact, "benchmark"});
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  bench.counters["bytes"] = static_cast<double>(bytes);
  bench.SetBytesProcessed(static_cast<std::int64_t>(bytes) * bench.iterations());
  peakResidentSize(bench);
}

void WriteTrace(benchmark::State& bench, const char* path, std::vector<std::string> args, bool redact) {
  WriteTraceText(bench, test::readFile(path).value(), path, std::move(args), redact);
}
BENCHMARK_CAPTURE(WriteTrace, Default, DEFAULT_SCENARIO, std::vector<std::string>{"Sequence 01", "--select-all"}, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WriteTrace, DefaultRedacted, DEFAULT_SCENARIO,
                  std::vector<std::string>{"Sequence 01", "--select-all"}, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WriteTrace, NeverSettling, SCENARIO_DIR "/fail-timeout-long-run.json",
                  std::vector<std::string>{"Seq", "--select-all"}, false)
    ->Unit(benchmark::kMicrosecond);

// The default desktop with a menu of n recent projects, which every lookup
// of the Synchronize item reads: a file of n nodes in one tree.
void WriteTraceOfALargeMenu(benchmark::State& bench, int n) {
  nlohmann::json scenario = nlohmann::json::parse(test::readFile(DEFAULT_SCENARIO).value());
  for (nlohmann::json& app : scenario["apps"]) {
    const nlohmann::json& bundle = app["bundle"];
    if (!bundle.is_string() || !bundle.get<std::string>().starts_with(premierePrefix)) continue;
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
      nlohmann::json item = nlohmann::json::object();
      item["AXRole"] = "AXMenuItem";
      item["AXTitle"] = "/Users/editor/Projects/Project " + std::to_string(i) + ".prproj";
      item["AXEnabled"] = true;
      items.push_back(std::move(item));
    }
    nlohmann::json list = nlohmann::json::object();
    list["AXRole"] = "AXMenu";
    list["AXChildren"] = std::move(items);
    nlohmann::json menu = nlohmann::json::object();
    menu["AXRole"] = "AXMenuBarItem";
    menu["AXTitle"] = "Recent";
    menu["AXChildren"] = nlohmann::json::array({std::move(list)});
    auto& menus = app["ui"]["AXMenuBar"]["AXChildren"];
    menus.insert(menus.begin(), std::move(menu));
  }
  WriteTraceText(bench, scenario.dump(), "large-menu", {"Sequence 01", "--select-all"}, false);
}
BENCHMARK_CAPTURE(WriteTraceOfALargeMenu, Items20000, 20000)->Unit(benchmark::kMillisecond);

// n JSON texts made by item(0) ... item(n - 1), joined by commas.
template <class Item>
std::string joined(int n, Item item) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    out += item(i);
  }
  return out;
}

std::string children(const std::string& items) { return R"("AXChildren": [)" + items + "]"; }

// A menu bar of 12 menus, each of 25 items, every fifth with a submenu of 20.
std::string bigMenuBar() {
  std::string menus = joined(12, [](int m) {
    std::string items = joined(25, [](int i) {
      std::string item = std::string(R"({"AXRole": "AXMenuItem", "AXTitle": "Item )") + std::to_string(i) +
                         R"(", "AXEnabled": true)";
      if (i % 5 == 0) {
        std::string sub = joined(
            20, [](int s) { return std::string(R"({"AXRole": "AXMenuItem", "AXTitle": "Sub )") + std::to_string(s) + R"("})"; });
        item += R"(, "AXChildren": [{"AXRole": "AXMenu", )" + children(sub) + "}]";
      }
      return item + "}";
    });
    if (m == 3) items += R"(, {"AXRole": "AXMenuItem", "AXTitle": "Synchronize...", "AXEnabled": true})";
    return R"({"AXRole": "AXMenuBarItem", "AXTitle": ")" + std::string(m == 3 ? "Clip" : "Menu") +
           R"(", "AXChildren": [{"AXRole": "AXMenu", )" + children(items) + "}]}";
  });
  return R"({"apps": [{"bundle": "com.adobe.PremierePro.25", "pid": 1, "ui": {"AXRole": "AXApplication",
      "AXMenuBar": {"AXRole": "AXMenuBar", )" +
         children(menus) + "}}}]}";
}

void MenuItemsAndFindSync(benchmark::State& bench) {
  platform::sim::load(bigMenuBar(), "big-menu");
  start();
  state.app = platform::createApplication(1);
  state.syncTitle = compile(syncPattern);
  size_t entries = menuItems().size();
  std::int64_t before = platform::sim::counts().reads;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(menuItems());
    benchmark::DoNotOptimize(findSync());
  }
  bench.counters["entries"] = static_cast<double>(entries);
  bench.counters["readsPerIteration"] =
      static_cast<double>(platform::sim::counts().reads - before) / static_cast<double>(bench.iterations());
  peakResidentSize(bench);
}
BENCHMARK(MenuItemsAndFindSync)->Unit(benchmark::kMicrosecond);

// A dialog of 200 controls in 20 groups.
void DescribeDialog(benchmark::State& bench) {
  std::string groups = joined(20, [](int) {
    return std::string(R"({"AXRole": "AXGroup", )") +
           children(joined(9,
                           [](int c) {
                             return std::string(R"({"AXRole": "AXCheckBox", "AXTitle": "Option )") +
                                    std::to_string(c) + R"(", "AXValue": 0})";
                           })) +
           "}";
  });
  platform::sim::load(R"({"apps": [{"pid": 1, "ui": {"AXRole": "AXApplication", "AXChildren": [
      {"AXRole": "AXWindow", "AXSubrole": "AXDialog", "AXTitle": "Synchronize", "AXChildren": [)" +
                          groups + "]}]}}]}",
                      "big-dialog");
  Element dialog = ax::kids(platform::createApplication(1)).at(0);
  std::int64_t before = platform::sim::counts().reads;
  for (auto _ : bench) {
    std::vector<std::string> dump;
    ax::describe(dialog, dump);
    benchmark::DoNotOptimize(dump);
    benchmark::DoNotOptimize(ax::all(dialog));
  }
  bench.counters["readsPerIteration"] =
      static_cast<double>(platform::sim::counts().reads - before) / static_cast<double>(bench.iterations());
  peakResidentSize(bench);
}
BENCHMARK(DescribeDialog)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
