#include "snapshot/interrupt.h"

#include <signal.h>

#include <csignal>

namespace snapshot {

namespace {

// A signal handler can share nothing else with the program.
volatile std::sig_atomic_t caught = 0;

void onInterrupt(int) { caught = 1; }

}  // namespace

void catchInterrupt() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool interrupted() { return caught != 0; }

}  // namespace snapshot
