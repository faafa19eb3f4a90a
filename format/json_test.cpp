// Scalars in the bytes the JSON library writes, by the fast way or its own.
#include "format/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

TEST(Json, StringsAndNumbersAsTheLibraryWritesThem) {
  for (const char* text : {"", "plain", "Клип", "a\"b", "back\\slash", "tab\t", "\x01", "\x7f", "bad \xff byte",
                           "cut \xe2\x82", "\xed\xa0\x80 surrogate", "\xf4\x90\x80\x80 past U+10FFFF"}) {
    std::string out;
    format::appendString(out, text);
    EXPECT_EQ(out, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) << text;
    EXPECT_EQ(format::stringBytes(text), out.size()) << text;
  }
  for (const double x : {0.0, -0.0, 0.1, 1.5, 2.0, 1e300, 1e-7, -3.25, 123456789.125}) {
    std::string out;
    format::appendNumber(out, x);
    EXPECT_EQ(out, nlohmann::json(x).dump()) << x;
  }
  for (const std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN, INT64_MAX}) {
    std::string out;
    format::appendNumber(out, n);
    EXPECT_EQ(out, nlohmann::json(n).dump());
  }
}

}  // namespace
