// The descriptors 0, 1 and 2 that a program's output relies on.
#pragma once

namespace process {

// A descriptor 0, 1 or 2 left closed by the caller would be taken by the
// next file opened (the actions file, the scenario), and the program's
// output written into it: each closed one is put on the null device. Call
// it first, before anything opens a file.
void openStandardStreams();

}  // namespace process
