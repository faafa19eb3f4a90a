// The Accessibility C API played by the simulated desktop: an AXUIElementRef
// holds a handle of the loaded scenario, and every call is answered by the
// desktop's own calls (platform/sim/calls.h), so that it takes the same time,
// hangs, fails and fires the same rules as on the simulated build.
#include <ApplicationServices/ApplicationServices.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/apple-standins/jitter.h"
#include "platform/apple-standins/objects.h"
#include "platform/apple-standins/runtime.h"
#include "platform/sim/calls.h"

namespace standins {
namespace {

using platform::sim::Handle;
namespace sim = platform::sim;

const Kind elementKind{
    "AXUIElement", [](void* payload) { delete static_cast<Handle*>(payload); },
    [](const void* a, const void* b) { return sim::same(static_cast<const Handle*>(a), static_cast<const Handle*>(b)); },
    [](const void* payload) { return static_cast<CFHashCode>(sim::hash(static_cast<const Handle*>(payload))); },
    [](const void* payload) {
      return "<AXUIElement> {pid=" + std::to_string(static_cast<const Handle*>(payload)->pid) + "}";
    }};

// A value of a kind the programs do not take apart: its description only.
const Kind valueKind{
    "AXValue", [](void* payload) { delete static_cast<std::string*>(payload); },
    [](const void* a, const void* b) {
      return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
    },
    [](const void* payload) {
      return static_cast<CFHashCode>(std::hash<std::string>{}(*static_cast<const std::string*>(payload)));
    },
    [](const void* payload) { return *static_cast<const std::string*>(payload); }};

CFTypeID valueType() {
  static const CFTypeID type = registerKind(valueKind);
  return type;
}

AXUIElementRef newElement(const Handle& handle, const char* where) {
  return static_cast<AXUIElementRef>(createObject(AXUIElementGetTypeID(), new Handle(handle), where));
}

// The handle of an element; null (an illegal argument to the desktop) for
// anything else.
const Handle* handleOf(CFTypeRef element) {
  if (element == nullptr || CFGetTypeID(element) != AXUIElementGetTypeID()) return nullptr;
  return static_cast<const Handle*>(payloadOf(element));
}

bool isString(CFTypeRef value) { return value != nullptr && CFGetTypeID(value) == CFStringGetTypeID(); }

std::string text(CFStringRef string) {
  const CFRange all = CFRangeMake(0, CFStringGetLength(string));
  CFIndex size = 0;
  CFStringGetBytes(string, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &size);
  std::string out(static_cast<std::size_t>(size), '\0');
  CFStringGetBytes(string, all, kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8*>(out.data()), size, &size);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

CFStringRef newString(const std::string& text, const char* where) {
  return static_cast<CFStringRef>(
      madeBy(CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                     static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false),
             where));
}

// An array that takes over the references it is given.
CFArrayRef adoptIntoArray(std::vector<CFTypeRef> items, const char* where) {
  const CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, items.data(), static_cast<CFIndex>(items.size()),
                                         &kCFTypeArrayCallBacks);
  for (CFTypeRef item : items) CFRelease(item);
  return static_cast<CFArrayRef>(madeBy(array, where));
}

// A stored value as the Accessibility API hands it over: +1 to the caller,
// null for no value.
CFTypeRef copyOf(const sim::StoredValue& value, const sim::StoredRead& read) {
  constexpr const char* where = "AXUIElementCopyAttributeValue";
  return std::visit(
      [&](const auto& x) -> CFTypeRef {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return newString(x, where);
        } else if constexpr (std::is_same_v<T, bool>) {
          return CFRetain(x ? kCFBooleanTrue : kCFBooleanFalse);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return madeBy(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &x), where);
        } else if constexpr (std::is_same_v<T, double>) {
          return madeBy(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &x), where);
        } else if constexpr (std::is_same_v<T, sim::Ref>) {
          return newElement(sim::elementOf(read, x), where);
        } else if constexpr (std::is_same_v<T, sim::StoredValues>) {
          std::vector<CFTypeRef> items;
          items.reserve(x.size());
          // An array holds no NULL: an item without a value is kCFNull.
          for (const sim::StoredValue& item : x) {
            CFTypeRef copy = copyOf(item, read);
            items.push_back(copy != nullptr ? copy : CFRetain(kCFNull));
          }
          return adoptIntoArray(std::move(items), where);
        } else if constexpr (std::is_same_v<T, sim::OpaqueText>) {
          return createObject(valueType(), new std::string(x.text), where);
        } else {
          // No value; a failure never reaches here, the read fails instead.
          return nullptr;
        }
      },
      value.data);
}

AXError copyNames(AXUIElementRef element, CFArrayRef* names, platform::Names (*list)(const Handle*),
                  const char* where) {
  if (names == nullptr) return kAXErrorIllegalArgument;
  const platform::Names found = list(handleOf(element));
  if (found.error != kAXErrorSuccess) return static_cast<AXError>(found.error);
  std::vector<CFTypeRef> items;
  for (const std::string& name : found.names) items.push_back(newString(name, where));
  *names = adoptIntoArray(std::move(items), where);
  return kAXErrorSuccess;
}

constinit String promptText{{}, u"AXTrustedCheckOptionPrompt"};
constinit Object promptObject{objectMagic, stringType, constantCount, "kAXTrustedCheckOptionPrompt", &promptText};

}  // namespace
}  // namespace standins

using namespace standins;

extern "C" {

// developer.apple.com/documentation/applicationservices/axuielementgettypeid()
CFTypeID AXUIElementGetTypeID(void) {
  static const CFTypeID type = registerKind(elementKind);
  return type;
}

// developer.apple.com/documentation/applicationservices/axuielementcreateapplication(_:)
AXUIElementRef AXUIElementCreateApplication(pid_t pid) {
  standins::delay();
  return newElement(sim::application(pid), "AXUIElementCreateApplication");
}

// developer.apple.com/documentation/applicationservices/axuielementsetmessagingtimeout(_:_:)
// choices.h: default-timeout, timeout-reaches-children, timeout-per-element.
AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds) {
  return static_cast<AXError>(sim::setTimeout(handleOf(element), timeoutInSeconds));
}

// developer.apple.com/documentation/applicationservices/axuielementcopyattributevalue(_:_:_:)
// On success the value is the caller's (+1), or NULL when the attribute
// has none; on failure nothing is stored.
AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute, CFTypeRef* value) {
  if (!isString(attribute) || value == nullptr) return kAXErrorIllegalArgument;
  standins::delay();
  const sim::StoredRead read = sim::read(handleOf(element), text(attribute));
  if (read.error != kAXErrorSuccess) return static_cast<AXError>(read.error);
  *value = copyOf(read.value, read);
  return kAXErrorSuccess;
}

// developer.apple.com/documentation/applicationservices/axuielementcopyattributenames(_:_:)
AXError AXUIElementCopyAttributeNames(AXUIElementRef element, CFArrayRef* names) {
  return copyNames(element, names, sim::attributeNames, "AXUIElementCopyAttributeNames");
}

// developer.apple.com/documentation/applicationservices/axuielementcopyactionnames(_:_:)
AXError AXUIElementCopyActionNames(AXUIElementRef element, CFArrayRef* names) {
  return copyNames(element, names, sim::actionNames, "AXUIElementCopyActionNames");
}

// developer.apple.com/documentation/applicationservices/axuielementperformaction(_:_:)
// choices.h: modal-press, press-disabled, press-stale.
AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action) {
  if (!isString(action)) return kAXErrorIllegalArgument;
  standins::delay();
  return static_cast<AXError>(sim::perform(handleOf(element), text(action)));
}

// developer.apple.com/documentation/applicationservices/kaxtrustedcheckoptionprompt
// A constant, as kCFBooleanTrue is: never released, never counted.
CFStringRef kAXTrustedCheckOptionPrompt = reinterpret_cast<CFStringRef>(&promptObject);

// developer.apple.com/documentation/applicationservices/axisprocesstrusted()
Boolean AXIsProcessTrusted(void) { return sim::trusted(false); }

// developer.apple.com/documentation/applicationservices/axisprocesstrustedwithoptions(_:)
// The prompt option is a CFBoolean; with NULL options, or without the key,
// there is no prompt. choices.h: trust-prompt.
Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options) {
  const void* prompt = options != nullptr ? CFDictionaryGetValue(options, kAXTrustedCheckOptionPrompt) : nullptr;
  const bool asked = prompt != nullptr && CFGetTypeID(prompt) == CFBooleanGetTypeID() &&
                     CFBooleanGetValue(static_cast<CFBooleanRef>(prompt));
  return sim::trusted(asked);
}

}  // extern "C"

// At the very end of the program, after its static destructors (the last
// releases of whatever it kept): the objects still alive, written to the
// file that CLAPPER_LIVE_OBJECTS names. Zero when everything made was released.
__attribute__((destructor)) static void writeLiveObjects() {
  const char* path = std::getenv("CLAPPER_LIVE_OBJECTS");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* file = std::fopen(path, "w")) {
    std::fprintf(file, "%zu\n", liveObjects());
    std::fclose(file);
  }
}
