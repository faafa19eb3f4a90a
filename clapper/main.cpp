#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "clapper/report.h"
#include "clapper/run.h"
#include "platform/platform.h"
#include "process/out_of_memory.h"
#include "process/standard_streams.h"
#include "trace/trace.h"

namespace {

// Out of memory, the run stops where it is, with its own status (README):
// nothing is unwound, so no phase left half done goes on to a report of
// another outcome.
[[noreturn]] void outOfMemory() { process::endOutOfMemory("clapper: out of memory\n", 3); }

// Asked for alone, before anything touches Premiere: the panel always
// passes a sequence name first, so "--help" there is a person asking, and
// taken for a sequence name it would synchronize the user's clips.
bool helpAsked(const std::vector<std::string>& args) {
  return args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
}

const char* const usage =
    "usage: clapper SEQUENCE [--select-all | --deselect-only]\n"
    "Runs Premiere's Synchronize command on the selected clips (with --select-all, on all of them),\n"
    "or with --deselect-only only deselects them, through the Accessibility API, and prints one JSON\n"
    "report on standard output. SEQUENCE names the sequence whose timeline is focused when needed.\n"
    "The Orixan panel inside Premiere starts it; see clapper/README.md in the source tree.\n";

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(outOfMemory);
  process::openStandardStreams();
  // A caller that closed its end of the pipe must not kill the run.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (helpAsked(args)) {
    std::cout << usage << std::flush;
    return 0;
  }
  try {
    const std::unique_ptr<trace::Session> tracing = trace::session(std::getenv("CLAPPER_TRACE"), args);
    if (tracing) trace::begin(*tracing);
    const std::string report = clapper::run(args);
    if (tracing) trace::end(*tracing, report);
    clapper::print(report);
  } catch (const platform::Unusable& unusable) {
    // Only the simulated desktop refuses: a file that cannot be used.
    std::cerr << unusable.why << '\n';
    return 2;
  } catch (const std::bad_alloc&) {
    // Thrown without operator new: a length that no allocation can hold.
    outOfMemory();
  }
  return 0;
}
