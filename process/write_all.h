// Writing a whole buffer to a descriptor, as one write may take only part.
#pragma once

#include <cstddef>

namespace process {

// Writes all size bytes at data to fd, again after an interrupted or short
// write; false at the first write that fails or writes nothing (errno then
// says why). Allocates nothing, so that it serves a program out of memory.
bool writeAll(int fd, const char* data, std::size_t size);

}  // namespace process
