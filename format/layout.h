// The layout of the files that a trace writes: a value on one line where it
// fits in the width, its items one to a line, indented, where it does not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace format {

constexpr std::size_t width = 120;

// A value given as one line (items parted by ", ", a key and its value by
// ": ") and laid out where the last line of a text goes on with it: as it
// is when it ends within width of that line's start, else its items one to
// a line, depth + 1 blanks in, each laid out alike, and its closing bracket
// on a line of its own, depth blanks in. Scalars and empty containers stay
// on one line whatever their length.
//
// The line may be handed over in parts: what is laid out leaves it, so that
// a large value is never held whole twice.
struct Layout {
  struct Open {
    char bracket;
    int depth;
  };
  enum class Next { value, key, item, after, done };
  std::string line{};  // what is not laid out yet, from at
  std::size_t at = 0;
  Next next = Next::done;
  std::size_t column = 0;  // of the value next
  int depth = 0;           // of the value next
  std::vector<Open> open{};  // the containers broken over lines
};

// A value begins after the text so far, depth levels in.
void start(Layout& layout, const std::string& text, int depth);
// Appends to text what the line so far lays out.
void pump(Layout& layout, std::string& text);
// The line is whole: appends the rest of the value.
void finish(Layout& layout, std::string& text);

// All of a value at once.
void layOut(std::string_view value, std::string& text, int depth);

}  // namespace format
