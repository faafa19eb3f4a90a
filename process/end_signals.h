// The signals that ask a command-line program to end: Ctrl-C, a system
// shutting down, a closed Terminal window.
#pragma once

namespace process {

// Handles SIGINT, SIGTERM and SIGHUP with handler, restarting what a signal
// interrupts, so that the handler's flag alone tells. One ignored when the
// process started stays ignored: nohup, or a shell's background job, asked for it.
// SIG_DFL as the handler gives them their default back.
void catchEndSignals(void (*handler)(int));

}  // namespace process
