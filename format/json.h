// Scalars as the format writes them: strings, keys and numbers in the
// bytes that the JSON library gives them, appended to a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace format {

// Whether text goes into the file as it is, between quotes: no escape, no
// byte that is not well-formed UTF-8 (which the library replaces).
bool plain(std::string_view text);

// Appends text quoted, escaped and with its bad bytes replaced.
void appendString(std::string& out, std::string_view text);
// The bytes that appendString appends.
std::size_t stringBytes(std::string_view text);

void appendNumber(std::string& out, std::int64_t n);
// The shortest text that reads back as x; x is finite.
void appendNumber(std::string& out, double x);

}  // namespace format
