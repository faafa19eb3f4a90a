#include "clapper/shortcut.h"

#include "clapper/menu.h"
#include "clapper/premiere.h"

namespace clapper {

Element shortcut(bool deselect) {
  const std::int64_t wanted = deselect ? deselectAllModifiers : selectAllModifiers;
  for (const MenuEntry& entry : menuItems()) {
    std::optional<ax::Value> key = ax::attr(entry.item, "AXMenuItemCmdChar");
    if (!key) continue;
    auto* character = std::get_if<std::string>(&key->data);
    if (!character || upper(*character) != selectAllKey) continue;
    std::optional<ax::Value> modifiers = ax::attr(entry.item, "AXMenuItemCmdModifiers");
    if (!modifiers) continue;
    auto* number = std::get_if<std::int64_t>(&modifiers->data);
    if (number && *number == wanted) return entry.item;
  }
  return {};
}

}  // namespace clapper
