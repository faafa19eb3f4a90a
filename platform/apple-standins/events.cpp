// Core Graphics keyboard events played by the simulated desktop: an event
// is a Core Foundation object, and posting it is the desktop's key call.
#include <ApplicationServices/ApplicationServices.h>

#include <optional>
#include <string>

#include "platform/apple-standins/runtime.h"
#include "platform/sim/calls.h"

namespace standins {
namespace {

struct KeyEvent {
  CGKeyCode code = 0;
  bool down = false;
  std::optional<CGEventFlags> flags;  // none: as created, never set
  bool operator==(const KeyEvent&) const = default;
};

const KeyEvent& eventOf(const void* payload) { return *static_cast<const KeyEvent*>(payload); }

const Kind eventKind{
    "CGEvent", [](void* payload) { delete static_cast<KeyEvent*>(payload); },
    [](const void* a, const void* b) { return eventOf(a) == eventOf(b); },
    [](const void* payload) { return CFHashCode{eventOf(payload).code} * 2 + eventOf(payload).down; },
    [](const void* payload) {
      const KeyEvent& e = eventOf(payload);
      return "<CGEvent> {key=" + std::to_string(e.code) + (e.down ? " down" : " up") + "}";
    }};

CFTypeID eventType() {
  static const CFTypeID type = registerKind(eventKind);
  return type;
}

// The event behind a reference; null for anything else.
KeyEvent* eventOf(CGEventRef event) {
  if (event == nullptr || CFGetTypeID(event) != eventType()) return nullptr;
  return static_cast<KeyEvent*>(payloadOf(event));
}

}  // namespace
}  // namespace standins

using namespace standins;

extern "C" {

// developer.apple.com/documentation/coregraphics/cgevent/init(keyboardeventsource:virtualkey:keydown:)
// (CGEventCreateKeyboardEvent): +1 to the caller. The simulated desktop can
// always make one.
CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef, CGKeyCode virtualKey, bool keyDown) {
  const CFTypeRef event = createObject(eventType(), new KeyEvent{virtualKey, keyDown, {}}, "CGEventCreateKeyboardEvent");
  return static_cast<CGEventRef>(const_cast<void*>(event));
}

// developer.apple.com/documentation/coregraphics/cgevent/flags (CGEventSetFlags)
void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
  if (KeyEvent* e = eventOf(event)) e->flags = flags;
}

// developer.apple.com/documentation/coregraphics/cgpreflightposteventaccess():
// the simulated desktop takes every event, as platform/sim answers.
bool CGPreflightPostEventAccess(void) { return true; }

// developer.apple.com/documentation/coregraphics/cgevent/postToPid(_:) (CGEventPostToPid)
void CGEventPostToPid(pid_t pid, CGEventRef event) {
  if (const KeyEvent* e = eventOf(event)) platform::sim::key(pid, e->code, e->down, e->flags);
}

}  // extern "C"
