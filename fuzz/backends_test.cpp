// The simulated build and the build of platform/mac on the simulated desktop
// answer every generated desktop alike, hostile shapes included: the same
// status, report, standard error, action and stats lines, and for snapshot
// the same file, byte for byte, with no Core Foundation object left alive.
// Each run prints its seed; PROPERTY_SEED=N runs the same desktops again.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "clapper/testing.h"
#include "fuzz/desktops.h"

namespace {

using clapper::testing::Child;
using clapper::testing::ChildResult;
using clapper::testing::Kind;
using clapper::testing::PremiereModel;

// The desktop in a file of its own, removed with this.
struct ScenarioFile {
  std::string path;
  explicit ScenarioFile(const std::string& text) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/backends-XXXXXX";
    const int fd = mkstemp(name.data());
    RC_ASSERT(fd >= 0);
    close(fd);
    path = name;
    std::ofstream(path, std::ios::binary) << text;
  }
  ~ScenarioFile() { std::remove(path.c_str()); }
};

enum class Program { clapper, snapshot };

void compare(Program program, std::vector<std::string> args) {
  const bool clapper = program == Program::clapper;
  const Kind kind = *rc::gen::element(Kind::hostile, Kind::hostile, Kind::any);
  const PremiereModel d = *clapper::testing::models(kind);
  const std::string text = clapper::testing::scenario(d);
  const ScenarioFile file(text);
  Child child;
  child.args = args.empty() ? d.args : std::move(args);
  child.env = {{"CLAPPER_SCENARIO", file.path}};
  child.program = clapper ? CLAPPER_BINARY : SNAPSHOT_BINARY;
  ChildResult simulated = clapper::testing::runClapper(child);
  // clapper ends every run of a desktop that loads with status 0; snapshot's
  // status also says whether there was anything to capture.
  if (clapper && simulated.status != 0) RC_FAIL("the desktop does not load: " + simulated.err + "\nscenario: " + text);
  child.program = clapper ? CLAPPER_MAC_ON_SIM_BINARY : SNAPSHOT_MAC_ON_SIM_BINARY;
  ChildResult mac = clapper::testing::runClapper(child);
  if (!clapper) {
    // The one thing a capture takes from the wall clock: when it was made.
    static const std::regex when(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    for (std::string* out : {&simulated.out, &mac.out}) *out = std::regex_replace(*out, when, "TIME");
  }
  const std::string difference = clapper::testing::macDifference(mac, simulated);
  if (!difference.empty()) RC_FAIL(difference + "scenario: " + text);
}

RC_GTEST_PROP(Backends, ClapperAnswersEveryDesktopAlike, ()) {
  compare(Program::clapper, {});
}

RC_GTEST_PROP(Backends, SnapshotCapturesEveryDesktopAlike, ()) {
  compare(Program::snapshot, {"--bundle", "com.adobe", "--watch", "15"});
}

}  // namespace
