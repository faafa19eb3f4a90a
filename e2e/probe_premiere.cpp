// The --premiere rows of e2e/probe: what a running Premiere shows of what
// clapper relies on, read only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ax/attributes.h"
#include "clapper/premiere.h"
#include "e2e/probe.h"
#include "platform/platform.h"

namespace e2e {
namespace {

// A running Premiere (not the fixture), read only and never pressed, with
// the messaging timeout that clapper sets; none when no Premiere runs.
struct Running {
  Element app;
  std::string bundle;
};

std::optional<Running> premiere() {
  const auto app = running([](const platform::Application& a) {
    const std::string bundle = platform::bundleIdentifier(a).value_or("");
    return bundle.rfind(clapper::premierePrefix, 0) == 0 && bundle != fixtureBundle;
  });
  if (!app) return std::nullopt;
  Running p{platform::createApplication(platform::processIdentifier(*app)), platform::bundleIdentifier(*app).value_or("")};
  platform::setMessagingTimeout(p.app, clapper::messagingTimeout);
  return p;
}

std::string modal(const Element& window) {
  const platform::Read read = platform::copyAttribute(window, "AXModal");
  if (const bool* on = std::get_if<bool>(&read.value.data)) return *on ? "true" : "false";
  return "(" + described(read) + ")";
}

// Where an element stands in the window list, as clapper tells windows apart.
std::string position(const Element& e, const ax::Elements& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (platform::same(e, list[i])) return "window " + std::to_string(i);
  }
  return "not in AXWindows";
}

std::string window(const Element& w) {
  return ax::role(w) + "/" + ax::str(w, "AXSubrole") + " \"" + ax::title(w) + "\" AXModal " + modal(w);
}

// What a running Premiere shows of Synchronize, with the menu closed and
// Premiere in front or behind as it stands.
Row synchronizeRow(const std::optional<Running>& p) {
  Row row = ask("premiere-synchronize", false,
          "Premiere's Synchronize item is found by clapper's pattern in its menus, normally the Clip menu, and its "
          "AXEnabled can be read with the menu closed, also while Premiere is in the background.");
  if (!p) {
    row.seen = "not measured: no Premiere runs";
    return row;
  }
  const auto front = frontmost(p->app);
  const clapper::Pattern sync = clapper::compile(clapper::syncPattern);
  const auto start = Clock::now();
  row.seen = p->bundle + ", " + (front ? (*front ? "in front" : "in the background") : "AXFrontmost unreadable") + ": ";
  for (const Element& top : ax::kids(element(p->app, "AXMenuBar"))) {
    for (const Element& menu : ax::kids(top)) {
      for (const Element& item : ax::kids(menu)) {
        if (row.holds || !clapper::search(sync, ax::title(item))) continue;
        const auto value = ax::attr(item, "AXEnabled");
        const auto on = value ? ax::boolean(*value) : std::nullopt;
        row.holds = true;
        row.seen += "\"" + ax::title(item) + "\" in the menu \"" + ax::title(top) + "\", AXEnabled " +
                    (on ? (*on ? "true" : "false") : "unreadable") + " with the menu closed";
      }
    }
  }
  if (!row.holds) {
    row.holds = false;
    row.seen += "no Synchronize item in the menus";
  }
  row.seen += "; the walk took " + fixed(since(start));
  return row;
}

// Premiere's windows as clapper sees them.
Row windowsRow(const std::optional<Running>& p) {
  Row row = ask("premiere-windows", false,
          "Premiere's windows are AXWindow/AXStandardWindow with an AXMainWindow, as the scenarios played before "
          "Premiere 2024; public reports say AXLayoutArea, subroles like AXFloatingWindow and no AXMainWindow "
          "(the scenarios *-layout-area-*, README: Open risks).");
  if (!p) {
    row.seen = "not measured: no Premiere runs";
    return row;
  }
  const ax::Elements list = ax::windows(p->app);
  row.holds = !list.empty();
  for (std::size_t i = 0; i < list.size(); ++i) {
    row.seen += (i ? "; " : "") + std::string("window ") + std::to_string(i) + ": " + window(list[i]);
    if (ax::role(list[i]) != "AXWindow") row.holds = false;
  }
  if (list.empty()) row.seen = "AXWindows: " + described(platform::copyAttribute(p->app, "AXWindows"));
  for (const char* name : {"AXMainWindow", "AXFocusedWindow"}) {
    const platform::Read read = platform::copyAttribute(p->app, name);
    const Element* e = std::get_if<Element>(&read.value.data);
    row.seen += std::string("; ") + name + ": " + (e ? window(*e) + ", " + position(*e, list) : described(read));
    if (!e && std::string(name) == "AXMainWindow") row.holds = false;
  }
  return row;
}

// Select All and Deselect All by their command keys, as clapper finds them.
Row shortcutsRow(const std::optional<Running>& p) {
  Row row = ask("premiere-shortcuts", false,
          "Premiere's Select All and Deselect All carry AXMenuItemCmdChar A with AXMenuItemCmdModifiers 0 and 1 "
          "(Command-A, Shift-Command-A).");
  if (!p) {
    row.seen = "not measured: no Premiere runs";
    return row;
  }
  bool plain = false, shifted = false;
  for (const Element& top : ax::kids(element(p->app, "AXMenuBar"))) {
    for (const Element& menu : ax::kids(top)) {
      for (const Element& item : ax::kids(menu)) {
        const platform::Read key = platform::copyAttribute(item, "AXMenuItemCmdChar");
        const auto* text = std::get_if<std::string>(&key.value.data);
        if (text == nullptr || (*text != "A" && *text != "a")) continue;
        const platform::Read mods = platform::copyAttribute(item, "AXMenuItemCmdModifiers");
        const auto* number = std::get_if<std::int64_t>(&mods.value.data);
        if (number && *number == 0) plain = true;
        if (number && *number == 1) shifted = true;
        row.seen += std::string(row.seen.empty() ? "" : "; ") + "\"" + ax::title(item) + "\" in \"" + ax::title(top) +
                    "\": AXMenuItemCmdChar \"" + *text + "\", AXMenuItemCmdModifiers " + described(mods);
      }
    }
  }
  if (row.seen.empty()) row.seen = "no item with the command key A";
  row.holds = plain && shifted;
  return row;
}

}  // namespace

std::vector<Row> premiereRows() {
  const auto found = premiere();
  return {windowsRow(found), synchronizeRow(found), shortcutsRow(found)};
}

}  // namespace e2e
