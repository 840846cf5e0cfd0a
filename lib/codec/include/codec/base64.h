// Standard base64 (RFC 4648, section 4) with padding, decoded strictly.
//
// The decoder accepts only the canonical form of some bytes: the standard alphabet,
// length a multiple of four, "=" padding exactly where the encoder puts it, and no bits
// set below the last full byte. Everything else is refused with a one-line error:
//
//   encode_base64("foob")       -> "Zm9vYg=="
//   decode_base64("Zm9vYg==")   -> bytes "foob"
//   decode_base64("Zm9vYh==")   -> error "invalid base64: trailing bits set in 'h' at offset 5"
//   decode_base64("Zm9vYg")     -> error "invalid base64: length 6 is not a multiple of 4"
//
// No white space, no URL-safe alphabet, no missing padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace codec {

/// The length of the encoding of `byte_count` bytes: four characters per started three.
constexpr size_t base64_encoded_length(size_t byte_count) { return (byte_count + 2) / 3 * 4; }

/// The padded encoding of `bytes`.
std::string encode_base64(std::span<const uint8_t> bytes);

/// The bytes that `text` encodes. Fails on a character outside the alphabet (named with
/// its offset), a length that is not a multiple of four, misplaced or excess padding, and
/// a last character whose unused low bits are not zero.
kestrine::Result<std::vector<uint8_t>> decode_base64(std::string_view text);

} // namespace codec
