// Checking that rendered text is well-formed UTF-8.
//
// `first_invalid_utf8("a\xC3\xA9")` is none; `first_invalid_utf8("a\xC3")` is 1, the
// offset of the truncated sequence. Overlong forms, surrogates and code points above
// U+10FFFF are invalid too. Runs of ASCII are checked eight bytes at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace template_handlebars::detail {

/// Offset of the first byte that does not start a valid UTF-8 sequence, or none.
std::optional<size_t> first_invalid_utf8(std::string_view text);

} // namespace template_handlebars::detail
