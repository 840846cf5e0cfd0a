// The identifier around a byte offset of a source text, for placing a request's cursor:
// completion asks at the start of the name being typed, the other position requests
// just after the name under the position.
//
//   identifier_start("x := Shape.Dra", 14) == 11      // "Dra" starts at 11
//   identifier_end("  Draw;", 3)           == 6       // "Draw" ends at 6
//
// Identifier bytes are ASCII letters and digits, "_", and every byte from 0x80 on (each
// byte of a UTF-8 sequence). Offsets past the text are clamped to its length.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrine::utils {

/// The start of the identifier that ends at `offset`; `offset` when none does.
uint32_t identifier_start(std::string_view text, uint32_t offset);
/// The end of the identifier that begins at or runs through `offset`; `offset` when none does.
uint32_t identifier_end(std::string_view text, uint32_t offset);

} // namespace kestrine::utils
