// The $(NAME) references of project settings and environment texts.
//
// Texts taken from project files and the toolchain environment may refer to variables as
// $(NAME); expansion finds every reference with one shared expression. A match covers the
// whole reference, group 1 is the name: letters, marks, digits and connector punctuation
// of any script, "." and "-".
//
//   for (const RegexMatch& m : macro_reference_pattern().find_all("$(BDS)\\bin"))
//     m.group(text, 1);  // "BDS"
//   // "$(A B)" and "$()" hold no reference; "$(A$(B))" holds one, $(B).
#pragma once

#include <string_view>

#include "kestrine/env/regex.h"

namespace kestrine {

/// The pattern as written in the settings' documentation. PCRE2's own `\w` leaves out
/// combining marks and connector punctuation, so the compiled form spells the Unicode
/// word class out.
inline constexpr std::string_view kMacroReferencePattern = R"(\$\(([\w\.-]+)\))";

/// The process-wide compiled expression: compiled by the first call (callers that arrive
/// meanwhile wait), then read without locking by every thread.
const Regex &macro_reference_pattern();

} // namespace kestrine
