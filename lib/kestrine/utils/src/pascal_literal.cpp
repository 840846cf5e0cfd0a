/*
 * Turns UTF-8 text into a Pascal literal in at most two passes. The first checks whether the whole
 * text can be copied between one pair of quotes; if not, the second splits it into quoted runs and
 * character codes. Both passes read through decode, which marks bytes it rejects with kInvalid so
 * that write_code can tell them from code points.
 */
#include "kestrine/utils/pascal_literal.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

namespace kestrine {

namespace {

struct CodePointRange {
  char32_t first, last;
};

#include "unicode_tables.inc"

// Needs ranges sorted and not overlapping: upper_bound finds the first range starting after c, so
// only the one before it can contain c.
template <size_t N> bool in_ranges(const CodePointRange (&ranges)[N], char32_t c) {
  auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                             [](char32_t v, const CodePointRange &r) { return v < r.first; });
  return it != std::begin(ranges) && c <= std::prev(it)->last;
}

/// Decodes the character at `i`, advancing `i`; an ill-formed byte gives
/// `kInvalid | byte` and advances by one.
constexpr char32_t kInvalid = 0x80000000u;

char32_t decode(std::string_view s, size_t &i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (len == 0 || i + len > s.size())
    return kInvalid | b(i++);
  // The mask keeps the lead byte's payload. For E2 82 AC, 0xE2 & 0x0F gives 2, and the next two
  // bytes make it 0x82 and then 0x20AC.
  char32_t cp = c & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80)
      return kInvalid | b(i++);
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, such as C0 AF for 0x2F, and surrogates. Only the first byte is
  // consumed, so decoding resumes at the next one.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return kInvalid | b(i++);
  i += len;
  return cp;
}

void write_code(char32_t c, std::string &out) {
  if (c & kInvalid) {
    fmt::format_to(std::back_inserter(out), "#${:02X}", c & 0xFF);
  } else if (c <= 0xFF) {
    fmt::format_to(std::back_inserter(out), "#${:02X}", static_cast<unsigned>(c));
  } else if (c <= 0xFFFF) {
    fmt::format_to(std::back_inserter(out), "#${:04X}", static_cast<unsigned>(c));
  } else {
    // Splits into a UTF-16 surrogate pair: U+1F600 leaves v = 0xF600, giving D83D and DE00.
    char32_t v = c - 0x10000;
    fmt::format_to(std::back_inserter(out), "#${:04X}#${:04X}", 0xD800 + (v >> 10),
                   0xDC00 + (v & 0x3FF));
  }
}

} // namespace

bool is_literal_char(char32_t c) {
  if (c < 0x80)
    return c >= 0x20 && c <= 0x7E;
  return in_ranges(kLiteralChars, c);
}

bool is_printable_wide_char(char16_t c) { return in_ranges(kPrintableBmp, c); }

void write_pascal_string_literal(std::string_view text, std::string &out) {
  // Empty text skips the loop, stays plain and yields ''.
  bool plain = true;
  for (size_t i = 0; i < text.size() && plain;) {
    char32_t c = decode(text, i);
    plain = c != '\'' && !(c & kInvalid) && is_literal_char(c);
  }
  if (plain) {
    out += '\'';
    out += text;
    out += '\'';
    return;
  }
  // Tracks whether a quoted run is unfinished, so that quotes are written only where runs and
  // codes meet.
  bool open = false;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t c = decode(text, i);
    if (!(c & kInvalid) && is_literal_char(c)) {
      if (!open)
        out += '\'';
      open = true;
      if (c == '\'')
        out += "''";
      else
        out.append(text.substr(start, i - start));
    } else {
      if (open)
        out += '\'';
      open = false;
      write_code(c, out);
    }
  }
  if (open)
    out += '\'';
}

} // namespace kestrine
