/*
 * Collects appended text in a 23-byte buffer and switches to a string once a piece does not fit.
 * Single characters and encoded code points go through append as well, so the switch happens in
 * one place.
 */
#include "compact_text/compact_text_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace compact_text {

void CompactTextBuilder::append(std::string_view s) {
  if (s.empty()) // an empty view may hold a null pointer, which memcpy must not get
    return;
  if (!heap_ && len_ + s.size() <= sizeof buf_) {
    std::memcpy(buf_ + len_, s.data(), s.size());
    len_ += s.size();
    return;
  }
  // The switch is one-way: the inline bytes are copied first, and later pieces, however short, go
  // to spill_ to keep their order.
  if (!heap_) {
    spill_.reserve(2 * (len_ + s.size()));
    spill_.assign(buf_, len_);
    heap_ = true;
  }
  spill_.append(s);
}

void CompactTextBuilder::push_back(char c) { append(std::string_view(&c, 1)); }

void CompactTextBuilder::push_char(char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    c = 0xFFFD;
  char out[4];
  size_t n;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    // U+20AC splits into 0x2, 0x02 and 0x2C, giving E2 82 AC.
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  append(std::string_view(out, n));
}

namespace detail {
void format_failed(const char *what) {
  std::fprintf(stderr, "internal error: formatting into a compact text failed: %s\n", what);
  std::abort();
}
} // namespace detail

} // namespace compact_text
