// Generated desktops (fuzz/desktops.h), run with the trace and replayed from
// it. Seeded, so that every run of the suite tries the same ones:
// TRACE_DESKTOPS desktops (default 25) from shard TRACE_SHARD of the seeds;
// with TRACE_KEEP=FOLDER, a desktop that fails is kept there as seed-N.json;
// TRACE_JITTER sets how much longer a Mac's clock makes each sleep and call
// at most (µs, default 2000).
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdlib>
#include <fstream>

#include "fuzz/desktops.h"
#include "trace/test_replay.h"

namespace {

using trace::testing::setting;

TEST(Generated, ReplayFromTheirTraces) {
  const long count = setting("TRACE_DESKTOPS", 25);
  const long shard = setting("TRACE_SHARD", 0);
  const trace::testing::Folder folder;
  const std::string path = (folder.path / "desktop.json").string();
  for (long i = 0; i < count; ++i) {
    const auto seed = static_cast<std::uint64_t>(shard * 1'000'000 + i);
    const clapper::testing::PremiereModel model =
        clapper::testing::models(clapper::testing::Kind::any)(rc::Random(seed), static_cast<int>(i % 100)).value();
    const std::string scenario = clapper::testing::scenario(model);
    std::ofstream(path) << scenario;
    std::string d = trace::testing::replayDifference(path, model.args);
#ifdef CLAPPER_MAC_ON_SIM_BINARY
    if (const std::string m = trace::testing::macClockDifference(path, model.args); !m.empty())
      d += "on a Mac's clock: " + m;
#endif
    if (d.empty()) continue;
    ADD_FAILURE() << "seed " << seed << ":\n" << d << "of the desktop\n" << scenario;
    if (const char* keep = std::getenv("TRACE_KEEP"))
      std::ofstream(std::string(keep) + "/seed-" + std::to_string(seed) + ".json") << scenario;
  }
}

}  // namespace
