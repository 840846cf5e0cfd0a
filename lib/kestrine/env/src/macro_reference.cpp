#include "kestrine/env/macro_reference.h"

#include "support/fatal.h"

namespace kestrine {
namespace {

// kMacroReferencePattern with `\w` as the Unicode word class: letters, marks, decimal
// digits, connector punctuation and the joiners.
constexpr std::string_view kCompiledForm =
    R"(\$\(([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}\.-]+)\))";

Regex compile_pattern() {
  auto re = Regex::compile(kCompiledForm);
  if (!re)
    fatal("macro reference pattern does not compile: " + re.error().display());
  return std::move(*re);
}

} // namespace

const Regex &macro_reference_pattern() {
  static const Regex pattern = compile_pattern();
  return pattern;
}

} // namespace kestrine
