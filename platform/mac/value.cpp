#include "platform/mac/value.h"

#include <utility>

#include "platform/mac/cf.h"

namespace platform {

Element adoptElement(AXUIElementRef owned) {
  if (owned == nullptr) return {};
  // Should the shared_ptr fail to allocate, it still releases the reference.
  return Element{std::shared_ptr<const void>(owned, Release{})};
}

Element retainElement(AXUIElementRef borrowed) {
  if (borrowed == nullptr) return {};
  CFRetain(borrowed);
  return adoptElement(borrowed);
}

AXUIElementRef axElement(const Element& element) { return static_cast<AXUIElementRef>(element.ref.get()); }

static Value number(CFNumberRef value) {
  // Integers and floating numbers stay apart: 1 and 1.0 are not the same
  // reading of an attribute.
  if (!CFNumberIsFloatType(value)) {
    std::int64_t integer = 0;
    if (CFNumberGetValue(value, kCFNumberSInt64Type, &integer)) return Value{integer};
    // Out of the range of 64 bits: the floating approximation below is
    // closer than a clipped integer.
  }
  double floating = 0;
  CFNumberGetValue(value, kCFNumberDoubleType, &floating);
  return Value{floating};
}

static Value array(CFArrayRef value) {
  const CFIndex count = CFArrayGetCount(value);
  Values items;
  items.reserve(static_cast<std::size_t>(count));
  for (CFIndex i = 0; i < count; ++i) items.push_back(toValue(CFArrayGetValueAtIndex(value, i)));
  return Value{std::move(items)};
}

Value toValue(CFTypeRef value) {
  if (value == nullptr) return {};
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) return Value{utf8(static_cast<CFStringRef>(value))};
  // A CFBoolean is its own type, not a CFNumber: asked before numbers so
  // that true never reads as 1.
  if (type == CFBooleanGetTypeID()) {
    return Value{static_cast<bool>(CFBooleanGetValue(static_cast<CFBooleanRef>(value)))};
  }
  if (type == CFNumberGetTypeID()) return number(static_cast<CFNumberRef>(value));
  if (type == AXUIElementGetTypeID()) return Value{retainElement(static_cast<AXUIElementRef>(value))};
  if (type == CFArrayGetTypeID()) return array(static_cast<CFArrayRef>(value));
  // What a collection holds in place of nothing is no value, not a value
  // of another kind.
  if (type == CFNullGetTypeID()) return {};
  Owned<CFStringRef> description(CFCopyDescription(value));
  return Value{Opaque{utf8(description.get())}};
}

}  // namespace platform
