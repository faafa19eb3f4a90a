// The Accessibility calls of the boundary.
#include <ApplicationServices/ApplicationServices.h>

#include "platform/mac/cf.h"
#include "platform/mac/value.h"
#include "platform/backend.h"

namespace platform::backend {

// The codes above the boundary are written out; they must stay Apple's.
static_assert(error::success == kAXErrorSuccess && error::failure == kAXErrorFailure &&
              error::illegalArgument == kAXErrorIllegalArgument && error::invalidElement == kAXErrorInvalidUIElement &&
              error::cannotComplete == kAXErrorCannotComplete &&
              error::attributeUnsupported == kAXErrorAttributeUnsupported &&
              error::actionUnsupported == kAXErrorActionUnsupported && error::apiDisabled == kAXErrorAPIDisabled &&
              error::noValue == kAXErrorNoValue);

Read copyAttribute(const Element& element, const std::string& name) {
  const AXUIElementRef ref = axElement(element);
  Owned<CFStringRef> attribute = cfString(name);
  if (ref == nullptr || !attribute) return Read{error::illegalArgument, {}};
  CFTypeRef out = nullptr;
  const AXError result = AXUIElementCopyAttributeValue(ref, attribute.get(), &out);
  // Owned from here on, also when the call stored a value and then reported
  // an error: that value is released unread.
  Owned<CFTypeRef> value(out);
  if (result != kAXErrorSuccess) return Read{static_cast<int>(result), {}};
  return Read{error::success, toValue(value.get())};
}

int performAction(const Element& element, const std::string& action) {
  const AXUIElementRef ref = axElement(element);
  Owned<CFStringRef> name = cfString(action);
  if (ref == nullptr || !name) return error::illegalArgument;
  return static_cast<int>(AXUIElementPerformAction(ref, name.get()));
}

Element createApplication(std::int32_t pid) { return adoptElement(AXUIElementCreateApplication(pid)); }

int setMessagingTimeout(const Element& element, float seconds) {
  const AXUIElementRef ref = axElement(element);
  if (ref == nullptr) return error::illegalArgument;
  // Applies to this element only; elements read from it later keep the
  // default timeout of the system.
  return static_cast<int>(AXUIElementSetMessagingTimeout(ref, seconds));
}

bool same(const Element& a, const Element& b) {
  // CFEqual takes no null; an empty element denotes no object at all.
  if (!a || !b) return false;
  return CFEqual(a.ref.get(), b.ref.get());
}

std::size_t hash(const Element& element) {
  // CFHash agrees with CFEqual, as same() needs; it takes no null either.
  if (!element) return 0;
  return static_cast<std::size_t>(CFHash(element.ref.get()));
}

// AXUIElementCopyAttributeNames and AXUIElementCopyActionNames share one shape:
// an array of strings, owned by the caller.
static Names names(AXError (*copy)(AXUIElementRef, CFArrayRef*), const Element& element) {
  const AXUIElementRef ref = axElement(element);
  if (ref == nullptr) return Names{error::illegalArgument, {}};
  CFArrayRef out = nullptr;
  const AXError result = copy(ref, &out);
  Owned<CFArrayRef> list(out);
  if (result != kAXErrorSuccess) return Names{static_cast<int>(result), {}};
  Names found;
  if (!list) return found;
  const CFIndex count = CFArrayGetCount(list.get());
  for (CFIndex i = 0; i < count; ++i) {
    // Borrowed from the array, which the holder above releases.
    const CFTypeRef item = CFArrayGetValueAtIndex(list.get(), i);
    if (item != nullptr && CFGetTypeID(item) == CFStringGetTypeID())
      found.names.push_back(utf8(static_cast<CFStringRef>(item)));
  }
  return found;
}

Names attributeNames(const Element& element) { return names(AXUIElementCopyAttributeNames, element); }

Names actionNames(const Element& element) { return names(AXUIElementCopyActionNames, element); }

bool isTrusted(bool prompt) {
  const void* keys[] = {kAXTrustedCheckOptionPrompt};
  const void* values[] = {prompt ? kCFBooleanTrue : kCFBooleanFalse};
  Owned<CFDictionaryRef> options(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1,
                                                    &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // Without the dictionary the check still answers, only without the prompt.
  return AXIsProcessTrustedWithOptions(options.get());
}

}  // namespace platform::backend
