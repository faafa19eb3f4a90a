#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "process/out_of_memory.h"
#include "process/standard_streams.h"
#include "snapshot/interrupt.h"
#include "snapshot/program.h"

namespace {

// Out of memory, the capture keeps what it read and writes it (status 1),
// where there is room to throw; without any, it ends at once with one line
// and the same status.
void outOfMemory() {
  if (process::spendReserve()) throw std::bad_alloc();
  process::endOutOfMemory("snapshot: out of memory\n", 1);
}

}  // namespace

int main(int argc, char** argv) {
  process::keepReserve();
  std::set_new_handler(outOfMemory);
  process::openStandardStreams();
  // A reader that went away is reported as a failed write, not a kill.
  std::signal(SIGPIPE, SIG_IGN);
  snapshot::catchInterrupt();
  try {
    return snapshot::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  } catch (const platform::Unusable& unusable) {
    // Only the simulated desktop refuses: a file that cannot be used.
    std::cerr << unusable.why << '\n';
    return 2;
  } catch (const std::bad_alloc&) {
    process::endOutOfMemory("snapshot: out of memory\n", 1);
  }
}
