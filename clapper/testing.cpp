#include "clapper/testing.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "testing/child.h"
#include "testing/read_file.h"

namespace clapper::testing {

ChildResult runClapper(const Child& child) {
  char dir[] = "/tmp/clapper-test-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string base = dir;
  const std::string actions = base + "/actions", live = base + "/live";
  test::Spawn spawn{.program = child.program, .args = child.args};
  spawn.out = child.closedStdout ? test::Stream::unread : child.noStdout ? test::Stream::closed : test::Stream::file;
  spawn.memoryLimit = child.memoryLimit;
  spawn.unset = {"CLAPPER_SCENARIO"};
  spawn.env = {{"CLAPPER_ACTIONS", actions}, {"CLAPPER_LIVE_OBJECTS", live}};
  spawn.env.insert(spawn.env.end(), child.env.begin(), child.env.end());
  const test::Ended ended = test::run(spawn);
  ChildResult outcome;
  outcome.status = test::exitStatus(ended.status);
  outcome.out = ended.out;
  outcome.err = ended.err;
  outcome.actions = test::readLines(actions);
  if (const auto count = test::readFile(live)) outcome.liveObjects = std::atol(count->c_str());
  for (const std::string& f : {actions, live}) unlink(f.c_str());
  rmdir(dir);
  return outcome;
}

std::vector<std::pair<long, ChildResult>> acrossMemoryLimits(Child child,
                                                             const std::function<bool(const ChildResult&)>& finished) {
  constexpr long page = 4 << 10;
  const auto at = [&](long limit) {
    child.memoryLimit = limit;
    return runClapper(child);
  };
  // The lowest limit of [low, high] (in pages) at which `holds`, halving.
  const auto lowest = [&](long low, long high, const std::function<bool(const ChildResult&)>& holds) {
    while (high - low > page) {
      const long middle = (low + high) / 2 / page * page;
      (holds(at(middle)) ? high : low) = middle;
    }
    return high;
  };
  constexpr long most = 1L << 30;
  if (at(most).status == 127) return {};
  const long start = lowest(1 << 20, most, [](const ChildResult& r) { return r.status != 127; });
  const long end = lowest(start, most, finished);
  // 8 KiB apart, or as far as 128 steps span the band, and a few beyond it.
  const long step = std::max(2 * page, (end - start) / 128 / page * page);
  std::vector<std::pair<long, ChildResult>> steps;
  for (long limit = start; limit <= end + 8 * step; limit += step) steps.emplace_back(limit, at(limit));
  return steps;
}

std::string macDifference(const ChildResult& mac, const ChildResult& sim) {
  const auto lines = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& line : list) text += "\n  " + line;
    return text;
  };
  std::ostringstream difference;
  if (mac.status != sim.status) difference << "status " << mac.status << " instead of " << sim.status << "\n";
  if (mac.out != sim.out) difference << "output\n  " << mac.out << "instead of\n  " << sim.out;
  if (mac.err != sim.err) difference << "standard error\n  " << mac.err << "instead of\n  " << sim.err;
  if (mac.actions != sim.actions)
    difference << "actions" << lines(mac.actions) << "\ninstead of" << lines(sim.actions) << "\n";
  if (mac.liveObjects != 0)
    difference << "Core Foundation objects alive at the end: " << mac.liveObjects << " (-1: none written)\n";
  return difference.str();
}

}  // namespace clapper::testing
