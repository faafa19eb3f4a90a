// The layout of the files that a trace writes: a value on one line where it
// fits in the width, its items one to a line, indented, where it does not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace format {

constexpr std::size_t width = 120;

// Appends value, given as one line (items parted by ", ", a key and its
// value by ": "), to text, where the last line of text goes on with it: as
// it is when it ends within width of that line's start, else its items one
// to a line, depth + 1 blanks in, each laid out alike, and its closing
// bracket on a line of its own, depth blanks in. Scalars and empty
// containers stay on one line whatever their length.
void layOut(std::string_view value, std::string& text, int depth);

}  // namespace format
