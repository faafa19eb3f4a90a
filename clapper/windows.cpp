#include "clapper/windows.h"

#include "clapper/first.h"
#include "clapper/menu.h"

namespace clapper {

bool isNew(const Element& window) { return !contains(state.before, window); }

Element dialog() {
  Elements list = ax::windows(state.app);
  if (Element titled = first(list, [](const Element& w) { return matches(ax::title(w)); })) return titled;
  return first(list, isNew);
}

}  // namespace clapper
