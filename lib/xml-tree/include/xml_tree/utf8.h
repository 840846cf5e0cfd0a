// Checking that bytes are well-formed UTF-8.
//
//   utf8_error("a\xC3") -> 1   (offset of the first byte of the broken sequence)
//   utf8_error("ä")     -> none
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace xml_tree {

/// Offset of the first ill-formed sequence (overlong forms, surrogates and values above
/// U+10FFFF included), or none when `text` is valid UTF-8.
std::optional<size_t> utf8_error(std::string_view text);

} // namespace xml_tree
