// The Synchronize run.
#pragma once

#include <string>
#include <vector>

namespace clapper {

// The whole run, on a fresh RunState; args are the arguments after the
// program path. Returns the report, without its line feed.
std::string run(const std::vector<std::string>& args);

}  // namespace clapper
