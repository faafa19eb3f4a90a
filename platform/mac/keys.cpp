// Keyboard events posted to one process.
#include <ApplicationServices/ApplicationServices.h>

#include "platform/mac/cf.h"
#include "platform/backend.h"

namespace platform::backend {

static_assert(shiftFlag == kCGEventFlagMaskShift);

bool mayPostEvents() { return CGPreflightPostEventAccess(); }

bool postKey(std::int32_t pid, std::uint16_t code, bool down, std::optional<std::uint64_t> flags) {
  Owned<CGEventRef> event(CGEventCreateKeyboardEvent(nullptr, code, down));
  if (!event) return false;
  if (flags) CGEventSetFlags(event.get(), static_cast<CGEventFlags>(*flags));
  // Posting reports nothing: whether Premiere took the key shows only in
  // what it does next.
  CGEventPostToPid(pid, event.get());
  return true;
}

}  // namespace platform::backend
