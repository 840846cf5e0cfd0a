// Turning the search paths of the toolchain and of project files into directories:
// $(NAME) expansion against a variable map and lexical normalisation of Windows paths.
//
//   expand_env("$(platform)\\lib", {Platform=Win32})     -> "Win32\\lib"
//   expand_env("$(UNKNOWN)\\x", {})                       -> "\\x"
//   normalize_path("C:\\p\\src\\..\\lib\\.\\x")          -> "C:\\p\\lib\\x"
//
// Nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestrine/db/entities.h"

namespace kestrine::db {

/// `text` with every $(NAME) reference replaced by the value of NAME in `vars` (names
/// ignore ASCII case; unknown names give ""). Replacements are not scanned again; a text
/// without references is returned as it is (moved, no copy). Malformed references such as
/// "$()" or "$( A )" stay as written.
std::string expand_env(std::string text, const StrMap &vars);

/// The lexical normal form of a Windows path: a prefix ("C:", a share) and root kept,
/// "." dropped, ".." removing the component before it (nothing when there is none left),
/// components joined with "\".
std::string normalize_path(std::string_view path);

/// Each path expanded with `vars` and normalised, in order; logs each expansion at trace
/// level on `target`.
std::vector<std::string> expand_search_path(const std::vector<std::string> &paths,
                                            const StrMap &vars, std::string_view target);

/// A copy of `env_vars` with "Platform" and "Config" set (replacing same-named entries).
StrMap package_variables(const StrMap &env_vars, Platform platform, std::string_view config);

} // namespace kestrine::db
