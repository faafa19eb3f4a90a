#include "process/out_of_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "process/write_all.h"

namespace process {

namespace {

// Far more than the exception object, so that what the catch does first
// (a line on standard error, the stop of a capture) finds room as well.
constexpr std::size_t reserveBytes = 64 * 1024;

void* reserve = nullptr;

}  // namespace

void endOutOfMemory(const char* line, int status) {
  writeAll(STDERR_FILENO, line, std::strlen(line));
  ::_exit(status);
}

void keepReserve() {
  if (reserve == nullptr) reserve = std::malloc(reserveBytes);
}

bool spendReserve() {
  if (reserve == nullptr) return false;
  std::free(reserve);
  reserve = nullptr;
  return true;
}

}  // namespace process
