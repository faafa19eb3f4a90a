// CFString: text as UTF-16 units, converted from and to UTF-8
// (developer.apple.com/documentation/corefoundation/cfstring).
#include <utf8proc.h>

#include <cstring>
#include <optional>

#include "platform/apple-standins/choices.h"
#include "platform/apple-standins/objects.h"

namespace standins {
namespace {

std::u16string_view unitsOf(const void* payload) { return static_cast<const String*>(payload)->units; }

bool isHigh(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLow(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

void appendUtf16(std::u16string& units, char32_t c) {
  if (c < 0x10000) {
    units += static_cast<char16_t>(c);
  } else {
    units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

// The UTF-16 units of UTF-8 text; nothing when it is not valid UTF-8, or,
// when `replace`, each invalid byte as U+FFFD.
std::optional<std::u16string> decode(std::string_view text, bool replace) {
  std::u16string units;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  for (utf8proc_ssize_t at = 0; at < size;) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, size - at, &c);
    if (n <= 0) {
      if (!replace) return std::nullopt;
      units += u'\uFFFD';
      ++at;
      continue;
    }
    appendUtf16(units, static_cast<char32_t>(c));
    at += n;
  }
  return units;
}

// The character at `at` within [at, end): a pair of surrogates is one.
struct Character {
  char32_t code;
  CFIndex units;
};
Character characterAt(std::u16string_view units, CFIndex at, CFIndex end) {
  const char32_t first = units[static_cast<std::size_t>(at)];
  if (isHigh(first) && at + 1 < end) {
    const char32_t second = units[static_cast<std::size_t>(at + 1)];
    if (isLow(second)) return {0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), 2};
  }
  return {first, 1};
}

std::string describe(const void* payload) {
  const std::u16string_view units = unitsOf(payload);
  std::string text;
  const auto end = static_cast<CFIndex>(units.size());
  for (CFIndex at = 0; at < end;) {
    Character c = characterAt(units, at, end);
    if (isHigh(c.code) || isLow(c.code)) c.code = 0xFFFD;
    utf8proc_uint8_t bytes[4];
    text.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(utf8proc_encode_char(
                                                          static_cast<utf8proc_int32_t>(c.code), bytes)));
    at += c.units;
  }
  return text;
}

CFHashCode hash(const void* payload) {
  // FNV-1a over the units: equal strings, equal hashes.
  CFHashCode h = 14695981039346656037ull;
  for (char16_t unit : unitsOf(payload)) h = (h ^ unit) * 1099511628211ull;
  return h;
}

void checkEncoding(CFStringEncoding encoding, const char* function) {
  if (encoding != kCFStringEncodingUTF8) stop(std::string(function) + ": only UTF-8 is played here");
}

}  // namespace

const Kind stringKind{
    "CFString", [](void* payload) { delete static_cast<String*>(payload); },
    [](const void* a, const void* b) { return unitsOf(a) == unitsOf(b); }, hash, describe};

CFStringRef newString(std::u16string units, const char* where) {
  auto* string = new String{std::move(units), {}};
  // Of the string's own storage, which stays where it is from here on.
  string->units = string->owned;
  return static_cast<CFStringRef>(createObject(stringType, string, where));
}

CFStringRef newString(std::string_view utf8, const char* where) { return newString(*decode(utf8, true), where); }

}  // namespace standins

using namespace standins;

extern "C" {

// developer.apple.com/documentation/corefoundation/cfstringgettypeid()
CFTypeID CFStringGetTypeID(void) { return stringType; }

// developer.apple.com/documentation/corefoundation/cfstringgetlength(_:): in UTF-16 units.
CFIndex CFStringGetLength(CFStringRef theString) {
  return static_cast<CFIndex>(payloadAs<String>(theString, stringType, "CFStringGetLength").units.size());
}

// developer.apple.com/documentation/corefoundation/cfstringgetbytes(_:_:_:_:_:_:_:_:)
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
  const std::u16string_view units = payloadAs<String>(theString, stringType, "CFStringGetBytes").units;
  checkEncoding(encoding, "CFStringGetBytes");
  if (isExternalRepresentation) stop("CFStringGetBytes: the external representation is not played here");
  // "The specified range must not exceed the length of the string."
  if (range.location < 0 || range.length < 0 || range.location > static_cast<CFIndex>(units.size()) - range.length)
    stop("CFStringGetBytes: the range exceeds the string");
  const CFIndex end = range.location + range.length;
  CFIndex at = range.location;
  CFIndex used = 0;
  while (at < end) {
    const Character c = characterAt(units, at, end);
    utf8proc_uint8_t bytes[4];
    CFIndex size = 0;
    if (isHigh(c.code) || isLow(c.code)) {
      // choices.h: lone-surrogate.
      if (lossByte == 0) break;
      bytes[0] = lossByte;
      size = 1;
    } else {
      size = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c.code), bytes);
    }
    // Without a buffer the conversion is only measured, whatever maxBufLen.
    if (buffer != nullptr) {
      if (size > maxBufLen - used) break;
      std::memcpy(buffer + used, bytes, static_cast<std::size_t>(size));
    }
    used += size;
    at += c.units;
  }
  if (usedBufLen != nullptr) *usedBufLen = used;
  return at - range.location;
}

// developer.apple.com/documentation/corefoundation/cfstringcreatewithbytes(_:_:_:_:_:)
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
  checkAllocator(alloc, "CFStringCreateWithBytes");
  checkEncoding(encoding, "CFStringCreateWithBytes");
  if (isExternalRepresentation) stop("CFStringCreateWithBytes: the external representation is not played here");
  if (numBytes < 0 || (bytes == nullptr && numBytes > 0)) stop("CFStringCreateWithBytes: no bytes to read");
  // Bytes that are not valid in the encoding give no string.
  std::optional<std::u16string> units =
      decode(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(numBytes)), false);
  if (!units) return nullptr;
  return newString(std::move(*units), "CFStringCreateWithBytes");
}

// developer.apple.com/documentation/corefoundation/cfstringcreatewithcharacters(_:_:_:)
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars) {
  checkAllocator(alloc, "CFStringCreateWithCharacters");
  if (numChars < 0 || (chars == nullptr && numChars > 0)) stop("CFStringCreateWithCharacters: no characters to read");
  std::u16string units;
  if (numChars > 0) units.assign(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(numChars));
  return newString(std::move(units), "CFStringCreateWithCharacters");
}

}  // extern "C"
