/*
 * Replaces each macro reference such as $(BDS) with its variable's value; an undefined name yields
 * nothing, and inserted values are not scanned again, so a self-reference cannot loop.
 */
#include "kestrine/env/expand_vars.h"

#include "kestrine/env/macro_reference.h"

namespace kestrine::env {

std::string expand_vars(std::string text, const EnvVarMap &vars) {
  std::vector<RegexMatch> refs = macro_reference_pattern().find_all(text);
  if (refs.empty())
    return text;
  std::string out;
  size_t copied = 0;
  for (const RegexMatch &ref : refs) {
    out.append(text, copied, ref.start() - copied);
    if (const std::string *value = vars.get(*ref.group(text, 1)))
      out += *value;
    copied = ref.end();
  }
  out.append(text, copied, std::string::npos);
  return out;
}

} // namespace kestrine::env
