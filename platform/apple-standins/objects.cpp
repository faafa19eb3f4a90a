// The object model of Core Foundation: retain counts, type ids and the
// functions every type answers (developer.apple.com/documentation/corefoundation);
// what objects.h shares inside this folder and runtime.h offers outside it.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/apple-standins/objects.h"

namespace standins {
namespace {

std::vector<Kind>& kinds() {
  // Index 0 is no type, as _kCFRuntimeNotATypeID is on a Mac. Never
  // destroyed, as nothing of this is: objects may still go at exit.
  static auto& all = *new std::vector<Kind>{Kind{}, stringKind, numberKind, booleanKind, arrayKind, dictionaryKind, nullKind};
  return all;
}

std::size_t live = 0;

// Tombstones are kept up to this many; beyond it the oldest memory is
// reused, and a release that late is no longer told apart.
constexpr std::size_t keptTombstones = std::size_t{1} << 18;

void bury(Object* object) {
  static auto& tombstones = *new std::deque<Object*>;
  tombstones.push_back(object);
  if (tombstones.size() > keptTombstones) {
    delete tombstones.front();
    tombstones.pop_front();
  }
}

const Kind& kindOf(const Object& object) { return kinds()[object.type]; }

}  // namespace

void stop(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  std::abort();
}

const char* kindName(CFTypeID type) { return type < kinds().size() && type > 0 ? kinds()[type].name : "no type"; }

Object& objectOf(CFTypeRef ref, const char* function) {
  if (ref == nullptr) stop(std::string(function) + ": called with NULL, which crashes on a Mac");
  auto* object = static_cast<Object*>(const_cast<void*>(ref));
  if (object->magic != objectMagic) stop(std::string(function) + ": given something that is no Core Foundation object");
  if (object->count == 0)
    stop(std::string(function) + ": given the " + kindName(object->type) + " made by " + object->where +
         " after its last release");
  return *object;
}

void checkAllocator(CFAllocatorRef allocator, const char* function) {
  if (allocator != kCFAllocatorDefault) stop(std::string(function) + ": only the default allocator is played here");
}

CFTypeID registerKind(const Kind& kind) {
  kinds().push_back(kind);
  return kinds().size() - 1;
}

CFTypeRef createObject(CFTypeID type, void* payload, const char* where) {
  if (type == 0 || type >= kinds().size()) stop(std::string(where) + ": creates an object of no registered type");
  ++live;
  return new Object{objectMagic, type, 1, where, payload};
}

CFTypeRef madeBy(CFTypeRef object, const char* where) {
  if (object == nullptr) return nullptr;
  Object& made = objectOf(object, "madeBy");
  if (made.count != constantCount) made.where = where;
  return object;
}

void* payloadOf(CFTypeRef object) {
  Object& found = objectOf(object, "payloadOf");
  return found.type > dictionaryType ? found.payload : nullptr;
}

std::size_t liveObjects() { return live; }

}  // namespace standins

using namespace standins;

extern "C" {

// developer.apple.com/documentation/corefoundation/kcfallocatordefault: "a synonym for NULL".
const CFAllocatorRef kCFAllocatorDefault = nullptr;

// developer.apple.com/documentation/corefoundation/cfretain(_:)
CFTypeRef CFRetain(CFTypeRef cf) {
  Object& object = objectOf(cf, "CFRetain");
  if (object.count != constantCount) ++object.count;
  return cf;
}

// developer.apple.com/documentation/corefoundation/cfrelease(_:)
void CFRelease(CFTypeRef cf) {
  Object& object = objectOf(cf, "CFRelease");
  if (object.count == constantCount || --object.count > 0) return;
  --live;
  // Finalizing may release what the object held (an array's items).
  kindOf(object).finalize(object.payload);
  object.payload = nullptr;
  bury(&object);
}

// developer.apple.com/documentation/corefoundation/cfgettypeid(_:)
CFTypeID CFGetTypeID(CFTypeRef cf) { return objectOf(cf, "CFGetTypeID").type; }

// developer.apple.com/documentation/corefoundation/cfequal(_:_:)
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
  const Object& a = objectOf(cf1, "CFEqual");
  const Object& b = objectOf(cf2, "CFEqual");
  if (&a == &b) return true;
  return a.type == b.type && kindOf(a).equal(a.payload, b.payload);
}

// developer.apple.com/documentation/corefoundation/cfhash(_:)
CFHashCode CFHash(CFTypeRef cf) {
  const Object& object = objectOf(cf, "CFHash");
  return kindOf(object).hash(object.payload);
}

// developer.apple.com/documentation/corefoundation/cfcopydescription(_:)
CFStringRef CFCopyDescription(CFTypeRef cf) {
  const Object& object = objectOf(cf, "CFCopyDescription");
  return newString(kindOf(object).describe(object.payload), "CFCopyDescription");
}

}  // extern "C"
