/*
 * Builds the quoted debug form of a text in one pass over its bytes.
 */
#include "debug_text.h"

#include <fmt/format.h>

namespace quillstone::manifest {

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("\\u{{{:x}}}", static_cast<int>(c));
      else out += c;
    }
  }
  out += '"';
  return out;
}

} // namespace quillstone::manifest
