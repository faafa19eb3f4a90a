// Placeholders for the user's texts: what a redacted file holds instead of
// the titles, values and descriptions of elements and the sequence's name,
// chosen so that clapper takes the same path on them as on the texts.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace format {

// The text with every letter (and the marks that belong to it) made x,
// every digit 0 and every byte that is not UTF-8 ?; blanks, punctuation and
// symbols stay, and so do the words that clapper's tables match where they
// match: a title of the tables' whole, the beginning that the Synchronize,
// Audio and Timeline names match, and the error words wherever they stand.
std::string placeholder(const std::string& text);

// Whether a string of this attribute is replaced: every one but a role,
// subrole, role description and command character, which are the system's
// own and name nothing of the user's, and the application element's title.
bool redacted(const std::string& attribute, bool application = false);

// One placeholder for each text, as clapper tells texts apart (in NFC):
// texts that are the same get the same one wherever they stand, and
// texts that differ get placeholders that differ, with the letters and
// digits of a later one varied where they would be alike.
struct Redaction {
  std::unordered_map<std::string, std::string> byText;  // of each text in NFC
  std::unordered_set<std::string> given;               // in NFC
  std::unordered_map<std::string, int> alike;          // how often a placeholder came out so
};

const std::string& redact(Redaction& redaction, const std::string& text);

}  // namespace format
