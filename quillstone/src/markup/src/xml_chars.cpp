/*
 * Looks for the first illegal character before copying anything, then builds the result from the
 * unchanged prefix and a second loop over the rest.
 */
#include "quillstone/markup/xml_chars.h"

namespace quillstone::markup {
namespace {

// The length of the illegal character at `i`, or 0.
size_t illegal_at(std::string_view text, size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20)
    return c == '\t' || c == '\n' || c == '\r' ? 0 : 1;
  // U+FFFE is EF BF BE and U+FFFF is EF BF BF; a sequence cut off by the end of the text gives 0,
  // so its bytes are kept.
  if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF) {
    auto last = static_cast<unsigned char>(text[i + 2]);
    if (last == 0xBE || last == 0xBF)
      return 3;
  }
  return 0;
}

} // namespace

std::optional<ReplacedText> replace_xml_illegal_chars(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && illegal_at(text, i) == 0)
    ++i;
  if (i == text.size())
    return std::nullopt;
  ReplacedText out;
  // Each replaced control grows from 1 byte to 3, so 8 spare bytes cover four.
  out.text.reserve(text.size() + 8);
  out.text.append(text.substr(0, i));
  while (i < text.size()) {
    if (size_t n = illegal_at(text, i)) {
      out.text += kReplacementChar;
      ++out.count;
      i += n;
    } else {
      out.text += text[i++];
    }
  }
  return out;
}

} // namespace quillstone::markup
