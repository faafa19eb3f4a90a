// Numbers as the shortest decimal text that reads back as the same number:
// 3, 0.5, 1.234567. Plain C++, not a boundary function: every layer may use it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace platform {

// The fewest significant digits that read back as the same float or double,
// written without an exponent; inf and nan as the C library writes them.
// (Floating-point to_chars is missing from the macOS 12 C++ library.)
template <class T>
std::string shortestDecimal(T value) {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
  const double d = static_cast<double>(value);
  const auto readsBack = [&](const char* text) {
    if constexpr (std::is_same_v<T, float>) {
      return std::strtof(text, nullptr) == value;
    } else {
      return std::strtod(text, nullptr) == value;
    }
  };
  constexpr int maxDigits = std::numeric_limits<T>::max_digits10;
  char digits[40];
  int precision = 1;
  for (; precision <= maxDigits; ++precision) {
    std::snprintf(digits, sizeof digits, "%.*e", precision - 1, d);
    if (readsBack(digits)) break;
  }
  if (!std::isfinite(d)) return digits;
  const int exponent = std::atoi(std::strchr(digits, 'e') + 1);
  const int decimals = std::max(0, std::min(precision, maxDigits) - 1 - exponent);
  std::string out(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, d)) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%.*f", decimals, d);
  out.pop_back();
  return out;
}

}  // namespace platform
