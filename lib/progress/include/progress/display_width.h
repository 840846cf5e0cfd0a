// How many terminal columns a UTF-8 text takes, and cutting a text to a width.
//
//   display_width("Größe")            -> 5
//   display_width("表示")             -> 4    (wide characters take two columns)
//   display_width("\x1b[1mok\x1b[0m") -> 2    (escape sequences take none)
//   cut_to_width("表示です", 5)       -> "表示"  (a wide character never half fits)
//
// Widths are utf8proc's; a byte that is not valid UTF-8 counts as one column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace progress {

/// Columns of `text`; ANSI escape sequences take none. Does not allocate.
size_t display_width(std::string_view text);

/// The longest prefix of `text` that takes at most `width` columns, characters kept
/// whole and escape sequences kept. When something was cut after an escape sequence a
/// reset ("\x1b[0m") is appended so no style leaks past the cut.
std::string cut_to_width(std::string_view text, size_t width);

} // namespace progress
