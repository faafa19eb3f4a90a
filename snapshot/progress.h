// Progress lines on standard error while snapshot reads and watches.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/platform.h"

namespace snapshot {

struct Progress {
  std::ostream* out = nullptr;  // none: no lines
  std::int64_t every = 1'000'000;
  std::int64_t started = 0;
  std::int64_t last = 0;
};

// "snapshot: " and the line that text() makes, at most once per interval;
// the line is made only when it is written.
template <class Text>
void progress(Progress& p, Text text) {
  const std::int64_t now = platform::now();
  if (p.out == nullptr || now - p.last < p.every) return;
  p.last = now;
  *p.out << "snapshot: " << text() << "\n" << std::flush;
}

}  // namespace snapshot
