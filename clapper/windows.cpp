#include "clapper/windows.h"

#include "clapper/first.h"
#include "clapper/menu.h"

namespace clapper {

bool isNew(const Element& window) {
  for (const Element& old : state.before) {
    if (platform::same(old, window)) return false;
  }
  return true;
}

Element dialog() {
  Elements list = ax::windows(state.app);
  if (Element titled = first(list, [](const Element& w) { return matches(ax::title(w)); })) return titled;
  return first(list, isNew);
}

}  // namespace clapper
