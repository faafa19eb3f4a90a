// Ctrl-C, SIGTERM and SIGHUP end a capture or a watch early, and the file
// is still written whole.
#pragma once

namespace snapshot {

// From here on, SIGINT, SIGTERM and SIGHUP only set a flag that
// interrupted() reports; those that the process started ignoring stay ignored.
void catchInterrupt();
bool interrupted();

}  // namespace snapshot
