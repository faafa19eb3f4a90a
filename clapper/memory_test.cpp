// Running out of memory anywhere in a run: the right report, or one line
// and status 3, never another outcome and never a crash. Swept over the
// band of address-space limits at which the program starts but may not
// finish, on both backends.
#include <gtest/gtest.h>

#include <ostream>

#include "clapper/testing.h"
#include "testing/sanitizers.h"

namespace {

using clapper::testing::acrossMemoryLimits;
using clapper::testing::Child;
using clapper::testing::ChildResult;
using clapper::testing::runClapper;

struct Swept {
  const char* program;
  const char* scenario;
  const char* sequence;
};

// Runs ending in Premiere's error alert, in a timeout, in success, and one
// whose titles are compared after normalizing: each a search, a wait or a
// comparison that, out of memory, must not turn into another outcome.
std::vector<Swept> runs() {
  std::vector<Swept> list;
  for (const char* program : {CLAPPER_BINARY,
#ifdef CLAPPER_MAC_ON_SIM_BINARY
                              CLAPPER_MAC_ON_SIM_BINARY
#endif
       }) {
    for (const auto& [scenario, sequence] : {std::pair{"fail-alert-swaps-during-check", "Sequence 01"},
                                             {"fail-timeout-long-run", "Seq"},
                                             {"default", "Sequence 01"},
                                             {"lang-decomposed", "Sequence 01"}}) {
      list.push_back({program, scenario, sequence});
    }
  }
  return list;
}

void PrintTo(const Swept& run, std::ostream* out) { *out << run.program << " on " << run.scenario; }

class Memory : public ::testing::TestWithParam<Swept> {};

TEST_P(Memory, RunningOutAnywhereIsOneLineAndStatus3) {
#if !defined(__linux__) || defined(UNDER_ADDRESS_SANITIZER)
  GTEST_SKIP() << "a limit of the address space is enforced here only on Linux without the address sanitizer";
#else
  const Swept& run = GetParam();
  Child child{{run.sequence, "--select-all"},
              {{"CLAPPER_SCENARIO", SCENARIO_DIR "/" + std::string(run.scenario) + ".json"}}};
  child.program = run.program;
  const ChildResult whole = runClapper(child);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const auto right = [&](const ChildResult& r) { return r.status == 0 && r.out == whole.out && r.err == whole.err; };
  int outOfMemory = 0;
  const auto steps = acrossMemoryLimits(child, right);
  for (const auto& [limit, r] : steps) {
    SCOPED_TRACE(std::to_string(limit >> 10) + " KiB");
    if (right(r) || (r.status == 127 && r.out.empty())) continue;
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.err, "clapper: out of memory\n");
    // Only what comes after the report may still run out.
    EXPECT_TRUE(r.out.empty() || r.out == whole.out) << r.out;
    ++outOfMemory;
  }
  ASSERT_FALSE(steps.empty());
  EXPECT_TRUE(right(steps.back().second));
  EXPECT_GT(outOfMemory, 0) << "no limit in the band ran out of memory";
#endif
}

INSTANTIATE_TEST_SUITE_P(Runs, Memory, ::testing::ValuesIn(runs()), [](const auto& param) {
  std::string name = std::string(param.param.program).ends_with("mac-on-sim") ? "MacCode_" : "";
  for (const char* c = param.param.scenario; *c != '\0'; ++c) name += *c == '-' ? '_' : *c;
  return name;
});

}  // namespace
