// CFArray and CFDictionary, immutable, with the callbacks they were made
// with (developer.apple.com/documentation/corefoundation/cfarray, .../cfdictionary).
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/apple-standins/objects.h"

namespace standins {
namespace {

// What one set of callbacks does to a value; null callbacks leave values
// unretained, compared and described by their addresses.
struct Callbacks {
  const void* (*retain)(CFAllocatorRef, const void*);
  void (*release)(CFAllocatorRef, const void*);
  CFStringRef (*copyDescription)(const void*);
  Boolean (*equal)(const void*, const void*);
};

template <class Given>
Callbacks callbacksOf(const Given* given) {
  if (given == nullptr) return {};
  return {given->retain, given->release, given->copyDescription, given->equal};
}

const void* retained(const Callbacks& callbacks, const void* value) {
  return callbacks.retain != nullptr ? callbacks.retain(kCFAllocatorDefault, value) : value;
}

void release(const Callbacks& callbacks, const void* value) {
  if (callbacks.release != nullptr) callbacks.release(kCFAllocatorDefault, value);
}

bool same(const Callbacks& callbacks, const void* a, const void* b) {
  return a == b || (callbacks.equal != nullptr && callbacks.equal(a, b));
}

std::string description(const Callbacks& callbacks, const void* value) {
  if (callbacks.copyDescription == nullptr) {
    char address[32];
    std::snprintf(address, sizeof address, "<%p>", value);
    return address;
  }
  const CFStringRef text = callbacks.copyDescription(value);
  // The description's own text, from the string's payload: UTF-8 of it.
  std::string result = stringKind.describe(objectOf(text, "CFCopyDescription").payload);
  CFRelease(text);
  return result;
}

struct Array {
  Callbacks callbacks;
  std::vector<const void*> values;
};

const Array& arrayOf(const void* payload) { return *static_cast<const Array*>(payload); }

struct Dictionary {
  Callbacks keys;
  Callbacks values;
  std::vector<std::pair<const void*, const void*>> entries;
};

const Dictionary& dictionaryOf(const void* payload) { return *static_cast<const Dictionary*>(payload); }

// The entry of a key, or null.
const std::pair<const void*, const void*>* find(const Dictionary& dictionary, const void* key) {
  for (const auto& entry : dictionary.entries)
    if (same(dictionary.keys, entry.first, key)) return &entry;
  return nullptr;
}

void finalizeArray(void* payload) {
  auto* array = static_cast<Array*>(payload);
  for (const void* value : array->values) release(array->callbacks, value);
  delete array;
}

bool equalArrays(const void* a, const void* b) {
  const Array& x = arrayOf(a);
  const Array& y = arrayOf(b);
  if (x.values.size() != y.values.size()) return false;
  for (std::size_t i = 0; i < x.values.size(); ++i)
    if (!same(x.callbacks, x.values[i], y.values[i])) return false;
  return true;
}

std::string describeArray(const void* payload) {
  const Array& array = arrayOf(payload);
  std::string text = "(";
  for (std::size_t i = 0; i < array.values.size(); ++i)
    text += (i > 0 ? ", " : "") + description(array.callbacks, array.values[i]);
  return text + ")";
}

void finalizeDictionary(void* payload) {
  auto* dictionary = static_cast<Dictionary*>(payload);
  for (const auto& [key, value] : dictionary->entries) {
    release(dictionary->keys, key);
    release(dictionary->values, value);
  }
  delete dictionary;
}

bool equalDictionaries(const void* a, const void* b) {
  const Dictionary& x = dictionaryOf(a);
  const Dictionary& y = dictionaryOf(b);
  if (x.entries.size() != y.entries.size()) return false;
  for (const auto& [key, value] : x.entries) {
    const auto* other = find(y, key);
    if (other == nullptr || !same(x.values, value, other->second)) return false;
  }
  return true;
}

std::string describeDictionary(const void* payload) {
  const Dictionary& dictionary = dictionaryOf(payload);
  std::string text = "{";
  for (std::size_t i = 0; i < dictionary.entries.size(); ++i)
    text += (i > 0 ? "; " : "") + description(dictionary.keys, dictionary.entries[i].first) + " = " +
            description(dictionary.values, dictionary.entries[i].second);
  return text + "}";
}

// The callbacks of kCFType: what CFRetain, CFRelease, CFCopyDescription,
// CFEqual and CFHash do.
const void* retainValue(CFAllocatorRef, const void* value) { return CFRetain(value); }
void releaseValue(CFAllocatorRef, const void* value) { CFRelease(value); }

void checkValues(const void* values, CFIndex count, const char* function) {
  if (count < 0 || (values == nullptr && count > 0)) stop(std::string(function) + ": no values to read");
}

}  // namespace

// Equal collections have the same count, which is their hash.
const Kind arrayKind{"CFArray", finalizeArray, equalArrays,
                     [](const void* payload) -> CFHashCode { return arrayOf(payload).values.size(); }, describeArray};
const Kind dictionaryKind{
    "CFDictionary", finalizeDictionary, equalDictionaries,
    [](const void* payload) -> CFHashCode { return dictionaryOf(payload).entries.size(); }, describeDictionary};

}  // namespace standins

using namespace standins;

extern "C" {

// developer.apple.com/documentation/corefoundation/kcftypearraycallbacks
const CFArrayCallBacks kCFTypeArrayCallBacks{0, retainValue, releaseValue, CFCopyDescription, CFEqual};

// developer.apple.com/documentation/corefoundation/cfarraycreate(_:_:_:_:)
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
  checkAllocator(allocator, "CFArrayCreate");
  checkValues(values, numValues, "CFArrayCreate");
  auto* array = new Array{callbacksOf(callBacks), {}};
  array->values.reserve(static_cast<std::size_t>(numValues));
  for (CFIndex i = 0; i < numValues; ++i) array->values.push_back(retained(array->callbacks, values[i]));
  return static_cast<CFArrayRef>(createObject(arrayType, array, "CFArrayCreate"));
}

// developer.apple.com/documentation/corefoundation/cfarraygettypeid()
CFTypeID CFArrayGetTypeID(void) { return arrayType; }

// developer.apple.com/documentation/corefoundation/cfarraygetcount(_:)
CFIndex CFArrayGetCount(CFArrayRef theArray) {
  return static_cast<CFIndex>(payloadAs<Array>(theArray, arrayType, "CFArrayGetCount").values.size());
}

// developer.apple.com/documentation/corefoundation/cfarraygetvalueatindex(_:_:): borrowed,
// the Get rule.
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
  const Array& array = payloadAs<Array>(theArray, arrayType, "CFArrayGetValueAtIndex");
  if (idx < 0 || idx >= static_cast<CFIndex>(array.values.size()))
    stop("CFArrayGetValueAtIndex: index " + std::to_string(idx) + " outside an array of " +
         std::to_string(array.values.size()));
  return array.values[static_cast<std::size_t>(idx)];
}

// developer.apple.com/documentation/corefoundation/kcftypedictionarykeycallbacks
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0,         retainValue, releaseValue, CFCopyDescription,
                                                             CFEqual,   CFHash};
// developer.apple.com/documentation/corefoundation/kcftypedictionaryvaluecallbacks
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0, retainValue, releaseValue, CFCopyDescription,
                                                                 CFEqual};

// developer.apple.com/documentation/corefoundation/cfdictionarycreate(_:_:_:_:_:_:)
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  checkAllocator(allocator, "CFDictionaryCreate");
  checkValues(keys, numValues, "CFDictionaryCreate");
  checkValues(values, numValues, "CFDictionaryCreate");
  auto* dictionary = new Dictionary{callbacksOf(keyCallBacks), callbacksOf(valueCallBacks), {}};
  for (CFIndex i = 0; i < numValues; ++i) {
    // A key given twice keeps its first value, as adding to a dictionary does.
    if (find(*dictionary, keys[i]) != nullptr) continue;
    dictionary->entries.emplace_back(retained(dictionary->keys, keys[i]), retained(dictionary->values, values[i]));
  }
  return static_cast<CFDictionaryRef>(createObject(dictionaryType, dictionary, "CFDictionaryCreate"));
}

// developer.apple.com/documentation/corefoundation/cfdictionarygetvalue(_:_:): borrowed, the
// Get rule; NULL when the key is not there.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
  const auto* entry = find(payloadAs<Dictionary>(theDict, dictionaryType, "CFDictionaryGetValue"), key);
  return entry != nullptr ? entry->second : nullptr;
}

}  // extern "C"
