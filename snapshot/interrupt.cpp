#include "snapshot/interrupt.h"

#include <signal.h>

#include <csignal>

#include "process/end_signals.h"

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
  // The first one only sets the flag: a write into a full pipe goes on, not fails.
  process::catchEndSignals(onInterrupt);
}

bool interrupted() { return caught != 0; }

}  // namespace snapshot
