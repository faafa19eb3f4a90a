#include "format/json.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

namespace format {

namespace {

// What a byte starts in a JSON string: 0 itself, 1 an escape, 2 a
// sequence of UTF-8 to check.
constexpr std::array<unsigned char, 256> starts = [] {
  std::array<unsigned char, 256> kinds{};
  for (int c = 0; c < 256; ++c)
    kinds[static_cast<size_t>(c)] = c < 0x20 || c == '"' || c == '\\' ? 1 : c < 0x80 ? 0 : 2;
  return kinds;
}();

std::string dumped(std::string_view text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool plain(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (starts[c] == 0) {
      ++p;
      continue;
    }
    if (starts[c] == 1) return false;
    int more = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end - p <= more || p[1] < lo || p[1] > hi) return false;
    for (int k = 2; k <= more; ++k) {
      if (p[k] < 0x80 || p[k] > 0xBF) return false;
    }
    p += more + 1;
  }
  return true;
}

void appendString(std::string& out, std::string_view text) {
  if (!plain(text)) {
    out += dumped(text);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

std::size_t stringBytes(std::string_view text) { return plain(text) ? text.size() + 2 : dumped(text).size(); }

void appendNumber(std::string& out, std::int64_t n) {
  char text[24];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, n);
  out.append(text, static_cast<size_t>(end - text));
}

void appendNumber(std::string& out, double x) {
  // The library's own conversion, without the value and the serializer around it.
  char text[64];
  char* end = nlohmann::detail::to_chars(text, text + sizeof text, x);
  out.append(text, static_cast<size_t>(end - text));
}

}  // namespace format
