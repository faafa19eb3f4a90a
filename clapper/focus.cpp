#include "clapper/focus.h"

#include <utility>

#include "ax/actions.h"
#include "clapper/menu.h"
#include "clapper/premiere.h"
#include "clapper/report.h"

namespace clapper {

static bool isTimelines(const MenuEntry& entry, const std::string& title) {
  if (sameAsAny(title, timelinesTitles())) return true;
  // The prefix first: it rules out nearly every entry without normalizing its menu's title.
  return startsWith(title, timelinePrefix) && sameAsAny(entry.menu, windowMenuNames());
}

void focusTimeline() {
  for (const MenuEntry& entry : menuItems()) {
    std::string title = ax::title(entry.item);
    if (!isTimelines(entry, title)) continue;
    Elements children = ax::kids(entry.item);
    if (children.empty()) continue;
    std::vector<std::pair<Element, std::string>> found;  // each line with the title it was matched by
    for (const Element& line : ax::kids(children.front())) {
      // An empty name is no sequence: no untitled line is taken for it. The
      // test stays inside the loop so that the submenu's lines are still
      // read, as the workflow reads them; above it, a run would read less.
      if (state.sequence.empty()) continue;
      std::string name = ax::title(line);
      if (sameText(name, state.sequence)) found.emplace_back(line, std::move(name));
    }
    if (found.size() == 1) {
      log("focus " + title + " → " + found.front().second);
      ax::press(found.front().first);
      platform::sleep(focusPause);
      return;
    }
    if (found.size() > 1) {
      log("focus: " + std::to_string(found.size()) + " open lines are named \"" + state.sequence + "\"");
    }
  }
  if (state.focusKeySent) {
    log("focus: shift+3 already sent");
    return;
  }
  state.focusKeySent = true;
  log("focus shift+3");
  ax::key(state.pid, ax::key3, true);
  platform::sleep(focusPause);
}

}  // namespace clapper
