// Values of literal tokens.
//
// The lexer only finds where a literal ends; these turn its text into a value. They are
// pure, keep no state and report bad input as none; reporting is up to the caller.
//
//   parse_int_literal("$FF")            == 255
//   parse_int_literal("1_000")          == 1000
//   parse_real_literal("1.5e3")         == 1500.0
//   parse_string_literal("'a'#13#10'b'") == "a\r\nb"
//   parse_string_literal("'abc")        == std::nullopt
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

/// The value of an `IntegerLiteral` token's text (decimal with "_" between digits, "$"
/// hex, "%" binary, "&" decimal), optionally after a "+"; none on overflow of 64 bits or
/// any stray byte.
std::optional<uint64_t> parse_int_literal(std::string_view text);

/// The correctly rounded double of a `FloatLiteral` or `IntegerLiteral` token's text, with
/// "_" allowed between digits and "NaN", "inf", "infinity" (any case) as special values.
/// An optional sign may lead. Anything left over gives none.
std::optional<double> parse_real_literal(std::string_view text);

/// The UTF-8 value of an ordinary `StringLiteral` token's text: quoted parts with doubled
/// quotes, "#" codes (decimal or "$" hex, at most 0xFFFF, no surrogates) and "^" control
/// characters. Text blocks are not decoded here. Malformed text gives none.
std::optional<std::string> parse_string_literal(std::string_view text);

} // namespace kestrine
