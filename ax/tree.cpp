#include "ax/tree.h"

namespace ax {

static void collect(const Element& element, int depth, int max, Elements& out) {
  if (depth > max || out.size() >= allLimit) return;
  out.push_back(element);
  for (const Element& child : kids(element)) collect(child, depth + 1, max, out);
}

Elements all(const Element& element, int depth, int max) {
  Elements out;
  collect(element, depth, max, out);
  return out;
}

void describe(const Element& element, std::vector<std::string>& dump, int depth) {
  if (depth > describeDepth || dump.size() > dumpLimit) return;
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += role(element);
  if (std::string subrole = str(element, "AXSubrole"); !subrole.empty()) line += "/" + subrole;
  for (const char* name : {"AXTitle", "AXDescription", "AXHelp"}) {
    if (std::string s = str(element, name); !s.empty()) {
      line += " ";
      line += name;
      line += "=\"" + s + "\"";
    }
  }
  if (std::optional<Value> value = attr(element, "AXValue")) line += " value=" + text(*value);
  if (!enabled(element)) line += " (disabled)";
  dump.push_back(std::move(line));
  for (const Element& child : kids(element)) describe(child, dump, depth + 1);
}

}  // namespace ax
