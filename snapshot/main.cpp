#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "process/standard_streams.h"
#include "snapshot/interrupt.h"
#include "snapshot/program.h"

int main(int argc, char** argv) {
  process::openStandardStreams();
  // A reader that went away is reported as a failed write, not a kill.
  std::signal(SIGPIPE, SIG_IGN);
  snapshot::catchInterrupt();
  return snapshot::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
