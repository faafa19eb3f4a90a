#include "fuzz/inprocess.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "clapper/run.h"
#include "platform/sim/sim.h"

namespace clapper::testing {

namespace {

// The failure codes and their messages; "failed" carries Premiere's own text.
const std::map<std::string, std::set<std::string>> failures = {
    {"permission", {"Premiere няма разрешение за Достъпност."}},
    {"premiere", {"Premiere не е отворен."}},
    {"menu", {"В менюто на Premiere няма Synchronize."}},
    {"select", {"В менюто на Premiere няма Deselect All.", "В менюто на Premiere няма Select All."}},
    {"dialog", {"Premiere не отвори прозореца на Synchronize."}},
    {"disabled", {"Premiere не отвори прозореца на Synchronize."}},
    {"audio", {"В прозореца не се намери Audio.", "В прозореца не се избра Audio."}},
    {"timeout", {"Прозорецът на Synchronize не се затвори.", "Premiere още синхронизира."}},
    {"failed", {}},
};

std::vector<std::string> expectedArgs(const std::string& scenario) {
  std::vector<std::string> args;
  const nlohmann::json parsed = nlohmann::json::parse(scenario, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("expect") || !parsed["expect"].is_object()) return args;
  const nlohmann::json list = parsed["expect"].value("args", nlohmann::json());
  if (!list.is_array()) return args;
  for (const nlohmann::json& arg : list) {
    // A command line cannot carry a NUL: the argument ends there.
    if (arg.is_string()) args.push_back(arg.get<std::string>().c_str());
  }
  return args;
}

}  // namespace

FuzzInput fuzzInput(const std::string& input) {
  const size_t nul = input.find('\0');
  FuzzInput in{input.substr(0, nul), {}};
  if (nul == std::string::npos) {
    in.args = expectedArgs(in.scenario);
    return in;
  }
  for (size_t at = nul + 1;;) {
    const size_t end = input.find('\0', at);
    in.args.push_back(input.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return in;
}

InProcess runInProcess(const std::string& scenario, const std::vector<std::string>& args,
                       const std::string& actionsFile) {
  InProcess result;
  // Never the file that CLAPPER_ACTIONS may name for this process.
  platform::sim::setActionsFile("");
  try {
    platform::sim::load(scenario, "<input>");
  } catch (const platform::sim::LoadError& e) {
    result.loadError = e.what();
    return result;
  }
  platform::sim::setActionsFile(actionsFile);
  result.report = run(args);
  result.actions = platform::sim::actions();
  // The run is over: the file gets its stats line.
  platform::sim::setActionsFile("");
  return result;
}

std::string brokenPromise(const InProcess& run) {
  if (!run.loadError.empty()) {
    return run.loadError.find('\n') == std::string::npos ? "" : "a load error of more than one line";
  }
  if (run.report.find('\n') != std::string::npos) return "a report of more than one line";
  nlohmann::json report;
  try {
    report = nlohmann::json::parse(run.report);
  } catch (const nlohmann::json::exception& e) {
    return std::string("the report is not JSON: ") + e.what();
  }
  if (!report.is_object() || report.size() != 6) return "the report is not an object of six keys";
  for (const char* key : {"ok", "error", "message", "steps", "times", "dialog"}) {
    if (!report.contains(key)) return std::string("the report has no ") + key;
  }
  if (!report["ok"].is_boolean()) return "ok is not a boolean";
  if (!report["error"].is_string() || !report["message"].is_string()) return "error or message is not text";
  const bool ok = report["ok"];
  const std::string error = report["error"], message = report["message"];
  if (ok != error.empty() || ok != message.empty()) return "ok, error and message disagree";
  if (!ok) {
    const auto known = failures.find(error);
    if (known == failures.end()) return "an unknown error code: " + error;
    if (error != "failed" && known->second.find(message) == known->second.end()) {
      return "a message that is not " + error + "'s: " + message;
    }
  }
  const auto& steps = report["steps"];
  const auto& times = report["times"];
  if (!steps.is_array() || !times.is_array() || !report["dialog"].is_array()) return "a list is not an array";
  for (const auto& list : {steps, report["dialog"]}) {
    for (const auto& line : list) {
      if (!line.is_string()) return "a line that is not text";
    }
  }
  if (times.size() != steps.size()) return "times and steps differ in length";
  double last = 0;
  for (const auto& t : times) {
    if (!t.is_number()) return "a time is not a number";
    const double v = t.get<double>();
    if (v < 0) return "a negative time";
    if (v < last) return "times decrease";
    last = v;
  }
  return "";
}

}  // namespace clapper::testing
