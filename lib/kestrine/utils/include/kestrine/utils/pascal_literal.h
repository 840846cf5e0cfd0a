// Writing text as a Pascal string literal, and which characters may stand in quotes.
//
//   write_pascal_string_literal("It's")       -> 'It''s'
//   write_pascal_string_literal("a\tb")       -> 'a'#$09'b'
//   write_pascal_string_literal("\r" "x\n")   -> #$0D'x'#$0A
//   write_pascal_string_literal("€")          -> #$20AC
//
// Letters and digits of every script stay inside the quotes; controls, punctuation
// and symbols outside ASCII, spaces such as U+00A0 and unassigned code points are
// written as character codes.
#pragma once

#include <string>
#include <string_view>

namespace kestrine {

/// Appends `text` (UTF-8) to `out` as a Pascal string literal. Bytes that are not valid
/// UTF-8 are written as their "#$XX" codes.
void write_pascal_string_literal(std::string_view text, std::string &out);

/// Whether `c` may stand between the quotes: U+0020 to U+007E, and non-ASCII
/// characters that are Alphabetic or numeric (Nd, Nl, No).
bool is_literal_char(char32_t c);

/// Whether a character constant of this UTF-16 code unit counts as printable: its
/// Unicode 14.0 general category is none of Zs (U+0020 excepted), Zl, Zp, Cc, Cf, Cs,
/// Co, Cn.
bool is_printable_wide_char(char16_t c);

} // namespace kestrine
