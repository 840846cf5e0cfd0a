// Texts in the debug form used by messages and diagnostic dumps: "a \"b\"\n" for a "b" and
// a line feed.
#pragma once

#include <string>
#include <string_view>

namespace quillstone::manifest {

/// `text` between double quotes, with quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text);

} // namespace quillstone::manifest
