// Test equipment: a run of clapper with CLAPPER_TRACE, on both builds, and
// the replay of its trace, held to the run without the trace.
#pragma once

#include <unistd.h>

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

}  // namespace trace::testing
