#include "clapper/text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <utf8proc.h>

#include <cstdlib>
#include <new>

namespace clapper {

// Out of memory inside PCRE2 or utf8proc: what operator new does then, so
// that the program ends as it would there (clapper/main.cpp).
[[noreturn]] static void outOfMemory() {
  if (const std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

static std::string nfc(const std::string& s) {
  utf8proc_uint8_t* out = nullptr;
  utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()), static_cast<utf8proc_ssize_t>(s.size()), &out,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (n == UTF8PROC_ERROR_NOMEM) outOfMemory();
  if (n < 0) return s;
  std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  std::free(out);
  return result;
}

static bool ascii(const std::string& s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// ASCII is its own NFC, and most titles are ASCII: no need to normalize them.
std::string normalized(const std::string& s) { return ascii(s) ? s : nfc(s); }

bool sameText(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (ascii(a) && ascii(b)) return false;
  return nfc(a) == nfc(b);
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return normalized(text).starts_with(normalized(prefix));
}

Titles titles(std::initializer_list<std::string> list) {
  Titles out;
  for (const std::string& name : list) out.nfc.push_back(normalized(name));
  return out;
}

bool sameAsAny(const std::string& text, const Titles& titles) {
  const std::string key = normalized(text);
  for (const std::string& name : titles.nfc) {
    if (key == name) return true;
  }
  return false;
}

std::string upper(const std::string& text) {
  std::string out;
  auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {  // not UTF-8: keep the byte
      out.push_back(static_cast<char>(*p));
      ++p;
      --left;
      continue;
    }
    utf8proc_uint8_t buffer[4];
    utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_toupper(cp), buffer);
    out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(m));
    p += n;
    left -= n;
  }
  return out;
}

Pattern compile(const std::string& pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  if (code == nullptr && error == PCRE2_ERROR_NOMEMORY) outOfMemory();
  Pattern p{std::shared_ptr<void>(code, [](void* c) { pcre2_code_free(static_cast<pcre2_code*>(c)); }), nullptr};
  if (code) {
    p.match = std::shared_ptr<void>(pcre2_match_data_create_from_pattern(code, nullptr),
                                    [](void* m) { pcre2_match_data_free(static_cast<pcre2_match_data*>(m)); });
    if (!p.match) outOfMemory();
  }
  return p;
}

bool search(const Pattern& pattern, const std::string& text) { return find(pattern, text).has_value(); }

std::optional<std::pair<std::size_t, std::size_t>> find(const Pattern& pattern, const std::string& text,
                                                         std::size_t from) {
  auto* code = static_cast<pcre2_code*>(pattern.code.get());
  auto* match = static_cast<pcre2_match_data*>(pattern.match.get());
  if (!code || !match || from > text.size()) return std::nullopt;
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0, match, nullptr);
  if (rc >= 0) {
    const PCRE2_SIZE* at = pcre2_get_ovector_pointer(match);
    return std::make_pair(static_cast<std::size_t>(at[0]), static_cast<std::size_t>(at[1]));
  }
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  // No answer is not "no match": a search that ran out of memory (or of the
  // heap a match may take; these patterns backtrack too little to reach any
  // other limit) must not turn a Synchronize item or an error alert away.
  outOfMemory();
}

}  // namespace clapper
