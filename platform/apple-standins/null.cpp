// CFNull (developer.apple.com/documentation/corefoundation/cfnull): the one
// object that stands for nothing inside a collection, which cannot hold NULL.
#include "platform/apple-standins/objects.h"

namespace standins {
namespace {

Object nullObject{objectMagic, nullType, constantCount, "kCFNull", nullptr};

}  // namespace

// Only the constant exists, never finalized; every null equals every other.
const Kind nullKind{
    "CFNull", [](void*) {}, [](const void*, const void*) { return true; }, [](const void*) -> CFHashCode { return 0; },
    [](const void*) -> std::string { return "<CFNull>"; }};

}  // namespace standins

extern "C" {

// developer.apple.com/documentation/corefoundation/kcfnull
const CFNullRef kCFNull = reinterpret_cast<CFNullRef>(&standins::nullObject);

// developer.apple.com/documentation/corefoundation/cfnullgettypeid()
CFTypeID CFNullGetTypeID(void) { return standins::nullType; }

}  // extern "C"
