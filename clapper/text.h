// Comparing Premiere's titles as text: equal under canonical equivalence,
// and the case-insensitive Unicode patterns that name commands.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace clapper {

// The text in NFC, as every comparison of titles takes it; bytes that are
// not UTF-8 leave it as it is.
std::string normalized(const std::string& text);
// Equal after both sides are put in NFC; bytes that are not UTF-8 compare as they are.
bool sameText(const std::string& a, const std::string& b);
bool startsWith(const std::string& text, const std::string& prefix);

// A fixed list of titles, kept in NFC so that a text is normalized once
// to be compared with all of them.
struct Titles {
  std::vector<std::string> nfc;
};
Titles titles(std::initializer_list<std::string> list);
// Whether text is the same (sameText) as one of titles.
bool sameAsAny(const std::string& text, const Titles& titles);
// Unicode upper case, code point by code point.
std::string upper(const std::string& text);

// A compiled regular expression: UTF, UCP and CASELESS, with the one match
// data block that every search of it uses (the run has one thread).
struct Pattern {
  std::shared_ptr<void> code;
  std::shared_ptr<void> match;
};

Pattern compile(const std::string& pattern);
// Searches the whole text; no match when the pattern did not compile. A
// search that cannot be answered (out of memory) ends as operator new does.
bool search(const Pattern& pattern, const std::string& text);
// Where the first match at or after from begins and ends, as search finds it.
std::optional<std::pair<std::size_t, std::size_t>> find(const Pattern& pattern, const std::string& text,
                                                         std::size_t from = 0);

}  // namespace clapper
