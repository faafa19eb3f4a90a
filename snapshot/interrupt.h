// Ctrl-C, SIGTERM and SIGHUP end a capture or a watch early, and the file
// is still written whole; a second one ends the program at once.
#pragma once

namespace snapshot {

// From here on, the first of SIGINT, SIGTERM and SIGHUP only sets a flag
// that interrupted() reports, and the next one ends the process as the
// signal does by default; those that the process started ignoring stay ignored.
void catchInterrupt();
bool interrupted();

}  // namespace snapshot
