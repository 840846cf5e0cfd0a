// Reading template text into its statement tree (syntax.h).
//
// `parse_template("page", "{{#if a}}x{{/if}}")` gives a program with one if block;
// `parse_template("page", "{{#if a}}")` fails with
// "template 'page' line 1: '{{#if}}' is not closed". Content nodes come out as
// written; white-space control and standalone lines are applied afterwards by
// `apply_whitespace_control` (whitespace.h).
#pragma once

#include <string_view>

#include "syntax.h"

namespace template_handlebars::detail {

/// Parses `text`; `name` goes into error texts. Fails on a malformed tag, an unbalanced
/// block, nesting beyond `kMaxNestingDepth`, or a feature the engine does not have
/// (hash arguments, subexpressions, block parameters, partial blocks, decorators, raw
/// blocks, inverse sections, else chains).
Result<Program> parse_template(std::string_view name, std::string_view text);

} // namespace template_handlebars::detail
