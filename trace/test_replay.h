// Test equipment: a run of clapper with CLAPPER_TRACE, on both builds, and
// the replay of its trace, held to the run without the trace.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "clapper/testing.h"
#include "testing/read_file.h"

namespace trace::testing {

using clapper::testing::Child;
using clapper::testing::ChildResult;

// A folder of the test's own, removed with it.
struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string name = (std::filesystem::temp_directory_path() / "trace-XXXXXX").string();
    path = mkdtemp(name.data()) != nullptr ? name : "";
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

inline ChildResult run(const char* program, const std::vector<std::string>& args,
                       std::vector<std::pair<std::string, std::string>> env) {
  Child child;
  child.args = args;
  env.emplace_back("SOURCE_DATE_EPOCH", "0");
  child.env = std::move(env);
  child.program = program;
  return clapper::testing::runClapper(child);
}

// What differs between two runs of the simulated build; "" for nothing.
inline std::string difference(const std::string& what, const ChildResult& got, const ChildResult& want) {
  std::ostringstream d;
  if (got.status != want.status) d << what << ": status " << got.status << " instead of " << want.status << "\n";
  if (got.out != want.out) d << what << ": report\n  " << got.out << "instead of\n  " << want.out;
  if (got.err != want.err) d << what << ": standard error\n  " << got.err << "instead of\n  " << want.err;
  if (got.actions != want.actions) {
    d << what << ": actions";
    for (const std::string& line : got.actions) d << "\n  " << line;
    d << "\ninstead of";
    for (const std::string& line : want.actions) d << "\n  " << line;
    d << "\n";
  }
  return d.str();
}

// Runs the scenario with args without and with the trace, replays the
// trace, and on platform/mac's build does both again: every run must give
// the same report, status, standard error, action and stats lines, both
// builds the same trace, and the trace's expect what the run gave. What
// differs; "" for nothing.
inline std::string replayDifference(const std::string& scenario, const std::vector<std::string>& args) {
  Folder folder;
  const std::string trace = (folder.path / "trace.json").string();
  const ChildResult plain = run(CLAPPER_BINARY, args, {{"CLAPPER_SCENARIO", scenario}});
  std::string d;
  d += difference("with the trace",
                  run(CLAPPER_BINARY, args, {{"CLAPPER_SCENARIO", scenario}, {"CLAPPER_TRACE", trace}}), plain);
  const std::optional<std::string> written = test::readFile(trace);
  if (!written) return d + "no trace written\n";
  d += difference("replayed", run(CLAPPER_BINARY, args, {{"CLAPPER_SCENARIO", trace}}), plain);
  const nlohmann::json file = nlohmann::json::parse(*written, nullptr, false);
  if (file.is_discarded() || !file.contains("expect")) return d + "the trace is no JSON with expect\n";
  const std::vector<std::string> actions(plain.actions.begin(), plain.actions.end() - (plain.actions.empty() ? 0 : 1));
  // A run on the simulated desktop replays exactly, and its header says so.
  if (const std::string about = file.value("about", ""); about.find(" replayed approximately") != std::string::npos)
    d += "about: " + about + "\n";
  if (file["expect"].value("args", std::vector<std::string>{}) != args) d += "expect: other arguments\n";
  if (file["expect"]["actions"] != nlohmann::json(actions)) d += "expect: other actions\n" + file["expect"]["actions"].dump() + "\n";
  if (file["expect"]["report"] != nlohmann::json::parse(plain.out, nullptr, false)) d += "expect: another report\n";
#ifdef CLAPPER_MAC_ON_SIM_BINARY
  const std::string macTrace = (folder.path / "mac.json").string();
  const ChildResult mac =
      run(CLAPPER_MAC_ON_SIM_BINARY, args, {{"CLAPPER_SCENARIO", scenario}, {"CLAPPER_TRACE", macTrace}});
  if (const std::string m = clapper::testing::macDifference(mac, plain); !m.empty())
    d += "platform/mac with the trace: " + m;
  if (test::readFile(macTrace) != written) d += "platform/mac wrote another trace\n";
  const ChildResult macReplay = run(CLAPPER_MAC_ON_SIM_BINARY, args, {{"CLAPPER_SCENARIO", trace}});
  if (const std::string m = clapper::testing::macDifference(macReplay, plain); !m.empty())
    d += "platform/mac replayed: " + m;
#endif
  return d;
}

// A number that the environment sets for the tests, or otherwise.
inline long setting(const char* name, long otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atol(text) : otherwise;
}

#ifdef CLAPPER_MAC_ON_SIM_BINARY
// How much longer a Mac's clock makes each sleep and call at most, in µs.
inline long macJitter() { return setting("TRACE_JITTER", 2000); }

// Runs the scenario on platform/mac's build with the time a Mac adds
// (CLAPPER_SIM_JITTER: sleeps and calls up to macJitter() longer, no two alike),
// with the trace, and replays the trace on the simulated build: it must take
// the same path (status, outcome, steps, dump, action lines) with times
// within a tenth. What differs; "" for nothing.
inline std::string macClockDifference(const std::string& scenario, const std::vector<std::string>& args) {
  Folder folder;
  const std::string trace = (folder.path / "trace.json").string();
  const ChildResult mac = run(CLAPPER_MAC_ON_SIM_BINARY, args,
                              {{"CLAPPER_SCENARIO", scenario}, {"CLAPPER_TRACE", trace}, {"CLAPPER_SIM_JITTER", std::to_string(macJitter())}});
  const ChildResult replay = run(CLAPPER_BINARY, args, {{"CLAPPER_SCENARIO", trace}});
  std::ostringstream d;
  if (replay.status != mac.status || replay.err != mac.err) d << "status or standard error: " << replay.err << "\n";
  const nlohmann::json got = nlohmann::json::parse(replay.out, nullptr, false);
  const nlohmann::json want = nlohmann::json::parse(mac.out, nullptr, false);
  if (!got.is_object() || !want.is_object()) return d.str() + "no report: " + replay.out + " / " + mac.out;
  for (const char* key : {"ok", "error", "message", "steps", "dialog"}) {
    if (got[key] != want[key]) d << key << ": " << got[key] << " instead of " << want[key] << "\n";
  }
  const auto times = got["times"].get<std::vector<double>>(), wanted = want["times"].get<std::vector<double>>();
  for (size_t i = 0; i < times.size() && i < wanted.size(); ++i) {
    if (std::abs(times[i] - wanted[i]) > 0.1 + 1e-9) d << "times[" << i << "]: " << times[i] << " instead of " << wanted[i] << "\n";
  }
  const auto withoutStats = [](std::vector<std::string> lines) {
    if (!lines.empty()) lines.pop_back();
    return lines;
  };
  if (withoutStats(replay.actions) != withoutStats(mac.actions)) d << difference("actions", replay, mac);
  return d.str();
}
#endif

}  // namespace trace::testing
