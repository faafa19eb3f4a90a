// Where CLAPPER_TRACE puts a trace: a regular file, replaced whole, or a
// folder, which gets a new file for each run and keeps the newest of them.
// Nothing else is a target, so that writing never blocks (a FIFO, a device)
// and never lands on a file the run reads or writes itself.
#pragma once

#include <ctime>
#include <string>
#include <sys/types.h>

namespace trace {

// How many traces of its own naming a folder keeps.
constexpr int keptInFolder = 20;

// The file name of a run's trace in a folder: clapper-YYYYMMDDTHHMMSSZ-PID.json,
// by the UTC time.
std::string fileName(std::time_t when, pid_t pid);

// Writes text to the target path names, whole or not at all: through a
// temporary file beside it, which the text replaces the old file by, or,
// for a folder, becomes a new file there that replaces none. Refuses the
// files of CLAPPER_SCENARIO and CLAPPER_ACTIONS. "" when written, else why not.
std::string put(const std::string& path, const std::string& text, std::time_t when, pid_t pid);

// The path as one line of text: control bytes and backslashes escaped.
std::string printable(const std::string& path);

}  // namespace trace
