/*
 * Converts bytes to hexadecimal digits and back. Decoding checks the whole text before it converts
 * anything, so an error never comes with partial output.
 */
#include "codec/hex.h"

#include "support/ascii.h"

#include "describe_char.h"

namespace codec {
namespace {

constexpr std::string_view kDigits = "0123456789abcdef";

} // namespace

std::string encode_hex(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

kestrine::Result<std::vector<uint8_t>> decode_hex(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (kestrine::ascii_hex_value(text[i]) < 0)
      return kestrine::fail("invalid hex: character {} at position {}",
                            detail::describe_char(static_cast<unsigned char>(text[i])), i);
  if (text.size() % 2 != 0)
    return kestrine::fail("invalid hex: odd number of digits ({})", text.size());
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  // The checks above guarantee that i + 1 is in range and that both values are 0 to 15: "aB" gives
  // 10 << 4 | 11, which is 0xAB.
  for (size_t i = 0; i < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(kestrine::ascii_hex_value(text[i]) << 4 |
                                       kestrine::ascii_hex_value(text[i + 1])));
  return out;
}

} // namespace codec
