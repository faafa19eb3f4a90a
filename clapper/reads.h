// What clapper reads of Premiere, also for snapshot: which application is
// Premiere, and the attributes that a run reads of its elements.
#pragma once

#include <array>
#include <string_view>

namespace clapper {

// Bundle identifiers of every Premiere Pro release begin with this.
constexpr const char* premierePrefix = "com.adobe.PremierePro";

// Every attribute that a run reads of Premiere's elements, here and
// through ax, for snapshot to write where the Mac could not list them; a
// test holds it to what the runs of every scenario read.
constexpr std::array<std::string_view, 14> readAttributes = {
    "AXRole",    "AXSubrole", "AXTitle",    "AXDescription",   "AXValue",           "AXHelp",
    "AXEnabled", "AXModal",   "AXWindows",  "AXMenuBar",       "AXChildren",        "AXDefaultButton",
    "AXMenuItemCmdChar",      "AXMenuItemCmdModifiers"};

}  // namespace clapper
