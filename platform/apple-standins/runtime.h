// Core Foundation objects of the kinds beyond Core Foundation's own
// (AXUIElement, AXValue), for the simulated Apple implementation.
#pragma once
#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <string>

namespace standins {

// One kind of object; its functions get the payload given at creation.
struct Kind {
  const char* name;                              // e.g. "AXUIElement": in descriptions and errors
  void (*finalize)(void* payload);               // at the last release
  bool (*equal)(const void* a, const void* b);   // CFEqual of two objects of this kind
  CFHashCode (*hash)(const void* payload);       // CFHash; agrees with equal
  std::string (*describe)(const void* payload);  // CFCopyDescription's text
};

// A new type id, as CFGetTypeID reports it; call once per kind.
CFTypeID registerKind(const Kind& kind);

// A new object with retain count 1, owned by the caller (the Create rule);
// `where` names the function that made it, for the error on a bad release.
CFTypeRef createObject(CFTypeID type, void* payload, const char* where);

// Names `where` as the maker of an object that a function hands over (+1)
// after building it from others, for the error on a bad release; constants
// keep their names. Returns the object (null for null).
CFTypeRef madeBy(CFTypeRef object, const char* where);

// The payload of an object of a registered kind; null for other objects.
void* payloadOf(CFTypeRef object);

// Objects made and not yet released to zero, of every type; the constant
// objects (kCFBooleanTrue, kCFAllocatorDefault, ...) are not counted.
std::size_t liveObjects();

}  // namespace standins
