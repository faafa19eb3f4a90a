#include "ax/actions.h"

#include <optional>

namespace ax {

bool press(const platform::Element& element) {
  return platform::performAction(element, "AXPress") == platform::error::success;
}

// An event that cannot be created is skipped with its pause; the other
// half of the keystroke is still posted.
static void post(std::int32_t pid, std::uint16_t code, bool down, bool shift) {
  std::optional<std::uint64_t> flags;
  if (shift) flags = platform::shiftFlag;
  if (platform::postKey(pid, code, down, flags)) platform::sleep(keyPause);
}

void key(std::int32_t pid, std::uint16_t code, bool shift) {
  post(pid, code, true, shift);
  post(pid, code, false, shift);
}

bool wait(std::int64_t limit, const std::function<bool()>& condition) {
  const std::int64_t deadline = platform::later(platform::now(), limit);
  while (platform::now() < deadline) {
    if (condition()) return true;
    platform::sleep(pollPause);
  }
  return condition();
}

}  // namespace ax
