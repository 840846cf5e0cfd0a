// The ten-character text of the device and user identifiers: a two-character prefix and
// a 47-bit value in base62, most significant digit first, padded with "0" to 8 digits.
//
//   identifier_text("S_", 0)                 -> "S_00000000"
//   identifier_text("U_", (1ull << 47) - 1)  -> "U_dxlGgaI3"
//
// Digits: "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillstone::update {

inline constexpr size_t kIdentifierBytes = 6;
inline constexpr size_t kIdentifierDigits = 8;
inline constexpr size_t kIdentifierTextLength = 2 + kIdentifierDigits;
/// Bit 7 of the first byte: set for a random identifier, clear for a derived one.
inline constexpr uint8_t kRandomKindBit = 0x80;

using IdentifierBytes = std::array<uint8_t, kIdentifierBytes>;

/// The 47-bit value of six identifier bytes (the kind bit left out), big-endian.
uint64_t identifier_value(const IdentifierBytes &bytes);

/// `prefix` followed by the 8 base62 digits of `value` (below 2^47).
std::string identifier_text(std::string_view prefix, uint64_t value);

} // namespace quillstone::update
