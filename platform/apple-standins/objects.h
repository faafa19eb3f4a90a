// What the Core Foundation types of this folder share: the object header,
// the built-in kinds and the one way a misuse stops the program.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <string_view>

#include "platform/apple-standins/runtime.h"

namespace standins {

// Every object starts with this header. After the last release the header
// stays behind as a tombstone, so that a later retain or release of the
// object can still say what it was and where it was made.
struct Object {
  unsigned magic;
  CFTypeID type;
  long count;  // 0 once released to zero; `constantCount` for constants
  const char* where;
  void* payload;
};

inline constexpr unsigned objectMagic = 0xC0FFEE42;
inline constexpr long constantCount = -1;

// The types of Core Foundation itself, registered before any other.
enum : CFTypeID { stringType = 1, numberType, booleanType, arrayType, dictionaryType, nullType };
extern const Kind stringKind, numberKind, booleanKind, arrayKind, dictionaryKind, nullKind;

// A Mac crashes on these misuses; here the program stops with one line
// that says what went wrong.
[[noreturn]] void stop(const std::string& line);

// The live object behind a reference; stops on null, on a dead object and
// on anything that is no object of this implementation.
Object& objectOf(CFTypeRef ref, const char* function);

// The payload of an object that must be of one type; stops otherwise.
template <class Payload>
Payload& payloadAs(CFTypeRef ref, CFTypeID type, const char* function);

// The name of a type, as errors and descriptions give it.
const char* kindName(CFTypeID type);

// Core Foundation's allocators are not played here: only the default one.
void checkAllocator(CFAllocatorRef allocator, const char* function);

// The payload of a CFString: UTF-16 units, the string's own or, for a
// framework's constant (kAXTrustedCheckOptionPrompt), those of a literal,
// so that the constant is made at compile time: nothing may allocate before main.
struct String {
  std::u16string owned;
  std::u16string_view units;
};

// A new string (+1) of UTF-16 units, and one of UTF-8 text, in which any
// invalid byte becomes U+FFFD.
CFStringRef newString(std::u16string units, const char* where);
CFStringRef newString(std::string_view utf8, const char* where);

template <class Payload>
Payload& payloadAs(CFTypeRef ref, CFTypeID type, const char* function) {
  Object& object = objectOf(ref, function);
  if (object.type != type)
    stop(std::string(function) + ": given type " + kindName(object.type) + ", not " + kindName(type));
  return *static_cast<Payload*>(object.payload);
}

}  // namespace standins
