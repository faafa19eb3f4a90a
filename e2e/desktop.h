// The fixture and the programs under test as child processes on the real
// desktop, shared by e2e_test and probe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// The lines of a file as they stand; none when it cannot be read.
std::vector<std::string> lines(const std::string& path);
// One indented line per item, for failure messages.
std::string joined(const std::vector<std::string>& list);

// The process ids that the workspace lists with Premiere's bundle prefix.
std::vector<pid_t> premieres();
// Waits up to 10 seconds until the workspace lists pid as a Premiere, or no
// longer lists it.
bool listed(pid_t pid, bool wanted);

// The fixture application, started at once in one mode and writing to log;
// ended on leaving, and gone from the workspace before the next one looks
// for a Premiere.
class Premiere {
 public:
  Premiere(const std::string& fixture, const std::string& mode, const std::string& log);
  ~Premiere();
  Premiere(const Premiere&) = delete;
  Premiere& operator=(const Premiere&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Waits until the fixture has built its menus and the workspace lists it:
// "" then, or why not.
std::string ready(const Premiere& premiere, const std::string& log, const std::string& mode);

// A program's standard output, once it has exited; args[0] is its path, and
// env adds NAME=value entries to this process's own environment. A program
// still running after two minutes is killed, and the text says so.
std::string output(std::vector<std::string> args, std::vector<std::string> env = {});

}  // namespace e2e
