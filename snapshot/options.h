// The command line of snapshot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clapper/reads.h"
#include "platform/scenario_bound.h"
#include "snapshot/capture.h"
#include "snapshot/file.h"

namespace snapshot {

// The largest --depth. Each level nests two in the file (a children array
// and the element in it), so the deepest capture, about 400 levels with the
// values in it, stays within what the scenario loader takes.
constexpr int maxDepth = 200;
constexpr std::int64_t maxElements = 100'000'000;
constexpr double maxTimeout = 3600;            // seconds, as a messaging timeout
constexpr double maxSeconds = 7 * 24 * 3600;  // of --within and --watch: a week
static_assert(2 * (maxDepth + 2) + maxValueNesting < platform::maxScenarioNesting);

struct Options {
  std::string bundle = clapper::premierePrefix;  // found as clapper finds Premiere
  bool bundleGiven = false;
  std::optional<std::int32_t> pid;
  Bounds bounds;
  double watch = 0;  // seconds
  bool redact = false;
};

struct Parsed {
  std::optional<Options> options;  // none: see problem, or help or the version was asked for
  std::string problem;             // empty when help or the version was asked for
  bool version = false;            // the version was asked for, not help
};

// The arguments after the program's name.
Parsed parse(const std::vector<std::string>& args);

std::string usage();

// One line: the program's name, its version and commit.
std::string version();

}  // namespace snapshot
