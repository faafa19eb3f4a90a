// CFNumber and CFBoolean (developer.apple.com/documentation/corefoundation/cfnumber,
// .../cfboolean): a number keeps whether it was made integer or floating.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/apple-standins/objects.h"

namespace standins {
namespace {

struct Number {
  bool floating;
  std::int64_t integer;  // when not floating
  double real;           // when floating; a Float32 is held exactly
};

const Number& numberOf(const void* payload) { return *static_cast<const Number*>(payload); }

// 2^63, the first double beyond every 64-bit integer.
constexpr double integerEnd = 9223372036854775808.0;

// The integer a floating number equals exactly, if it does.
bool exactInteger(double real, std::int64_t& integer) {
  if (!(real >= -integerEnd && real < integerEnd) || std::trunc(real) != real) return false;
  integer = static_cast<std::int64_t>(real);
  return true;
}

bool equal(const void* a, const void* b) {
  // By value: 1 and 1.0 are equal numbers, as on a Mac.
  const Number& x = numberOf(a);
  const Number& y = numberOf(b);
  if (x.floating && y.floating) return x.real == y.real || (std::isnan(x.real) && std::isnan(y.real));
  if (!x.floating && !y.floating) return x.integer == y.integer;
  const Number& real = x.floating ? x : y;
  std::int64_t integer = 0;
  return exactInteger(real.real, integer) && integer == (x.floating ? y : x).integer;
}

CFHashCode hash(const void* payload) {
  // Numbers equal by value hash alike: a whole floating number as its integer.
  const Number& n = numberOf(payload);
  std::int64_t integer = n.integer;
  if (n.floating && !exactInteger(n.real, integer)) {
    if (std::isnan(n.real)) return 0x7FF8;
    CFHashCode bits = 0;
    std::memcpy(&bits, &n.real, sizeof bits);
    return bits;
  }
  return static_cast<CFHashCode>(integer);
}

std::string describe(const void* payload) {
  const Number& n = numberOf(payload);
  char text[32];
  const auto end = n.floating ? std::to_chars(text, text + sizeof text, n.real).ptr
                              : std::to_chars(text, text + sizeof text, n.integer).ptr;
  return std::string(text, end);
}

// How one CFNumberType is laid out in memory.
struct Layout {
  bool floating;
  std::size_t size;
};
Layout layoutOf(CFNumberType type, const char* function) {
  switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return {false, 1};
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return {false, 2};
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return {false, 4};
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
      return {false, 8};
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return {true, 4};
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
      return {true, 8};
  }
  stop(std::string(function) + ": no such CFNumberType " + std::to_string(static_cast<CFIndex>(type)));
}

template <class T>
T read(const void* from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

template <class T>
void write(void* to, T value) {
  std::memcpy(to, &value, sizeof value);
}

std::int64_t readInteger(const void* from, std::size_t size) {
  switch (size) {
    case 1: return read<std::int8_t>(from);
    case 2: return read<std::int16_t>(from);
    case 4: return read<std::int32_t>(from);
    default: return read<std::int64_t>(from);
  }
}

// Writes an integer of `size` bytes, clamped to its range; true when exact.
bool writeInteger(void* to, std::size_t size, std::int64_t value) {
  const int bits = static_cast<int>(size * 8);
  const std::int64_t max = bits == 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << (bits - 1)) - 1;
  const std::int64_t min = -max - 1;
  const std::int64_t clamped = value < min ? min : value > max ? max : value;
  switch (size) {
    case 1: write(to, static_cast<std::int8_t>(clamped)); break;
    case 2: write(to, static_cast<std::int16_t>(clamped)); break;
    case 4: write(to, static_cast<std::int32_t>(clamped)); break;
    default: write(to, clamped); break;
  }
  return clamped == value;
}

// The nearest 64-bit integer to a floating number, toward zero; true when exact.
bool toInteger(double real, std::int64_t& integer) {
  if (std::isnan(real)) {
    integer = 0;
    return false;
  }
  if (real >= integerEnd) {
    integer = std::numeric_limits<std::int64_t>::max();
    return false;
  }
  if (real < -integerEnd) {
    integer = std::numeric_limits<std::int64_t>::min();
    return false;
  }
  integer = static_cast<std::int64_t>(real);
  return static_cast<double>(integer) == real;
}

// The double nearest an integer; true when exact.
bool toReal(std::int64_t integer, double& real) {
  real = static_cast<double>(integer);
  // A 64-bit integer rounds at most to 2^63 itself, one beyond its range.
  return real < integerEnd && static_cast<std::int64_t>(real) == integer;
}

struct Truth {
  bool value;
};
const Truth trueValue{true};
const Truth falseValue{false};
Object trueObject{objectMagic, booleanType, constantCount, "kCFBooleanTrue", const_cast<Truth*>(&trueValue)};
Object falseObject{objectMagic, booleanType, constantCount, "kCFBooleanFalse", const_cast<Truth*>(&falseValue)};

bool booleanOf(const void* payload) { return static_cast<const Truth*>(payload)->value; }

}  // namespace

const Kind numberKind{"CFNumber", [](void* payload) { delete static_cast<Number*>(payload); }, equal, hash, describe};

// Only the two constants exist, never finalized.
const Kind booleanKind{
    "CFBoolean", [](void*) {}, [](const void* a, const void* b) { return booleanOf(a) == booleanOf(b); },
    [](const void* payload) -> CFHashCode { return booleanOf(payload) ? 1 : 0; },
    [](const void* payload) -> std::string { return booleanOf(payload) ? "true" : "false"; }};

}  // namespace standins

using namespace standins;

extern "C" {

// developer.apple.com/documentation/corefoundation/kcfbooleantrue
const CFBooleanRef kCFBooleanTrue = reinterpret_cast<CFBooleanRef>(&trueObject);
// developer.apple.com/documentation/corefoundation/kcfbooleanfalse
const CFBooleanRef kCFBooleanFalse = reinterpret_cast<CFBooleanRef>(&falseObject);

// developer.apple.com/documentation/corefoundation/cfbooleangettypeid()
CFTypeID CFBooleanGetTypeID(void) { return booleanType; }

// developer.apple.com/documentation/corefoundation/cfbooleangetvalue(_:)
Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  return payloadAs<Truth>(boolean, booleanType, "CFBooleanGetValue").value;
}

// developer.apple.com/documentation/corefoundation/cfnumbergettypeid()
CFTypeID CFNumberGetTypeID(void) { return numberType; }

// developer.apple.com/documentation/corefoundation/cfnumbercreate(_:_:_:)
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr) {
  checkAllocator(allocator, "CFNumberCreate");
  const Layout layout = layoutOf(theType, "CFNumberCreate");
  if (valuePtr == nullptr) stop("CFNumberCreate: no value to read");
  Number* number = new Number{layout.floating, 0, 0};
  if (!layout.floating) number->integer = readInteger(valuePtr, layout.size);
  else number->real = layout.size == 4 ? read<float>(valuePtr) : read<double>(valuePtr);
  return static_cast<CFNumberRef>(createObject(numberType, number, "CFNumberCreate"));
}

// developer.apple.com/documentation/corefoundation/cfnumberisfloattype(_:)
Boolean CFNumberIsFloatType(CFNumberRef number) {
  return payloadAs<Number>(number, numberType, "CFNumberIsFloatType").floating;
}

// developer.apple.com/documentation/corefoundation/cfnumbergetvalue(_:_:_:): "If the argument
// type differs from the return type, and the conversion is lossy or the return value is out of
// range, then this function passes back an approximate value in valuePtr and returns false."
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
  const Number& n = payloadAs<Number>(number, numberType, "CFNumberGetValue");
  const Layout layout = layoutOf(theType, "CFNumberGetValue");
  if (valuePtr == nullptr) stop("CFNumberGetValue: nowhere to write");
  if (!layout.floating) {
    std::int64_t integer = n.integer;
    const bool exact = !n.floating || toInteger(n.real, integer);
    return writeInteger(valuePtr, layout.size, integer) && exact;
  }
  double real = n.real;
  const bool exact = n.floating || toReal(n.integer, real);
  if (layout.size == 8) {
    write(valuePtr, real);
    return exact;
  }
  // Beyond the range of a float, its largest value is the nearest one.
  constexpr double floatMax = std::numeric_limits<float>::max();
  const float single = static_cast<float>(std::isinf(real) ? real : std::fmax(-floatMax, std::fmin(real, floatMax)));
  write(valuePtr, single);
  return exact && (static_cast<double>(single) == real || std::isnan(real));
}

}  // extern "C"
