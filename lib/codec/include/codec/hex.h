// Hexadecimal text of bytes: two digits a byte, high half first.
//
//   encode_hex(bytes {0xAB, 0x01})  -> "ab01"
//   decode_hex("aB01")              -> bytes {0xAB, 0x01}
//   decode_hex("abc")               -> error "invalid hex: odd number of digits (3)"
//   decode_hex("0g")                -> error "invalid hex: character 'g' at position 1"
//
// Writing uses lower-case digits; reading accepts 0-9, a-f and A-F and nothing else.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace codec {

/// Lower-case hexadecimal text of `bytes`.
std::string encode_hex(std::span<const uint8_t> bytes);

/// The bytes of `text`. The first character that is no hexadecimal digit is named with
/// its position (bytes from 0) before an odd length is reported.
kestrine::Result<std::vector<uint8_t>> decode_hex(std::string_view text);

} // namespace codec
