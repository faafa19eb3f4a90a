// libFuzzer: a whole clapper run on a fuzzed scenario with fuzzed arguments,
// held to the promise of one report; an input as fuzzInput reads it (both
// in fuzz/inprocess.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/inprocess.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [scenario, args] = clapper::testing::fuzzInput(std::string(reinterpret_cast<const char*>(data), size));
  const clapper::testing::InProcess run = clapper::testing::runInProcess(scenario, args);
  const std::string broken = clapper::testing::brokenPromise(run);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken promise: %s\nload error: %s\nreport:\n%s\n", broken.c_str(), run.loadError.c_str(),
                 run.report.c_str());
    std::abort();
  }
  return 0;
}
