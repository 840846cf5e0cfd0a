// Columns of the standard requests in the encoding the handshake chose, converted at the
// boundary to and from the byte columns the analysis counts.
//
//   line "aä𝄞b" (a: 1 byte, ä: 2, 𝄞: 4)
//   to_byte_column(line, 4, Utf16)   -> 7   (a=1, ä=1, 𝄞=2 UTF-16 units)
//   from_byte_column(line, 7, Utf16) -> 4
//
// A column beyond the line's end stays beyond it by the same amount; a byte column inside
// a character counts up to that character's start. Does not allocate.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrine::server {

enum class PositionEncoding : uint8_t { Utf8, Utf16 };

/// "utf-8", "utf-16".
std::string_view encoding_text(PositionEncoding encoding);

/// The byte column of `character` counted in `encoding` in the UTF-8 text `line`.
uint32_t to_byte_column(std::string_view line, uint32_t character, PositionEncoding encoding);
/// The column in `encoding` of the byte column `byte_column` of `line`.
uint32_t from_byte_column(std::string_view line, uint32_t byte_column, PositionEncoding encoding);

} // namespace kestrine::server
