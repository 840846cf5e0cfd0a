/*
 * Works on path text alone, without asking the file system. Both public functions first split
 * their input into typed components, so that '/' and '\' count alike and runs of separators fold
 * into one. relative_path then walks two component lists side by side to find the way from one
 * folder to another; to_url_path joins a single list again with '/'.
 */
#include "quillstone/docgen/output_paths.h"

#include <vector>

namespace quillstone::docgen::utils {

namespace {

// `text` views into the path that was split, so a component must not outlive the caller's string.
// Equality compares kind and text, with exact case.
struct Component {
  enum class Kind { Prefix, Root, Current, Parent, Name };
  Kind kind;
  std::string_view text;
  friend bool operator==(const Component &, const Component &) = default;
};

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The components of a path: a drive prefix, the root, then "." (only first), ".." and
// names; repeated separators and inner "." components are dropped.
std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  size_t i = 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    out.push_back({Component::Kind::Prefix, path.substr(0, 2)});
    i = 2;
  }
  if (i < path.size() && is_separator(path[i])) {
    out.push_back({Component::Kind::Root, path.substr(i, 1)});
    while (i < path.size() && is_separator(path[i]))
      ++i;
  }
  // A "." is kept only as the very first component with no drive or root before it: "./a/./b"
  // gives ".", "a", "b", while "/./a" gives the root and "a".
  bool first = true;
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && !is_separator(path[j]))
      ++j;
    std::string_view part = path.substr(i, j - i);
    if (part == ".") {
      if (first && out.empty())
        out.push_back({Component::Kind::Current, part});
    } else if (part == "..") {
      out.push_back({Component::Kind::Parent, part});
    } else if (!part.empty()) {
      out.push_back({Component::Kind::Name, part});
    }
    first = false;
    while (j < path.size() && is_separator(path[j]))
      ++j;
    i = j;
  }
  return out;
}

// A drive alone is not enough: "C:a" has a prefix but no root and counts as relative.
bool is_absolute(const std::vector<Component> &c) {
  for (const Component &part : c)
    if (part.kind == Component::Kind::Root)
      return true;
  return false;
}

} // namespace

std::string relative_path(std::string_view path, std::string_view base) {
  std::vector<Component> p = components(path), b = components(base);
  if (is_absolute(p) != is_absolute(b))
    return std::string(path);
  std::vector<std::string_view> out;
  size_t pi = 0, bi = 0;
  for (;;) {
    bool p_end = pi == p.size(), b_end = bi == b.size();
    if (p_end && b_end)
      break;
    if (b_end) {
      for (; pi < p.size(); ++pi)
        out.push_back(p[pi].text);
      break;
    }
    if (p_end) {
      out.push_back("..");
      ++bi;
      continue;
    }
    // Equal components cancel out only while nothing is written yet, that is, in the common start:
    // "/a/b/c" against the base "/a/d" drops the root and "a", then gives "../b/c". Two equal
    // paths give an empty text.
    if (out.empty() && p[pi] == b[bi]) {
      ++pi;
      ++bi;
      continue;
    }
    if (b[bi].kind == Component::Kind::Current) {
      out.push_back(p[pi].text);
      ++pi;
      ++bi;
      continue;
    }
    // The name of the folder that ".." leaves is unknown, so no route back into it can be written.
    if (b[bi].kind == Component::Kind::Parent)
      return std::string(path);
    out.push_back("..");
    for (++bi; bi < b.size(); ++bi)
      out.push_back("..");
    for (; pi < p.size(); ++pi)
      out.push_back(p[pi].text);
    break;
  }
  std::string joined;
  for (std::string_view part : out) {
    if (!joined.empty())
      joined += '/';
    joined += part;
  }
  return joined;
}

std::string to_url_path(std::string_view path) {
  std::string out;
  for (const Component &c : components(path)) {
    if (c.kind != Component::Kind::Root)
      out += c.text;
    out += '/';
  }
  // A final backslash keeps the trailing slash, a final '/' does not: "a\b\" gives "a/b/" but
  // "a/b/" gives "a/b". The size test below keeps a lone "/" whole.
  if (!path.empty() && path.back() == '\\')
    return out;
  if (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

} // namespace quillstone::docgen::utils
