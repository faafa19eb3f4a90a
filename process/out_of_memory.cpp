#include "process/out_of_memory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace process {

namespace {

// Far more than the exception object, so that what the catch does first
// (a line on standard error, the stop of a capture) finds room as well.
constexpr std::size_t reserveBytes = 64 * 1024;

void* reserve = nullptr;

}  // namespace

void endOutOfMemory(const char* line, int status) {
  for (std::size_t at = 0, size = std::strlen(line); at < size;) {
    const ssize_t n = ::write(STDERR_FILENO, line + at, size - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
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
