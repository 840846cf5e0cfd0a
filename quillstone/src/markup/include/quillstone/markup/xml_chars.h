// Characters that XML 1.0 does not allow in a document: the C0 controls other than tab,
// line feed and carriage return, and U+FFFE and U+FFFF. A comment that holds one would
// not parse and its page would lose its documentation, so they are replaced first:
//
//   replace_xml_illegal_chars("a\x01" "b")  -> "a\uFFFDb" (U+FFFD, 3 bytes), count 1
//   replace_xml_illegal_chars("plain")      -> none: nothing to replace, no copy
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillstone::markup {

/// U+REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

struct ReplacedText {
  std::string text;
  size_t count = 0; ///< characters replaced
};

/// `text` with every XML-illegal character replaced by U+FFFD; none when it has none.
/// Bytes that are not valid UTF-8 are left to the XML reader.
std::optional<ReplacedText> replace_xml_illegal_chars(std::string_view text);

} // namespace quillstone::markup
