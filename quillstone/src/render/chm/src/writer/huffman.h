// Code lengths and canonical codes of prefix codes, as LZX stores them.
#pragma once

#include <cstdint>

namespace quillstone::render::chm {

/// The lengths of a prefix code for symbols of `freq[0, n)`, none longer than `limit`:
/// 0 for a symbol that never occurs. The code is always complete, so a table with fewer
/// than two symbols that occur gets a second one (a decoder refuses incomplete codes).
void huffman_lengths(const uint32_t *freq, int n, int limit, uint8_t *lengths);

/// The canonical codes of `lengths[0, n)`: shorter codes first, and among codes of one
/// length the lower symbol first.
void canonical_codes(const uint8_t *lengths, int n, uint16_t *codes);

} // namespace quillstone::render::chm
