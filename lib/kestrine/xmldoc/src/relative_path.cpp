/*
 * Rewrites a Windows path so that it leads from a base directory to the same place, working on the
 * text alone. Both paths are split into components, their shared front is dropped, base components
 * left over turn into "..", and what remains of the path is joined with backslashes. Where one
 * path is absolute and the other is not, the path comes back as written.
 */
#include "kestrine/xmldoc/relative_path.h"

#include <vector>

namespace kestrine::xmldoc::utils {

namespace {

enum class Part { Prefix, Root, Cur, Parent, Name };

struct Component {
  Part part;
  std::string_view text;
  // Roots are equal whichever separator wrote them.
  friend bool operator==(const Component &a, const Component &b) {
    return a.part == b.part && (a.part == Part::Root || a.text == b.text);
  }
};

bool is_sep(char c) { return c == '\\' || c == '/'; }

/// Components of a Windows path: a drive ("C:") or UNC ("\\server\share") prefix, the
/// root, then "." (only first), ".." and names; repeated separators count once.
std::vector<Component> components(std::string_view p) {
  std::vector<Component> out;
  size_t i = 0;
  if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
    // UNC or device path: the prefix runs over two more components.
    size_t j = 2;
    // "\\server\share\x" gives the prefix "\\server\share"; the separator after the share is left
    // for the root.
    for (int part = 0; part < 2 && j <= p.size(); ++part) {
      while (j < p.size() && !is_sep(p[j]))
        ++j;
      if (part == 0 && j < p.size())
        ++j;
    }
    out.push_back({Part::Prefix, p.substr(0, j)});
    i = j;
  } else if (p.size() >= 2 && p[1] == ':' &&
             ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'))) {
    out.push_back({Part::Prefix, p.substr(0, 2)});
    i = 2;
  }
  if (i < p.size() && is_sep(p[i])) {
    out.push_back({Part::Root, p.substr(i, 1)});
    while (i < p.size() && is_sep(p[i]))
      ++i;
  }
  // ".\a" keeps its dot, but "C:\.\a" does not, because a prefix or root came first.
  bool first = out.empty();
  while (i < p.size()) {
    size_t j = i;
    while (j < p.size() && !is_sep(p[j]))
      ++j;
    std::string_view name = p.substr(i, j - i);
    if (name == ".") {
      if (first)
        out.push_back({Part::Cur, name});
    } else if (name == "..") {
      out.push_back({Part::Parent, name});
    } else {
      out.push_back({Part::Name, name});
    }
    first = false;
    while (j < p.size() && is_sep(p[j]))
      ++j;
    i = j;
  }
  return out;
}

bool is_absolute(const std::vector<Component> &c) {
  if (c.empty() || c[0].part != Part::Prefix)
    return false;
  // A bare drive needs a root after it: "C:a" is relative.
  if (c[0].text.size() > 2)
    return true; // UNC prefixes imply a root
  return c.size() > 1 && c[1].part == Part::Root;
}

std::string join(const std::vector<Component> &parts) {
  // A prefix starts the result anew; a root keeps the prefix and drops the rest.
  size_t start = 0;
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].part == Part::Prefix)
      start = i;
  std::string out;
  for (size_t i = start; i < parts.size(); ++i) {
    const Component &c = parts[i];
    if (c.part == Part::Root) {
      size_t keep = i > start && parts[start].part == Part::Prefix ? parts[start].text.size() : 0;
      out.resize(keep);
      out.push_back('\\');
      continue;
    }
    // No separator goes between a prefix and a name, since "C:a" and "C:\a" are different paths.
    if (c.part != Part::Prefix && !out.empty() && out.back() != '\\' &&
        !(i == start + 1 && parts[start].part == Part::Prefix))
      out.push_back('\\');
    out.append(c.text);
  }
  return out;
}

} // namespace

std::string relative_path(std::string_view path, std::string_view base) {
  auto p = components(path);
  auto b = components(base);
  if (is_absolute(p) != is_absolute(b))
    return std::string(path);
  std::vector<Component> out;
  const Component parent{Part::Parent, ".."};
  size_t i = 0, k = 0;
  for (;;) {
    bool p_end = i == p.size(), b_end = k == b.size();
    if (p_end && b_end)
      break;
    if (b_end) {
      out.insert(out.end(), p.begin() + i, p.end());
      break;
    }
    if (p_end) {
      out.push_back(parent);
      ++k;
      continue;
    }
    // Only the shared front cancels; once anything is in the result, equal components no longer
    // do.
    if (out.empty() && p[i] == b[k]) {
      ++i, ++k;
      continue;
    }
    // A base of "." adds no step: "a\b" against it stays "a\b".
    if (b[k].part == Part::Cur) {
      out.push_back(p[i]);
      ++i, ++k;
      continue;
    }
    // The name of the directory that ".." left is unknown, so there is no way back down into it.
    if (b[k].part == Part::Parent)
      return std::string(path);
    // "C:\a\x" from "C:\b\c" gives "..\..\a\x". With another drive the path's own prefix follows
    // the ".." parts, and join drops them.
    out.push_back(parent);
    for (++k; k < b.size(); ++k)
      out.push_back(parent);
    out.insert(out.end(), p.begin() + i, p.end());
    break;
  }
  return join(out);
}

} // namespace kestrine::xmldoc::utils
