/*
 * Recognises a package main source by its extension alone, ignoring ASCII case, so `Lib.DPK`
 * matches and a path without an extension does not.
 */
#include "kestrine/msbuild/package_graph.h"

#include "kestrine/platform/windows_path.h"

namespace kestrine::msbuild {

bool is_package_main_source(std::string_view path) {
  auto ext = platform::windows_extension(path);
  if (!ext)
    return false;
  std::string lower(*ext);
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  return lower == "dpk" || lower == "dpkw";
}

} // namespace kestrine::msbuild
