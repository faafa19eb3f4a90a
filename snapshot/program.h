// The snapshot program: finds the application, captures it, optionally
// watches its windows, and writes one scenario file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace snapshot {

constexpr int exitUsage = 2;
// Not trusted, no such application, memory ran out, or the file could not be written.
constexpr int exitNothing = 1;

// The arguments after the program's name. The scenario goes to out, and
// nothing else does; progress, the summary and problems go to err.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace snapshot
