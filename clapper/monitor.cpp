#include "clapper/monitor.h"

#include <algorithm>

#include "ax/actions.h"
#include "ax/identity.h"
#include "ax/tree.h"
#include "clapper/first.h"
#include "clapper/premiere.h"
#include "clapper/windows.h"

namespace clapper {

bool blocking(const Element& window) {
  std::string subrole = ax::str(window, "AXSubrole");
  for (const std::string& name : dialogSubroles()) {
    if (subrole == name) return true;
  }
  if (std::optional<ax::Value> modal = ax::attr(window, "AXModal")) {
    if (ax::boolean(*modal).value_or(false)) return true;
  }
  const std::vector<std::string>& roles = progressRoles();
  return bool(first(ax::all(window, 0, 6), [&](const Element& e) {
    const std::string r = ax::role(e);
    return std::find(roles.begin(), roles.end(), r) != roles.end();
  }));
}

std::string alertTextOf(const Element& window) {
  // The static texts first, then their labels: the reads in that order.
  Elements texts;
  for (const Element& element : ax::all(window, 0, 10)) {
    if (ax::role(element) == "AXStaticText") texts.push_back(element);
  }
  std::string text;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += " ";
    text += ax::label(texts[i]);
  }
  return text;
}

static void dismiss(const Element& alert) {
  Element button = first(ax::all(alert, 0, 10), [](const Element& e) { return ax::role(e) == "AXButton"; });
  if (button) {
    ax::press(button);
  } else {
    ax::key(state.pid, ax::returnKey);
  }
}

// A window that closed while it was examined reads as not blocking, and the
// one that took its place, an alert perhaps, was never looked at: settle only
// when the new windows are still exactly those examined.
static bool stillThere(const Elements& fresh) {
  std::optional<Elements> list = ax::windowList(state.app);
  if (!list) {
    ++state.busy;
    return false;
  }
  const ax::ElementSet seen = ax::elementSet(fresh);
  size_t count = 0;
  for (const Element& window : *list) {
    if (!isNew(window)) continue;
    ++count;
    if (!contains(seen, window)) return false;
  }
  return count == fresh.size();
}

bool settleCheck() {
  std::optional<Elements> list = ax::windowList(state.app);
  if (!list) {
    ++state.busy;
    return false;
  }
  Elements fresh, blockers;
  for (const Element& window : *list) {
    if (!isNew(window)) continue;
    fresh.push_back(window);
    if (blocking(window)) blockers.push_back(window);
  }
  if (blockers.empty()) return fresh.empty() || stillThere(fresh);
  for (const Element& window : blockers) {
    std::string text = alertTextOf(window);
    if (!search(errorPattern(), text)) continue;
    state.alertText = text;
    state.dump.clear();
    ax::describe(window, state.dump);
    dismiss(window);
    return true;
  }
  return false;
}

}  // namespace clapper
