// Running a parsed template: the interpreter behind `Template::render`.
//
// One `Renderer` serves one render call and holds all its state (scopes, the modules of
// imported templates, the call depth), so renders on different threads share only the
// immutable trees and the environment. Macro calls and includes nest at most
// kMaxCallDepth deep; deeper recursion fails with "maximum recursion depth exceeded".
// Every environment also has the global function range(), below its own globals.
#pragma once

#include <string>

#include "ast.h"
#include "template_jinja/environment.h"

namespace template_jinja::detail {

inline constexpr int kMaxCallDepth = 100;
/// Longest list that the built-in range() makes.
inline constexpr size_t kMaxRangeLength = 100000;

Result<void> render_program(const Environment &env, const Program &program, const Value &context,
                            UndefinedMode undefined, std::string &out);

} // namespace template_jinja::detail
