#include "clapper/menu.h"

#include "clapper/premiere.h"
#include "clapper/report.h"

namespace clapper {

std::vector<MenuEntry> menuItems() {
  std::vector<MenuEntry> entries;
  std::optional<ax::Value> bar = ax::attr(state.app, "AXMenuBar");
  if (!bar) return entries;
  auto* barElement = std::get_if<Element>(&bar->data);
  if (!barElement) return entries;
  for (const Element& top : ax::kids(*barElement)) {
    std::string menu = ax::title(top);
    for (const Element& list : ax::kids(top)) {
      for (const Element& item : ax::kids(list)) {
        entries.push_back({menu, item});
        for (const Element& submenu : ax::kids(item)) {
          for (const Element& subitem : ax::kids(submenu)) entries.push_back({menu, subitem});
        }
      }
    }
  }
  return entries;
}

bool matches(const std::string& title) { return search(state.syncTitle, title); }

Element findSync() {
  std::vector<MenuEntry> candidates;
  for (MenuEntry& entry : menuItems()) {
    if (matches(ax::title(entry.item)) && ax::kids(entry.item).empty()) candidates.push_back(std::move(entry));
  }
  if (candidates.empty()) return {};
  for (const MenuEntry& candidate : candidates) {
    std::string line = "menu " + candidate.menu + " → " + ax::title(candidate.item);
    if (!ax::enabled(candidate.item)) line += " (disabled)";
    // findSync runs on every poll while the run waits for the item: without
    // this, each poll would log the same candidate again. Only the last line
    // is compared, as the workflow has it: two candidates are logged every time.
    if (state.steps.empty() || !sameText(state.steps.back(), line)) log(line);
  }
  for (const MenuEntry& candidate : candidates) {
    if (sameAsAny(candidate.menu, clipMenuNames())) return candidate.item;
  }
  return candidates.front().item;
}

}  // namespace clapper
