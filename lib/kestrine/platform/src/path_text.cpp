/*
 * Works on paths as text, apart from asking the system for the current folder. Joining a path to a
 * base resolves ".." by dropping the component before it, without looking at the disk, so symbolic
 * links are not followed.
 */
#include "kestrine/platform/path_text.h"

#include <cerrno>
#include <unistd.h>

#include <vector>

#include "kestrine/platform/windows_path.h"

namespace kestrine::platform {

std::string absolute_path_text(std::string_view base, std::string_view path) {
  auto parts = parse_windows_path(path);
  std::vector<std::string_view> components;
  auto push = [&](std::string_view c) {
    if (c == "..") {
      // At the top ".." is dropped: components a, .., .., b leave just b.
      if (!components.empty())
        components.pop_back();
    } else {
      components.push_back(c);
    }
  };
  auto windows_form = [&](std::string_view prefix, bool has_root) {
    std::string out(prefix);
    for (auto c : components) {
      out += '\\';
      out += c;
    }
    // Without components the loop wrote no separator, so a rooted prefix gets its backslash here.
    if (components.empty() && has_root)
      out += '\\';
    return out;
  };
  if (parts.prefix_kind != PathPrefixKind::None) {
    for (auto c : parts.components)
      push(c);
    return windows_form(parts.prefix, parts.has_root);
  }
  auto base_parts = parse_windows_path(base);
  // The base components must go in first, so that a ".." in the path can remove them.
  if (!parts.has_root)
    for (auto c : base_parts.components)
      push(c);
  if (base_parts.prefix_kind != PathPrefixKind::None) {
    // A base on a drive or share keeps the path there, in Windows form.
    for (auto c : parts.components)
      push(c);
    return windows_form(base_parts.prefix, true);
  }
  for (auto c : parts.components)
    push(c);
  std::string out;
  for (auto c : components) {
    out += '/';
    out += c;
  }
  return out.empty() ? "/" : out;
}

std::optional<std::string> parent_path_text(std::string_view path) {
  size_t slash = path.find_last_of('/');
  // "/a/b" gives "/a" and "/a" gives "/", but "a", "/" and "/a/" give none.
  if (slash == std::string_view::npos || slash + 1 == path.size())
    return std::nullopt;
  if (slash == 0)
    return std::string("/");
  return std::string(path.substr(0, slash));
}

std::optional<std::string> current_folder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()))
      return std::string(buffer.data());
    // ERANGE means the buffer is too small. It doubles from 4096 bytes, and the last size tried is
    // 2 MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20))
      return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

} // namespace kestrine::platform
