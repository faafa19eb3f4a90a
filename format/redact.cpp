#include "format/redact.h"

#include <utf8proc.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "clapper/premiere.h"

namespace format {

namespace {

using Span = std::pair<std::size_t, std::size_t>;

// What clapper matches in text, in the order of the text.
std::vector<Span> kept(const std::string& text) {
  std::vector<Span> spans;
  for (const clapper::Titles* table :
       {&clapper::clipMenuNames(), &clapper::windowMenuNames(), &clapper::timelinesTitles(), &clapper::confirmLabels()}) {
    if (clapper::sameAsAny(text, *table)) return {{0, text.size()}};
  }
  // Compiled once: the patterns are clapper's, with its options.
  static const clapper::Pattern sync = clapper::compile(clapper::syncPattern);
  static const clapper::Pattern audio = clapper::compile(clapper::audioPattern);
  std::size_t from = 0;
  for (const clapper::Pattern* start : {&sync, &audio}) {
    if (const auto at = clapper::find(*start, text); at && at->first == 0) from = std::max(from, at->second);
  }
  if (clapper::startsWith(text, clapper::timelinePrefix)) from = std::max(from, std::string(clapper::timelinePrefix).size());
  if (from > 0) spans.emplace_back(0, from);
  for (std::size_t at = 0; at < text.size();) {
    const auto word = clapper::find(clapper::errorPattern(), text, at);
    if (!word || word->second == word->first) break;
    if (word->second > from) spans.emplace_back(std::max(word->first, from), word->second);
    at = word->second;
  }
  return spans;
}

bool letter(utf8proc_int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      return true;
    default:
      return false;
  }
}

bool digit(utf8proc_int32_t c) {
  const auto category = utf8proc_category(c);
  return category == UTF8PROC_CATEGORY_ND || category == UTF8PROC_CATEGORY_NL || category == UTF8PROC_CATEGORY_NO;
}

// Letters that begin, end or make up none of the words that clapper
// matches, so that a varied placeholder matches no more than the plain one.
constexpr char letters[] = "xzqjvw";
constexpr char digits[] = "0123456789";

// The n-th variant of a placeholder: its x and 0, from the last, counted
// as the digits of n. Empty when it has too few of them for n.
std::string varied(std::string text, int n) {
  for (std::size_t i = text.size(); i-- > 0 && n > 0;) {
    if (text[i] == 'x') {
      text[i] = letters[n % 6];
      n /= 6;
    } else if (text[i] == '0') {
      text[i] = digits[n % 10];
      n /= 10;
    }
  }
  return n == 0 ? text : std::string();
}

}  // namespace

std::string placeholder(const std::string& text) {
  const std::vector<Span> spans = kept(text);
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  auto span = spans.begin();
  utf8proc_ssize_t at = 0;
  while (at < size) {
    while (span != spans.end() && span->first < static_cast<std::size_t>(at)) ++span;
    if (span != spans.end() && static_cast<std::size_t>(at) == span->first) {
      out.append(text, span->first, span->second - span->first);
      at = static_cast<utf8proc_ssize_t>(span->second);
      ++span;
      continue;
    }
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, size - at, &c);
    if (n <= 0) {
      // Not UTF-8: a byte that says nothing of the text, and the next one is looked at.
      out += '?';
      ++at;
      continue;
    }
    if (letter(c)) {
      out += 'x';
    } else if (digit(c)) {
      out += '0';
    } else {
      out.append(text, static_cast<std::size_t>(at), static_cast<std::size_t>(n));
    }
    at += n;
  }
  return out;
}

bool redacted(const std::string& attribute, bool application) {
  if (application && attribute == "AXTitle") return false;
  return attribute != "AXRole" && attribute != "AXSubrole" && attribute != "AXRoleDescription" &&
         attribute != "AXMenuItemCmdChar";
}

const std::string& redact(Redaction& r, const std::string& text) {
  std::string key = clapper::normalized(text);
  if (const auto found = r.byText.find(key); found != r.byText.end()) return found->second;
  const std::string plain = placeholder(text);
  std::string chosen = plain;
  for (int& n = r.alike[plain]; !r.given.insert(clapper::normalized(chosen)).second;) {
    chosen = varied(plain, ++n);
    // Nothing left to vary: marked at the end, which no word of clapper's ends in.
    if (chosen.empty()) chosen = plain + std::string(static_cast<std::size_t>(n), '\'');
  }
  return r.byText.emplace(std::move(key), std::move(chosen)).first->second;
}

}  // namespace format
