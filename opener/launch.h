// Starting a program and waiting for its end, with POSIX only.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace opener {

// Whether the standard input of a started program is the null device or
// the one of this process; its output and error always go to the null device.
enum class Input { null, inherited };

// True when path names a regular file this process may execute.
bool isExecutableFile(const std::string& path);

// Starts the program at path (no search, no shell) with args as argv[1..],
// inheriting the environment and working directory. Nothing when it cannot start.
// From then on SIGTERM, SIGINT and SIGHUP sent to this process go on to the
// program instead, unless this process started with them ignored.
std::optional<pid_t> spawn(const std::string& path, const std::vector<std::string>& args, Input input);

// Blocks until pid has ended and gives the status to pass on: its exit
// status, or the number of the signal that ended it. Nothing when the
// status cannot be had. Signals relayed after its end are dropped.
std::optional<int> waitExit(pid_t pid);

}  // namespace opener
