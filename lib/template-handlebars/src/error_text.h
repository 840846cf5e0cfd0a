// The one-line text of a template error.
//
// Template text quoted in a message may hold line breaks or be very long; `error_line`
// escapes control characters ("\n" becomes the two characters \ and n) and shortens
// the text to `kMaxErrorTextBytes`, so `error_line("template 't' line 1: invalid path
// '[a\nb]'")` stays on one line.
#pragma once

#include <string>
#include <string_view>

#include "template_handlebars/environment.h"

namespace template_handlebars::detail {

inline std::string error_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (out.size() >= kMaxErrorTextBytes) {
      // Cut at a character boundary.
      while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
        out.pop_back();
      if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0)
        out.pop_back();
      out += "...";
      return out;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

} // namespace template_handlebars::detail
