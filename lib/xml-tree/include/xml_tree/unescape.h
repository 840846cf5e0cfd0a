// Resolving and writing XML references.
//
// `unescape` resolves the five predefined entities and numeric character references in
// a raw value: "a &lt; b &#x2014; c" gives "a < b — c". Any other reference is an error,
// since no document type is ever read. `escape_xml` writes the five characters
// & < > ' " as "&amp;", "&lt;", "&gt;", "&apos;", "&quot;".
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "xml_tree/xml_error.h"

namespace xml_tree {

/// The character of a predefined entity name (lt, gt, amp, apos, quot), or none.
std::optional<char> predefined_entity(std::string_view name);

/// The code point of a character reference name such as "#65" or "#x41", or none when
/// it is malformed or names no XML character (0, surrogates, U+FFFE and above U+10FFFF).
std::optional<char32_t> character_reference(std::string_view name);

/// `raw` with its references resolved; `offset` (position of `raw` in the input) goes
/// into error offsets. Copies `raw` once.
std::expected<std::string, XmlError> unescape(std::string_view raw, size_t offset = 0);

/// Escapes & < > ' and the double quote.
std::string escape_xml(std::string_view text);

} // namespace xml_tree
