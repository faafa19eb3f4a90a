#include <csignal>
#include <string>
#include <vector>

#include "clapper/report.h"
#include "clapper/run.h"
#include "process/standard_streams.h"

int main(int argc, char** argv) {
  process::openStandardStreams();
  // A caller that closed its end of the pipe must not kill the run.
  std::signal(SIGPIPE, SIG_IGN);
  clapper::print(clapper::run(std::vector<std::string>(argv + 1, argv + argc)));
  return 0;
}
