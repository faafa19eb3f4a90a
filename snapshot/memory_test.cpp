// Running out of memory while capturing: status 1, one line, and the file
// holds what was read. Memory runs out where the test says, through a
// replaced operator new that fails past a budget of bytes in use, and, in
// the program as a child, anywhere under a limit of its address space.
#include <gtest/gtest.h>
#if defined(__APPLE__)
#include <malloc/malloc.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>

#include "clapper/testing.h"
#include "snapshot/capture.h"
#include "snapshot/test_capture.h"
#include "testing/sanitizers.h"

namespace {

// Bytes in use beyond which new fails; none: no bound.
std::size_t budget = 0;
bool bounded = false;
std::size_t inUse = 0;

std::size_t usable(void* p) {
#if defined(__APPLE__)
  return malloc_size(p);
#else
  return malloc_usable_size(p);
#endif
}

}  // namespace

void* operator new(std::size_t size) {
  if (bounded && inUse + size > budget) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (bounded) inUse += usable(p);
  return p;
}

void operator delete(void* p) noexcept {
  if (p != nullptr && bounded) inUse -= std::min(inUse, usable(p));
  std::free(p);
}

void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

TEST(Memory, RunningOutWhileCapturingKeepsWhatWasRead) {
  // The window's children: one button met a million times.
  std::string kids = R"({"id": "b", "AXRole": "AXButton"})";
  for (int i = 0; i < 1'000'000; ++i) kids += R"(,{"ref": "b"})";
  platform::sim::load(snapshot::testing::premiere(
      R"({"AXRole": "AXApplication", "AXTitle": "P", "AXWindows": [{"AXRole": "AXWindow", "AXChildren": [)" + kids +
      "]}]}"));
  kids = {};
  std::ostringstream out, err;
  out.str(std::string(1 << 16, ' '));
  out.str("");
  budget = 4 << 20;
  bounded = true;
  const int status = snapshot::run({}, out, err);
  bounded = false;
  EXPECT_EQ(status, 1);
  const std::string line = err.str();
  EXPECT_EQ(line.rfind("snapshot: out of memory while capturing; the file holds what was read: 1 element", 0), 0u)
      << line;
  EXPECT_NE(line.find("; cut: out of memory, 1 element found but not read left out"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_EQ(snapshot::testing::loaded({status, out.str(), line}).nodes.size(), 1u) << out.str();
}

// Not even the application element finds room: the capture ends at once
// with nothing read, and says why.
TEST(Memory, RunningOutAtTheCapturesFirstAllocationReadsNothing) {
  platform::sim::load(snapshot::testing::premiere(R"({"AXRole": "AXApplication", "AXTitle": "P"})"));
  const platform::Element app = platform::createApplication(snapshot::testing::testPid);
  snapshot::Capture c;
  snapshot::Graph g;
  snapshot::Allowance allowance{c.bounds.elements};
  int node = 0;
  budget = 0;
  inUse = 0;
  bounded = true;
  try {
    node = snapshot::captureTree(c, g, app, allowance);
  } catch (const std::bad_alloc&) {
    node = -2;
  }
  bounded = false;
  ASSERT_NE(node, -2) << "running out was not caught";
  EXPECT_EQ(c.cuts.capture.stop, snapshot::Stop::memory);
  EXPECT_EQ(g.read, 0u);
}

// Over the band of limits at which the program starts but may not finish:
// the whole file, or status 1 and one line that says memory ran out, with
// the file of what was read when that happened while capturing.
void sweep(const char* program) {
#if !defined(__linux__) || defined(UNDER_ADDRESS_SANITIZER)
  (void)program;
  GTEST_SKIP() << "a limit of the address space is enforced here only on Linux without the address sanitizer";
#else
  clapper::testing::Child child{{}, {{"CLAPPER_SCENARIO", SCENARIO_DIR "/default.json"}}};
  child.program = program;
  // The file without its "about", which names the hour of the capture.
  const auto withoutAbout = [](const std::string& file) {
    nlohmann::json j = nlohmann::json::parse(file, nullptr, false);
    if (j.is_object()) j.erase("about");
    return j;
  };
  const clapper::testing::ChildResult whole = clapper::testing::runClapper(child);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const auto right = [&](const clapper::testing::ChildResult& r) {
    return r.status == 0 && r.err == whole.err && withoutAbout(r.out) == withoutAbout(whole.out);
  };
  int outOfMemory = 0;
  int whileCapturing = 0;
  const auto steps = clapper::testing::acrossMemoryLimits(child, right);
  for (const auto& [limit, r] : steps) {
    SCOPED_TRACE(std::to_string(limit >> 10) + " KiB");
    if (right(r) || (r.status == 127 && r.out.empty())) continue;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("snapshot: out of memory", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    if (r.err.starts_with("snapshot: out of memory while capturing")) {
      EXPECT_NO_THROW(platform::sim::parseScenario(r.out, "<stdout>")) << r.out;
      ++whileCapturing;
    }
    ++outOfMemory;
  }
  ASSERT_FALSE(steps.empty());
  EXPECT_TRUE(right(steps.back().second));
  EXPECT_GT(outOfMemory, 0) << "no limit in the band ran out of memory";
  // The reserve that the program keeps is what lets a capture that ran out
  // still write what it read.
  EXPECT_GT(whileCapturing, 0) << "no capture that ran out wrote its file";
#endif
}

TEST(Memory, RunningOutAnywhereInTheProgramIsOneLineAndStatus1) { sweep(SNAPSHOT_BINARY); }

#ifdef SNAPSHOT_MAC_ON_SIM_BINARY
TEST(Memory, RunningOutAnywhereInTheProgramIsOneLineAndStatus1OnMacCode) { sweep(SNAPSHOT_MAC_ON_SIM_BINARY); }
#endif

}  // namespace
