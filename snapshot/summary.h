// What a run of snapshot captured and what it cut, in one line: the file's
// about says it after where and when, and standard error at the end.
#pragma once

#include <cstddef>
#include <string>

#include "snapshot/capture.h"
#include "snapshot/file.h"
#include "snapshot/graph.h"
#include "snapshot/options.h"
#include "snapshot/watch.h"

namespace snapshot {

// captured: the elements read before the watch; watched: none without one.
std::string summary(const Capture& capture, const Graph& graph, const Options& options, const Listed& target,
                    std::size_t captured, const Watch* watched);

}  // namespace snapshot
