/*
 * Looks up environment variables as UTF-8 text, in the live process environment or in a list of
 * pairs, and can copy the process environment into such a list.
 */
#include "kestrine/platform/environment.h"

#include <cstdlib>

#include "support/unicode.h"

extern char **environ;

namespace kestrine::platform {

Result<std::string> get_env_var(std::string_view name) {
  const char *value = std::getenv(std::string(name).c_str());
  if (!value)
    return fail("environment variable not found: {}", name);
  if (!is_valid_utf8(value))
    return fail("environment variable {} is not valid Unicode", name);
  return std::string(value);
}

Result<std::string> get_env_var(const EnvPairs &vars, std::string_view name) {
  for (const auto &[key, value] : vars) {
    if (key != name)
      continue;
    // Values are checked only when asked for, because process_environment copies them as they are.
    if (!is_valid_utf8(value))
      return fail("environment variable {} is not valid Unicode", name);
    return value;
  }
  return fail("environment variable not found: {}", name);
}

EnvPairs process_environment() {
  EnvPairs out;
  for (char **e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos)
      continue;
    // Only the first '=' splits the entry, so "A=b=c" gives the name "A" and the value "b=c".
    out.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return out;
}

} // namespace kestrine::platform
