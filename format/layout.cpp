#include "format/layout.h"

namespace format {

namespace {

// Past the scalar (or key) that begins at at.
std::size_t scalarEnd(std::string_view v, std::size_t at) {
  if (v[at] == '"') {
    std::size_t i = at + 1;
    while (v[i] != '"') i += v[i] == '\\' ? 2 : 1;
    return i + 1;
  }
  std::size_t i = at;
  while (i < v.size() && v[i] != ',' && v[i] != ']' && v[i] != '}') ++i;
  return i;
}

// Past the container that begins at at, when it takes at most room bytes;
// else npos. Only its first room + 1 bytes are looked at.
std::size_t endWithin(std::string_view v, std::size_t at, std::size_t room) {
  const std::size_t last = room < v.size() - at ? at + room : v.size();
  int open = 0;
  for (std::size_t i = at; i < last; ++i) {
    const char c = v[i];
    if (c == '"') {
      ++i;
      while (i < last && v[i] != '"') i += v[i] == '\\' ? 2 : 1;
    } else if (c == '{' || c == '[') {
      ++open;
    } else if ((c == '}' || c == ']') && --open == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Lays out the value at at, which begins column bytes into its line;
// returns where it ends.
std::size_t lay(std::string_view v, std::size_t at, std::string& text, std::size_t column, int depth) {
  const char open = v[at];
  if (open != '{' && open != '[') {
    const std::size_t end = scalarEnd(v, at);
    text.append(v.substr(at, end - at));
    return end;
  }
  const std::size_t room = column < width ? width - column : 0;
  if (const std::size_t end = v[at + 1] == '}' || v[at + 1] == ']' ? at + 2 : endWithin(v, at, room);
      end != std::string_view::npos) {
    text.append(v.substr(at, end - at));
    return end;
  }
  const auto indent = static_cast<std::size_t>(depth) + 1;
  text += open;
  text += '\n';
  std::size_t i = at + 1;
  for (;;) {
    text.append(indent, ' ');
    std::size_t itemColumn = indent;
    if (open == '{') {
      const std::size_t key = scalarEnd(v, i) + 2;  // and ": "
      text.append(v.substr(i, key - i));
      itemColumn += key - i;
      i = key;
    }
    i = lay(v, i, text, itemColumn, depth + 1);
    if (v[i] != ',') break;
    text += ",\n";
    i += 2;
  }
  text += '\n';
  text.append(static_cast<std::size_t>(depth), ' ');
  text += v[i];
  return i + 1;
}

}  // namespace

void layOut(std::string_view value, std::string& text, int depth) {
  const std::size_t lineStart = text.rfind('\n') + 1;
  lay(value, 0, text, text.size() - lineStart, depth);
}

}  // namespace format
