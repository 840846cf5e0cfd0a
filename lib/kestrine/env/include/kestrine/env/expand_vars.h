// Expansion of $(NAME) references in toolchain texts.
//
// References are those of `macro_reference_pattern()`. Each is replaced by the variable's
// value, the name compared ignoring ASCII case; unknown names give "". Replacements are
// not scanned again:
//
//   expand_vars("$(BDS)\\lib;$(Nope)x;$(A B)", {BDS=C:\D})  -> "C:\D\lib;x;$(A B)"
#pragma once

#include <string>

#include "kestrine/env/env_var_map.h"

namespace kestrine::env {

/// `text` with every reference replaced; returns `text` itself (moved) when it holds none.
std::string expand_vars(std::string text, const EnvVarMap &vars);

} // namespace kestrine::env
