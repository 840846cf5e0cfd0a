/*
 * Finds the bounds of the identifier touching a byte offset by scanning left and right over
 * identifier bytes; an offset past the end is clamped to it.
 */
#include "kestrine/utils/identifier_bounds.h"

#include <algorithm>

namespace kestrine::utils {

namespace {
bool is_identifier_byte(char c) {
  auto b = static_cast<unsigned char>(c);
  // Setting bit 0x20 folds 'A' (0x41) onto 'a' (0x61), so one range covers both cases.
  return b >= 0x80 || b == '_' || (b >= '0' && b <= '9') ||
         ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}
} // namespace

uint32_t identifier_start(std::string_view text, uint32_t offset) {
  size_t i = std::min<size_t>(offset, text.size());
  while (i > 0 && is_identifier_byte(text[i - 1]))
    --i;
  return static_cast<uint32_t>(i);
}

uint32_t identifier_end(std::string_view text, uint32_t offset) {
  size_t i = std::min<size_t>(offset, text.size());
  while (i < text.size() && is_identifier_byte(text[i]))
    ++i;
  return static_cast<uint32_t>(i);
}

} // namespace kestrine::utils
