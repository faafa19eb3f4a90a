// The alert shown when the engine is missing, through osascript.
#pragma once

#include <string>
#include <vector>

namespace opener {

// The osascript arguments that show a critical alert; title and message
// travel as the run handler's arguments, never inside the script text.
std::vector<std::string> alertArgs(const std::string& title, const std::string& message);

// Shows the alert through the osascript at path and returns once it has
// been dismissed, or at once when osascript cannot be started.
void alert(const std::string& osascript, const std::string& title, const std::string& message);

}  // namespace opener
