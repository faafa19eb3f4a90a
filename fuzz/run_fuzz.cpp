// libFuzzer: a whole clapper run on a fuzzed scenario with fuzzed arguments,
// held to the promise of one report (fuzz/inprocess.h).
//
// An input is a scenario, optionally followed by a NUL byte and the
// arguments, separated by NUL bytes (a loadable scenario holds no NUL). Without
// them the arguments are the scenario's own "expect"/"args", so the files of
// scenarios/ are seeds as they stand.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz/inprocess.h"

namespace {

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string scenario = input.substr(0, nul);
  std::vector<std::string> args;
  if (nul == std::string::npos) {
    args = expectedArgs(scenario);
  } else {
    for (size_t at = nul + 1;;) {
      const size_t end = input.find('\0', at);
      args.push_back(input.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  const clapper::testing::InProcess run = clapper::testing::runInProcess(scenario, args);
  const std::string broken = clapper::testing::brokenPromise(run);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken promise: %s\nload error: %s\nreport:\n%s\n", broken.c_str(), run.loadError.c_str(),
                 run.report.c_str());
    std::abort();
  }
  return 0;
}
