// Parsing a template text into its tree.
//
//   auto program = parse("page.html", "{% if x %}{{ x }}{% endif %}", options, true);
//   // program->body: one If node; a malformed text gives an error such as
//   // "template 'page.html', line 1: unexpected end of template, expected 'endif'"
//
// Nesting of blocks and expressions is bounded by kMaxNestingDepth, so a hostile text
// cannot exhaust the stack.
#pragma once

#include <memory>
#include <string_view>

#include "ast.h"
#include "lexer.h"

namespace template_jinja::detail {

/// Deepest nesting of blocks or of expressions that a template may have.
inline constexpr int kMaxNestingDepth = 128;

Result<std::shared_ptr<const Program>> parse(std::string_view name, std::string_view source,
                                             const LexOptions &options, bool autoescape);

} // namespace template_jinja::detail
