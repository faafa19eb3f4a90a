// Test access to the simulated desktop.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::sim {

// A scenario that cannot be loaded. what() is the one line that names the
// file, the place (JSON path, or line and column) and the problem; line
// breaks in what it is given (a file name, a key) become blanks.
struct LoadError : std::runtime_error {
  explicit LoadError(const std::string& what);
};

// Replace the desktop with the scenario in text (name stands for the file in
// errors). The clock restarts at 0, counts and action lines are cleared.
// Throws LoadError and leaves the previous desktop in place on failure.
void load(const std::string& text, const std::string& name = "<text>");
void loadFile(const std::string& path);

// The file that receives each action line as it happens and the stats line
// when its runs end: at exit, or when another file (or none, "") takes its
// place. Unless one is set first, the first load opens the file that
// CLAPPER_ACTIONS names. Throws LoadError when the file cannot be opened (a
// FIFO that no one reads among them), and keeps the one in use.
void setActionsFile(const std::string& path);

// The action lines written so far, without the stats line.
const std::vector<std::string>& actions();

struct Counts {
  std::int64_t reads = 0;
  std::int64_t actions = 0;
  std::int64_t keys = 0;
};
Counts counts();

// "stats reads=N actions=N keys=N elapsed=SECONDS"
std::string statsLine();

// The names of the attributes read since the desktop was loaded, in order,
// failed reads too; kept only while keepReads(true) holds, for the tests
// that ask which attributes a run reads.
void keepReads(bool keep);
const std::vector<std::string>& reads();

}  // namespace platform::sim
