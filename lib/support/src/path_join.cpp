/*
 * Joins two path parts, adding a separator only when the first is non-empty and does not already
 * end in one.
 */
#include "support/path_join.h"

#include <algorithm>

namespace kestrine {

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/')
    out += '/';
  out += name;
  return out;
}

std::string join_in_root_style(std::string_view root, std::string_view relative) {
  // A backslash anywhere, or a colon in second place, marks a Windows root, so "C:" takes a
  // backslash.
  bool windows = root.find('\\') != std::string_view::npos || (root.size() >= 2 && root[1] == ':');
  std::string out(root);
  if (!out.empty() && out.back() != '\\' && out.back() != '/')
    out += windows ? '\\' : '/';
  size_t start = out.size();
  out += relative;
  if (!windows)
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\\', '/');
  return out;
}

} // namespace kestrine
