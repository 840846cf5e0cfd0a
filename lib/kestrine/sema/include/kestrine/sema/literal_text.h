// Values of literal tokens as written in the source.
//
//   integer_literal_value("$FF")     == 255
//   integer_literal_value("1_000")   == 1000
//   real_literal_value("2.5E3")      == 2500.0
//   string_literal_value("'It''s'#13") == "It's\r"
//
// Never fails loudly: text that is no valid literal gives none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrine::sema_literals {

/// Decimal, `$` hexadecimal, `%` binary or `&` octal digits, `_` separators allowed;
/// none when malformed or above 2^64 - 1.
std::optional<uint64_t> integer_literal_value(std::string_view text);
std::optional<double> real_literal_value(std::string_view text);
/// Quoted parts (doubled quotes), `#n`/`#$n` character codes and `^X` control
/// characters, joined; the result is UTF-8. Text blocks (''' on their own lines) give
/// their lines joined by "\n" with the common indentation removed.
std::optional<std::string> string_literal_value(std::string_view text);

} // namespace kestrine::sema_literals
