#include "snapshot/interrupt.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace snapshot {

namespace {

// A signal handler can share nothing else with the program.
volatile std::sig_atomic_t caught = 0;

void onInterrupt(int signal) {
  if (caught == 0) {
    caught = 1;
    return;
  }
  // A second one is someone who will not wait, for a write into a pipe
  // that no one reads among others: the signal's own default ends the
  // process once this handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace

void catchInterrupt() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // The first one only sets the flag: a write into a full pipe goes on, not fails.
  action.sa_flags = SA_RESTART;
  // A closed Terminal window sends SIGHUP, a system shutting down SIGTERM.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // One ignored when the process started stays ignored: nohup asked for it.
    struct sigaction earlier {};
    if (sigaction(signal, nullptr, &earlier) == 0 && earlier.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool interrupted() { return caught != 0; }

}  // namespace snapshot
