/*
 * Takes Windows paths apart and joins them purely as text, without asking the file system.
 * parse_windows_path splits a path into prefix, root and components, and the queries for parent,
 * name, stem and extension build on it. The parts are views into the given path, so they must not
 * outlive its text.
 */
#include "kestrine/platform/windows_path.h"

#include <algorithm>

namespace kestrine::platform {
namespace {

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Gives path.size() when there is no separator, so callers can use the result as an end without a
// special case.
size_t find_separator(std::string_view path, size_t from) {
  for (size_t i = from; i < path.size(); ++i)
    if (is_windows_separator(path[i]))
      return i;
  return path.size();
}

} // namespace

WindowsPathParts parse_windows_path(std::string_view path) {
  WindowsPathParts parts;
  size_t pos = 0;
  if (path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1])) {
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_windows_separator(path[3])) {
      // "\\?\X" or "\\.\X": the prefix runs to the next separator.
      size_t end = find_separator(path, 4);
      parts.prefix_kind = path[2] == '?' ? PathPrefixKind::Verbatim : PathPrefixKind::Device;
      parts.prefix = path.substr(0, end);
      pos = end;
    } else {
      // In \\server\share\dir the prefix is \\server\share, 14 characters long, so root_end is 15
      // and dir is the only component. With no share the prefix runs to the end of the path.
      size_t server_end = find_separator(path, 2);
      size_t share_end =
          server_end < path.size() ? find_separator(path, server_end + 1) : server_end;
      parts.prefix_kind = PathPrefixKind::Unc;
      parts.prefix = path.substr(0, share_end);
      pos = share_end;
    }
  } else if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') {
    parts.prefix_kind = PathPrefixKind::Disk;
    parts.prefix = path.substr(0, 2);
    pos = 2;
  }
  if (pos < path.size() && is_windows_separator(path[pos])) {
    parts.has_root = true;
    ++pos;
  }
  parts.root_end = pos;
  while (pos < path.size()) {
    size_t end = find_separator(path, pos);
    std::string_view comp = path.substr(pos, end - pos);
    // Repeated separators and "." leave no component, but ".." is kept: a\\.\..\b gives a, .. and
    // b.
    if (!comp.empty() && comp != ".")
      parts.components.push_back(comp);
    pos = end + 1;
  }
  return parts;
}

// C:\a is absolute. C:a depends on the current folder of the drive, and \a on the current drive,
// so neither is.
bool is_absolute_windows_path(std::string_view path) {
  WindowsPathParts parts = parse_windows_path(path);
  switch (parts.prefix_kind) {
  case PathPrefixKind::None: return false;
  case PathPrefixKind::Disk: return parts.has_root;
  default: return true;
  }
}

// A rel with a prefix of its own replaces base, even D:a. A rel with only a root keeps the prefix
// of base: C:\a joined with \b gives C:\b.
std::string join_windows_path(std::string_view base, std::string_view rel) {
  WindowsPathParts r = parse_windows_path(rel);
  if (r.prefix_kind != PathPrefixKind::None)
    return std::string(rel);
  if (r.has_root) {
    WindowsPathParts b = parse_windows_path(base);
    std::string out(b.prefix);
    out += rel;
    return out;
  }
  std::string out(base);
  // C: joined with a gives C:a. A separator added here would change its meaning to the root of the
  // drive.
  bool bare_drive =
      base.size() == 2 && parse_windows_path(base).prefix_kind == PathPrefixKind::Disk;
  if (!out.empty() && !is_windows_separator(out.back()) && !bare_drive)
    out += '\\';
  out += rel;
  return out;
}

std::optional<std::string_view> windows_parent(std::string_view path) {
  WindowsPathParts parts = parse_windows_path(path);
  if (parts.components.empty())
    return std::nullopt;
  if (parts.components.size() == 1)
    return path.substr(0, parts.root_end);
  std::string_view prev = parts.components[parts.components.size() - 2];
  // prev is a view into path, so the pointer difference is its offset: in C:\a\b, a starts at 3
  // and the parent is the first 4 characters, C:\a. Separators after it are left out.
  size_t end = static_cast<size_t>(prev.data() - path.data()) + prev.size();
  return path.substr(0, end);
}

std::optional<std::string_view> windows_file_name(std::string_view path) {
  WindowsPathParts parts = parse_windows_path(path);
  if (parts.components.empty() || parts.components.back() == "..")
    return std::nullopt;
  return parts.components.back();
}

std::optional<std::string_view> windows_extension(std::string_view path) {
  auto name = windows_file_name(path);
  if (!name)
    return std::nullopt;
  size_t dot = name->rfind('.');
  // A dot at the start is part of the name: .config has no extension, and windows_file_stem
  // returns it whole. a.tar.gz splits into a.tar and gz, and "a." has an empty extension.
  if (dot == std::string_view::npos || dot == 0)
    return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<std::string_view> windows_file_stem(std::string_view path) {
  auto name = windows_file_name(path);
  if (!name)
    return std::nullopt;
  size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0)
    return name;
  return name->substr(0, dot);
}

std::string to_forward_slashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

} // namespace kestrine::platform
