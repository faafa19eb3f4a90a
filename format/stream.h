// The file as it is written: text that goes to a stream in large pieces,
// with its bytes counted; without a stream it is only counted.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "format/json.h"

namespace format {

struct Stream {
  std::ostream* out = nullptr;
  std::size_t bytes = 0;
  std::string text{};  // what goes to out next

  void flush() {
    if (out != nullptr) out->write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  }
  void put(std::string_view s) {
    bytes += s.size();
    if (out == nullptr) return;
    text.append(s);
    if (text.size() >= 1 << 16) flush();
  }
  void string(std::string_view s) {
    if (out == nullptr) {
      bytes += stringBytes(s);
      return;
    }
    const std::size_t before = text.size();
    appendString(text, s);
    bytes += text.size() - before;
  }
  void number(std::int64_t n) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void number(double x) {
    std::string scratch;
    appendNumber(scratch, x);
    put(scratch);
  }
};

}  // namespace format
