// Running out of memory: the one line and status that end a program then,
// and the room that throwing std::bad_alloc needs where a program recovers.
#pragma once

namespace process {

// Writes line to standard error and ends the process with status at once:
// nothing is unwound, flushed or allocated, so that no step left half done
// goes on to report an outcome.
[[noreturn]] void endOutOfMemory(const char* line, int status);

// Throwing needs memory for the exception, and the C++ runtime's own pool
// for it may be empty when memory ran short from the start. The reserve is
// kept for one throw and freed just before it; spendReserve is false once
// there is none left.
void keepReserve();
bool spendReserve();

}  // namespace process
