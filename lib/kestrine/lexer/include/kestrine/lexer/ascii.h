// Byte classes of Delphi source text, shared by the lexer and the directive readers.
//
// The front end works on UTF-8 bytes and never decodes characters: every byte from 0x80
// up counts as an identifier character, and case folding touches ASCII letters only.
//
//   is_ident_char('_') && is_ident_char(0xC3)   // both true
//   fold_ascii('Q') == 'q';  fold_ascii(0xC4) == 0xC4
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrine {

constexpr bool is_ascii_letter(uint8_t c) { return static_cast<uint8_t>((c | 0x20) - 'a') < 26; }
constexpr bool is_digit(uint8_t c) { return static_cast<uint8_t>(c - '0') < 10; }
constexpr bool is_hex_digit(uint8_t c) {
  return is_digit(c) || static_cast<uint8_t>((c | 0x20) - 'a') < 6;
}
/// "A".."Z", "a".."z", "0".."9", "_" and every byte from 0x80 to 0xFF.
constexpr bool is_ident_char(uint8_t c) {
  return is_ascii_letter(c) || is_digit(c) || c == '_' || c >= 0x80;
}
/// "A".."Z" to "a".."z"; every other byte unchanged.
constexpr uint8_t fold_ascii(uint8_t c) {
  return static_cast<uint8_t>(c - 'A') < 26 ? static_cast<uint8_t>(c + 0x20) : c;
}
/// Equal lengths and equal bytes after `fold_ascii`.
constexpr bool equals_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(static_cast<uint8_t>(a[i])) != fold_ascii(static_cast<uint8_t>(b[i])))
      return false;
  return true;
}

} // namespace kestrine
