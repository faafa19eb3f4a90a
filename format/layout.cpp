#include "format/layout.h"

namespace format {

namespace {

constexpr std::size_t none = std::string_view::npos;

// Past the scalar (or key) that begins at at; none when the line does not
// yet hold its end.
std::size_t scalarEnd(std::string_view v, std::size_t at, bool whole) {
  if (v[at] == '"') {
    for (std::size_t i = at + 1; i < v.size(); i += v[i] == '\\' ? 2 : 1) {
      if (v[i] == '"') return i + 1;
    }
    return none;
  }
  for (std::size_t i = at; i < v.size(); ++i) {
    if (v[i] == ',' || v[i] == ']' || v[i] == '}') return i;
  }
  return whole ? v.size() : none;
}

// Past the container that begins at at, when it takes at most room bytes
// and the line holds it; else none. Only its first room bytes are looked at.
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
  return none;
}

// After a value: the next item of the container it is in, or that container's end.
Layout::Next after(const Layout& l) { return l.open.empty() ? Layout::Next::done : Layout::Next::after; }

void lay(Layout& l, std::string& text, bool whole) {
  const std::string_view v = l.line;
  for (;;) {
    const std::size_t left = v.size() - l.at;
    switch (l.next) {
      case Layout::Next::done:
        return;
      case Layout::Next::value: {
        if (left == 0) return;
        const char bracket = v[l.at];
        if (bracket != '{' && bracket != '[') {
          const std::size_t end = scalarEnd(v, l.at, whole);
          if (end == none) return;
          text.append(v.substr(l.at, end - l.at));
          l.at = end;
          l.next = after(l);
          break;
        }
        if (left < 2) return;
        const std::size_t room = l.column < width ? width - l.column : 0;
        std::size_t end = v[l.at + 1] == '}' || v[l.at + 1] == ']' ? l.at + 2 : endWithin(v, l.at, room);
        if (end == none && left <= room && !whole) return;  // not enough of it to tell
        if (end != none) {
          text.append(v.substr(l.at, end - l.at));
          l.at = end;
          l.next = after(l);
          break;
        }
        text += bracket;
        text += '\n';
        l.open.push_back({bracket, l.depth});
        ++l.at;
        l.next = bracket == '{' ? Layout::Next::key : Layout::Next::item;
        break;
      }
      case Layout::Next::item:
      case Layout::Next::key: {
        const Layout::Open& o = l.open.back();
        const auto indent = static_cast<std::size_t>(o.depth) + 1;
        std::size_t key = l.at;
        if (l.next == Layout::Next::key) {
          if (left == 0) return;
          const std::size_t end = scalarEnd(v, l.at, whole);
          if (end == none || end + 2 > v.size()) return;
          key = end + 2;  // and ": "
        }
        text.append(indent, ' ');
        text.append(v.substr(l.at, key - l.at));
        l.column = indent + key - l.at;
        l.depth = o.depth + 1;
        l.at = key;
        l.next = Layout::Next::value;
        break;
      }
      case Layout::Next::after: {
        if (left == 0) return;
        const Layout::Open o = l.open.back();
        if (v[l.at] == ',') {
          if (left < 2) return;
          text += ",\n";
          l.at += 2;
          l.next = o.bracket == '{' ? Layout::Next::key : Layout::Next::item;
          break;
        }
        text += '\n';
        text.append(static_cast<std::size_t>(o.depth), ' ');
        text += v[l.at];
        ++l.at;
        l.open.pop_back();
        l.next = after(l);
        break;
      }
    }
  }
}

}  // namespace

void start(Layout& l, const std::string& text, int depth) {
  l.line.clear();
  l.at = 0;
  l.open.clear();
  l.next = Layout::Next::value;
  l.column = text.size() - (text.rfind('\n') + 1);
  l.depth = depth;
}

void pump(Layout& l, std::string& text) {
  lay(l, text, false);
  // What is laid out leaves the line, once it is most of it.
  if (l.at >= 1 << 16 && l.at >= l.line.size() / 2) {
    l.line.erase(0, l.at);
    l.at = 0;
  }
}

void finish(Layout& l, std::string& text) {
  lay(l, text, true);
  l.line.clear();
  l.at = 0;
}

void layOut(std::string_view value, std::string& text, int depth) {
  Layout l;
  start(l, text, depth);
  l.line = value;
  finish(l, text);
}

}  // namespace format
