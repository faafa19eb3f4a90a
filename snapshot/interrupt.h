// Ctrl-C ends a capture or a watch early, and the file is still written whole.
#pragma once

namespace snapshot {

// From here on, SIGINT only sets a flag that interrupted() reports.
void catchInterrupt();
bool interrupted();

}  // namespace snapshot
