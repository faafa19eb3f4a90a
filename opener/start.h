// The process state opener puts right before anything else.
#pragma once

namespace opener {

// What opener sets first thing, before it opens or starts anything:
// descriptors 0, 1 and 2 open (on the null device where they were closed),
// so that no file it opens takes their place, and SIGCHLD at its default,
// so that the system does not reap the engine before opener can wait for it.
void prepareProcess();

}  // namespace opener
