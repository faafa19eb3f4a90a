/*
 * Turns text into placeholders one code point at a time, by Unicode category, and decides from
 * role and attribute which strings the scenario writer puts through that.
 */
#include "snapshot/redact.h"

#include <utf8proc.h>

namespace snapshot {

std::string placeholder(const std::string& text) {
  std::string out;
  // Enough for any input: a code point of n bytes gives one byte or the same n.
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t at = 0;
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  while (at < size) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, size - at, &c);
    if (n <= 0) {
      // Not UTF-8: a byte that says nothing of the text.
      out += '?';
      // Skips a single byte, so decoding resumes at the next: a stray FF before "a" gives "?x".
      ++at;
      continue;
    }
    switch (utf8proc_category(c)) {
      case UTF8PROC_CATEGORY_LU:
      case UTF8PROC_CATEGORY_LL:
      case UTF8PROC_CATEGORY_LT:
      case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO:
      case UTF8PROC_CATEGORY_MN:
      case UTF8PROC_CATEGORY_MC:
      case UTF8PROC_CATEGORY_ME:
        out += 'x';
        break;
      case UTF8PROC_CATEGORY_ND:
      case UTF8PROC_CATEGORY_NL:
      case UTF8PROC_CATEGORY_NO:
        out += '0';
        break;
      default:
        // Copies all n bytes, so a multi-byte sign such as № stays whole.
        out.append(text, static_cast<size_t>(at), static_cast<size_t>(n));
    }
    at += n;
  }
  return out;
}

bool redacted(const std::string& role, const std::string& attribute) {
  if (role == "AXWindow") return attribute == "AXTitle" || attribute == "AXDocument";
  if (role == "AXTextField" || role == "AXTextArea" || role == "AXComboBox" || role == "AXStaticText")
    return attribute != "AXRole" && attribute != "AXSubrole" && attribute != "AXRoleDescription";
  // Other roles, such as buttons and menu items, keep their strings.
  return false;
}

}  // namespace snapshot
