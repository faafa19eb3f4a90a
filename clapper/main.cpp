#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "clapper/run.h"

// A descriptor 0, 1 or 2 left closed by the caller would be taken by the
// next file opened (the actions file, the scenario), and the report written
// into it: each closed one is put on the null device first.
static void openStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, as those below it are open.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

int main(int argc, char** argv) {
  openStandardStreams();
  // A caller that closed its end of the pipe must not kill the run.
  std::signal(SIGPIPE, SIG_IGN);
  clapper::run(std::vector<std::string>(argv + 1, argv + argc));
}
