/*
 * Turns search paths that hold variable references into plain Windows-style paths.
 * `expand_search_path` runs each entry through `expand_env` and then `normalize_path`, in that
 * order, so a ".." that comes out of a variable's value is resolved too. Entries keep their order
 * and number: none is dropped or merged.
 */
#include "kestrine/db/search_paths.h"

#include "kestrine/env/macro_reference.h"
#include "kestrine/platform/windows_path.h"
#include "support/log.h"

namespace kestrine::db {

std::string expand_env(std::string text, const StrMap &vars) {
  if (text.find("$(") == std::string::npos)
    return text;
  std::vector<RegexMatch> refs = macro_reference_pattern().find_all(text);
  if (refs.empty())
    return text;
  std::string out;
  out.reserve(text.size());
  size_t last = 0;
  for (const RegexMatch &ref : refs) {
    out.append(text, last, ref.start() - last);
    std::string_view name = *ref.group(text, 1);
    // An unknown name adds nothing, so its reference vanishes from the text. Values go in as they
    // are and are not expanded again.
    if (auto it = vars.find(name); it != vars.end())
      out += it->second;
    last = ref.end();
  }
  out.append(text, last);
  return out;
}

std::string normalize_path(std::string_view path) {
  platform::WindowsPathParts parts = platform::parse_windows_path(path);
  std::vector<std::string_view> kept;
  for (std::string_view comp : parts.components) {
    if (comp == "..") {
      // A ".." with nothing left to remove is dropped: C:\a\..\..\b gives C:\b.
      if (!kept.empty())
        kept.pop_back();
      continue;
    }
    kept.push_back(comp);
  }
  std::string out(parts.prefix);
  if (parts.has_root)
    out += '\\';
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0)
      out += '\\';
    out += kept[i];
  }
  return out;
}

std::vector<std::string> expand_search_path(const std::vector<std::string> &paths,
                                            const StrMap &vars, std::string_view target) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string &path : paths) {
    std::string expanded = expand_env(path, vars);
    log::trace(target, "Expand path `{}` -> `{}`", path, expanded);
    out.push_back(normalize_path(expanded));
  }
  return out;
}

StrMap package_variables(const StrMap &env_vars, Platform platform, std::string_view config) {
  StrMap vars = env_vars;
  // Platform and Config replace environment variables of the same name.
  vars.insert_or_assign(CompactText("Platform"), CompactText(env::name(platform)));
  vars.insert_or_assign(CompactText("Config"), CompactText(config));
  return vars;
}

} // namespace kestrine::db
