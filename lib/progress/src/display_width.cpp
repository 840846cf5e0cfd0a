/*
 * Walks a UTF-8 text one escape sequence or character at a time, either adding up columns or
 * copying until the next character would not fit. Both functions rely on the same two helpers, so
 * measured and cut widths agree.
 */
#include "progress/display_width.h"

#include <utf8proc.h>

namespace progress {
namespace {

constexpr char kEscape = '\x1b';

// Length of the escape sequence at `pos` (CSI "ESC [ ... final", else ESC and one byte).
size_t escape_length(std::string_view text, size_t pos) {
  // An ESC as the last byte, like an unfinished sequence, takes the rest of the text, so the
  // callers never step past the end.
  if (pos + 1 >= text.size())
    return text.size() - pos;
  if (text[pos + 1] != '[')
    return 2;
  size_t i = pos + 2;
  while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e))
    ++i;
  return i < text.size() ? i + 1 - pos : text.size() - pos;
}

struct Char {
  size_t bytes;
  size_t width;
};

Char char_at(std::string_view text, size_t pos) {
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text.data() + pos),
                            static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
  // One byte is stepped over even when it is invalid, or the loops would never end.
  if (n <= 0)
    return {1, 1};
  int w = utf8proc_charwidth(cp);
  return {static_cast<size_t>(n), w > 0 ? static_cast<size_t>(w) : 0};
}

} // namespace

size_t display_width(std::string_view text) {
  size_t width = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] == kEscape) {
      pos += escape_length(text, pos);
      continue;
    }
    Char c = char_at(text, pos);
    width += c.width;
    pos += c.bytes;
  }
  return width;
}

std::string cut_to_width(std::string_view text, size_t width) {
  std::string out;
  size_t used = 0;
  bool styled = false;
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] == kEscape) {
      size_t n = escape_length(text, pos);
      out.append(text.substr(pos, n));
      styled = true;
      pos += n;
      continue;
    }
    Char c = char_at(text, pos);
    // Characters of width 0, such as combining marks, still pass when the width is used up, so
    // they stay with their base character.
    if (used + c.width > width) {
      if (styled)
        out.append("\x1b[0m");
      return out;
    }
    out.append(text.substr(pos, c.bytes));
    used += c.width;
    pos += c.bytes;
  }
  return out;
}

} // namespace progress
