// Placeholders for the text that names a user's projects and clips.
#pragma once

#include <string>

namespace snapshot {

// The same number of code points: letters (and the marks that belong to
// them) become x, digits 0; spaces, punctuation and symbols stay.
std::string placeholder(const std::string& text);

// Whether a string attribute of an element with this role is replaced:
// a window's title and document, and every string of a text field or a
// static text but its role, subrole and role description.
bool redacted(const std::string& role, const std::string& attribute);

}  // namespace snapshot
