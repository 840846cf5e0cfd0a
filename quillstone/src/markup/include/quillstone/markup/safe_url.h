// Which addresses from documentation comments a page may link to or load: http, https
// and mailto addresses, relative references and fragments. Everything else
// (javascript:, data:, vbscript:, file:, ...) is refused, however it is spelt:
//
//   is_safe_url("https://example.com/a")   == true
//   is_safe_url("../img/a.png")            == true
//   is_safe_url("#remarks")                == true
//   is_safe_url(" JaVa\tScRiPt:alert(1)")  == false   // browsers drop tabs and spaces
//
// The scheme is found as browsers find it: leading spaces and controls are skipped, tabs
// and line breaks inside ignored, and a scheme is letters, digits, "+", "-" and "."
// before the first ":" that comes before any "/", "?" or "#".
#pragma once

#include <string_view>

namespace quillstone::markup {

bool is_safe_url(std::string_view url);

} // namespace quillstone::markup
