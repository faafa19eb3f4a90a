// Premiere's menu bar and its Synchronize item.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clapper/state.h"

namespace clapper {

struct MenuEntry {
  std::string menu;  // title of the top-level menu, "" when unreadable
  Element item;
};

// The items of every menu and of their submenus, in menu-bar order.
std::vector<MenuEntry> menuItems();
// Whether a title names the Synchronize command (state.syncTitle).
bool matches(const std::string& title);
// The Synchronize item, preferring one in the Clip menu; logs each candidate.
Element findSync();

}  // namespace clapper
