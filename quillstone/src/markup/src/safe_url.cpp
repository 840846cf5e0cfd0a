/*
 * Gathers the lower-cased scheme one character at a time until some character settles the answer;
 * only a ":" after a non-empty scheme that is not in the list gives false.
 */
#include "quillstone/markup/safe_url.h"

#include <array>
#include <string>

namespace quillstone::markup {
namespace {

constexpr std::array<std::string_view, 3> kSafeSchemes = {"http", "https", "mailto"};

bool is_scheme_char(char c, bool first) {
  bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first)
    return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

bool is_safe_url(std::string_view url) {
  size_t start = 0;
  // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
  // be skipped as controls.
  while (start < url.size() && static_cast<unsigned char>(url[start]) <= 0x20)
    ++start;
  std::string scheme;
  for (size_t i = start; i < url.size(); ++i) {
    char c = url[i];
    if (c == '\t' || c == '\n' || c == '\r')
      continue;
    if (c == ':') {
      if (scheme.empty())
        return true; // ":x" is a relative path
      for (std::string_view safe : kSafeSchemes)
        if (scheme == safe)
          return true;
      return false;
    }
    // An empty `scheme` means the first character, which must be a letter: "1x:y" stops at "1" and
    // counts as relative.
    if (c == '/' || c == '?' || c == '#' || c == '\\' || !is_scheme_char(c, scheme.empty()))
      return true; // no scheme: a relative reference or a fragment
    scheme += lower(c);
  }
  return true;
}

} // namespace quillstone::markup
