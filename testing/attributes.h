// Test equipment: the attribute names that an element on a Mac can have. A
// scenario that names another (AXRol for AXRole) plays an element whose
// attribute is missing, which a run reads as -25205 and gets past unseen,
// so the scenario tests fail it instead.
#pragma once

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// One list. A name that a capture of a real Premiere shows and that is not
// here is added, with where it was seen.
inline constexpr std::string_view macAttributes[] = {
    // Apple's, every attribute of AXAttributeConstants.h (HIServices) but the
    // parameterized ones, in the header's order.
    "AXRole", "AXSubrole", "AXRoleDescription", "AXHelp", "AXTitle", "AXValue", "AXValueDescription", "AXMinValue",
    "AXMaxValue", "AXValueIncrement", "AXAllowedValues", "AXPlaceholderValue", "AXEnabled", "AXElementBusy",
    "AXFocused", "AXParent", "AXChildren", "AXSelectedChildren", "AXVisibleChildren", "AXWindow", "AXTopLevelUIElement",
    "AXPosition", "AXSize", "AXFrame", "AXOrientation", "AXDescription", "AXSelectedText", "AXSelectedTextRange",
    "AXSelectedTextRanges", "AXVisibleCharacterRange", "AXNumberOfCharacters", "AXSharedTextUIElements",
    "AXSharedCharacterRange", "AXSharedFocusElements", "AXInsertionPointLineNumber", "AXMain", "AXMinimized",
    "AXCloseButton", "AXZoomButton", "AXMinimizeButton", "AXToolbarButton", "AXFullScreenButton", "AXProxy",
    "AXGrowArea", "AXModal", "AXDefaultButton", "AXCancelButton", "AXMenuItemCmdChar", "AXMenuItemCmdVirtualKey",
    "AXMenuItemCmdGlyph", "AXMenuItemCmdModifiers", "AXMenuItemMarkChar", "AXMenuItemPrimaryUIElement", "AXMenuBar",
    "AXWindows", "AXFrontmost", "AXHidden", "AXMainWindow", "AXFocusedWindow", "AXFocusedUIElement", "AXExtrasMenuBar",
    "AXHeader", "AXEdited", "AXValueWraps", "AXTabs", "AXTitleUIElement", "AXHorizontalScrollBar",
    "AXVerticalScrollBar", "AXOverflowButton", "AXFilename", "AXExpanded", "AXSelected", "AXSplitters",
    "AXNextContents", "AXDocument", "AXDecrementButton", "AXIncrementButton", "AXPreviousContents", "AXContents",
    "AXIncrementor", "AXHourField", "AXMinuteField", "AXSecondField", "AXAMPMField", "AXDayField", "AXMonthField",
    "AXYearField", "AXColumnTitles", "AXURL", "AXLabelUIElements", "AXLabelValue", "AXShownMenuUIElement",
    "AXServesAsTitleForUIElements", "AXLinkedUIElements", "AXRows", "AXVisibleRows", "AXSelectedRows", "AXColumns",
    "AXVisibleColumns", "AXSelectedColumns", "AXSortDirection", "AXIndex", "AXDisclosing", "AXDisclosedRows",
    "AXDisclosedByRow", "AXDisclosureLevel", "AXMatteHole", "AXMatteContentUIElement", "AXMarkerUIElements", "AXUnits",
    "AXUnitDescription", "AXMarkerType", "AXMarkerTypeDescription", "AXIsApplicationRunning", "AXSearchButton",
    "AXClearButton", "AXFocusedApplication", "AXRowCount", "AXColumnCount", "AXOrderedByRow", "AXWarningValue",
    "AXCriticalValue", "AXSelectedCells", "AXVisibleCells", "AXRowHeaderUIElements", "AXColumnHeaderUIElements",
    "AXRowIndexRange", "AXColumnIndexRange", "AXHorizontalUnits", "AXVerticalUnits", "AXHorizontalUnitDescription",
    "AXVerticalUnitDescription", "AXHandles", "AXText", "AXVisibleText", "AXIsEditable", "AXIdentifier",
    "AXAlternateUIVisible",
    // Not in the header, but listed by AppKit's windows and applications, as
    // the window managers that read them report.
    "AXFullScreen", "AXEnhancedUserInterface",
    // Premiere's own: none seen yet, since no capture of a real Premiere has
    // come back (README, "Open risks").
};

inline bool macAttribute(std::string_view name) {
  return std::find(std::begin(macAttributes), std::end(macAttributes), name) != std::end(macAttributes);
}

inline void unknownAttributes(const nlohmann::json& value, const std::string& place,
                              std::vector<std::string>& problems) {
  if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i)
      unknownAttributes(value[i], place + "[" + std::to_string(i) + "]", problems);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [key, item] : value.items()) {
    if (place.empty() && key == "expect") continue;
    const std::string here = place.empty() ? key : place + "." + key;
    if (key.starts_with("AX") && !macAttribute(key)) problems.push_back(here + ": no Mac has this attribute");
    if (key == "attr" && item.is_string() && !macAttribute(item.get<std::string>()))
      problems.push_back(here + ": no Mac has the attribute " + item.get<std::string>());
    unknownAttributes(item, here, problems);
  }
}

// One line for each attribute name of the scenario that is not a Mac's:
// a node's AX... key, or a rule's "attr", with its place
// ("apps[0].ui.AXRol: no Mac has this attribute"). expect is left alone.
inline std::vector<std::string> unknownAttributes(const nlohmann::json& scenario) {
  std::vector<std::string> problems;
  unknownAttributes(scenario, "", problems);
  return problems;
}

}  // namespace test
