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

// What is wrong with the header of a trace of the simulated desktop, whose
// replay is exact; "" for nothing.
inline std::string headerDifference(const nlohmann::json& file, const ChildResult& plain, bool redacted) {
  std::string premiere = "not found";
  const nlohmann::json report = nlohmann::json::parse(plain.out, nullptr, false);
  if (report.is_object()) {
    for (const auto& step : report.value("steps", nlohmann::json::array())) {
      const std::string line = step.is_string() ? step.get<std::string>() : "";
      if (line.starts_with("premiere ")) premiere = line.substr(9, line.find(' ', 9) - 9);
    }
  }
  const std::string about = file.value("about", "");
  // What the run found of its host stands between Premiere and the time.
  const std::string host = " on simulated desktop, Premiere " + premiere;
  const std::string trust = file.value("trusted", true) ? ", trusted, " : ", not trusted, ";
  const std::string end = std::string(", recorded 1970-01-01T00:00:00Z") + (redacted ? ", texts redacted" : "");
  const std::size_t version = about.find(' ', sizeof "trace of clapper");
  if (about.starts_with("trace of clapper ") && version != std::string::npos &&
      about.compare(version, host.size(), host) == 0 && about.find(trust, version) != std::string::npos &&
      about.ends_with(end))
    return "";
  return "about: " + about + "\n  instead of: trace of clapper VERSION" + host + " ..." + trust + "..." + end + "\n";
}

// Runs the scenario with args and a redacted trace (CLAPPER_TRACE_REDACT
// of any value but "0"), and replays that trace with the arguments its
// expect gives: the replay must take the run's path (status, outcome, as
// many steps at the same times, the same stats line) and write the action
// lines its expect holds, and the run with the trace must be the run.
// What differs; "" for nothing.
inline std::string redactedDifference(const std::string& scenario, const std::vector<std::string>& args,
                                      const ChildResult& plain) {
  Folder folder;
  const std::string trace = (folder.path / "redacted.json").string();
  std::string d = difference("with the redacted trace",
                             run(CLAPPER_BINARY, args,
                                 {{"CLAPPER_SCENARIO", scenario}, {"CLAPPER_TRACE", trace}, {"CLAPPER_TRACE_REDACT", "yes"}}),
                             plain);
  const nlohmann::json file = nlohmann::json::parse(test::readFile(trace).value_or(""), nullptr, false);
  if (file.is_discarded() || !file.contains("expect")) return d + "the redacted trace is no JSON with expect\n";
  d += headerDifference(file, plain, true);
  const auto redactedArgs = file["expect"].value("args", std::vector<std::string>{});
  const ChildResult replay = run(CLAPPER_BINARY, redactedArgs, {{"CLAPPER_SCENARIO", trace}});
  if (replay.status != plain.status || replay.err != plain.err)
    d += "redacted, replayed: status " + std::to_string(replay.status) + ", " + replay.err + "\n";
  const nlohmann::json got = nlohmann::json::parse(replay.out, nullptr, false);
  const nlohmann::json want = nlohmann::json::parse(plain.out, nullptr, false);
  if (got.is_object() != want.is_object()) return d + "redacted, replayed: report " + replay.out + "\n";
  if (got.is_object()) {
    for (const char* same : {"ok", "error", "times"}) {
      if (got[same] != want[same]) d += std::string("redacted, replayed: ") + same + " " + got[same].dump() + "\n";
    }
    if (got["steps"].size() != want["steps"].size() || got["dialog"].size() != want["dialog"].size())
      d += "redacted, replayed: other steps or dump\n  " + replay.out;
  }
  const auto stats = [](const ChildResult& r) { return r.actions.empty() ? std::string() : r.actions.back(); };
  if (stats(replay) != stats(plain)) d += "redacted, replayed: " + stats(replay) + " instead of " + stats(plain) + "\n";
  const std::vector<std::string> lines(replay.actions.begin(), replay.actions.end() - (replay.actions.empty() ? 0 : 1));
  if (!file["expect"].contains("actions") || file["expect"]["actions"] != nlohmann::json(lines))
    d += "redacted, replayed: the action lines are not those of its expect\n";
  if (lines.size() + 1 != plain.actions.size()) d += "redacted, replayed: another number of action lines\n";
  return d;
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
  d += headerDifference(file, plain, false);
  d += redactedDifference(scenario, args, plain);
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
