// Reading one word of a tag as a value reference or a literal.
//
// "items.[0].name" is a context path of three segments; "../title" steps to the parent
// context; "@index" is a data variable; "true", "null", "-1.5" are literals. A string
// literal is read by the tag scanner (parser.cpp), which hands over words without
// white space or tag delimiters.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "syntax.h"

namespace template_handlebars::detail {

/// The expression `word` writes, or the reason it is malformed ("invalid path 'a..b'").
std::expected<PathExpr, std::string> parse_expression(std::string_view word);

} // namespace template_handlebars::detail
