// The debug form of a text, as debug displays and logs show strings:
//
//   debug_quoted("a \"b\"\n")   == "\"a \\\"b\\\"\\n\""       // "a \"b\"\n"
//   debug_quoted("\x01")        == "\"\\u{1}\""               // "\u{1}"
#pragma once

#include <string>
#include <string_view>

namespace kestrine {

/// `text` in double quotes, with '"' and '\' escaped by '\', line feed, carriage return
/// and tab as \n \r \t, and the other control bytes (and DEL) as \u{hex}; every other
/// byte, UTF-8 included, as it is.
std::string debug_quoted(std::string_view text);

} // namespace kestrine
