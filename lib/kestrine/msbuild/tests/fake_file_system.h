// An in-memory ProjectFileSystem for tests: Windows paths, compared ignoring ASCII case.
#pragma once

#include <map>
#include <set>
#include <string>

#include "kestrine/msbuild/project_file_system.h"
#include "kestrine/platform/windows_path.h"

namespace kestrine::msbuild::testing {

class FakeFileSystem final : public ProjectFileSystem {
public:
  /// Adds a file and every directory above it.
  void add_file(std::string path, std::string text) {
    std::string key = normal(path);
    files_[key] = std::move(text);
    std::string_view dir = key;
    while (auto parent = platform::windows_parent(dir)) {
      // An empty parent ends the walk unrecorded, so the empty path does not become an existing
      // directory.
      if (parent->empty())
        break;
      dirs_.insert(std::string(*parent));
      dir = *parent;
    }
  }
  bool exists(std::string_view path) const override {
    std::string key = normal(path);
    return files_.contains(key) || dirs_.contains(key);
  }
  std::string join(std::string_view dir, std::string_view text) const override {
    return platform::join_windows_path(dir, text);
  }
  Result<std::string> read_text(std::string_view path) const override {
    ++reads;
    auto it = files_.find(normal(path));
    if (it == files_.end())
      return fail("not found: {}", path);
    return it->second;
  }
  // Counts attempts, not successes: the increment comes before the lookup, so a failed read counts
  // too. It is mutable because read_text is const.
  mutable int reads = 0;

private:
  // Lower case, "\" separators, "." and ".." resolved, no trailing separator.
  static std::string normal(std::string_view path) {
    auto parts = platform::parse_windows_path(path);
    std::vector<std::string_view> comps;
    for (auto c : parts.components) {
      // Drops the component before "..", so App\sub\..\B.props and App\B.props share a key.
      if (c == ".." && !comps.empty())
        comps.pop_back();
      else
        comps.push_back(c);
    }
    std::string out(parts.prefix);
    if (parts.has_root)
      out += '\\';
    for (size_t i = 0; i < comps.size(); ++i) {
      if (i > 0)
        out += '\\';
      out += comps[i];
    }
    for (char &c : out) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
      if (c == '/')
        c = '\\';
    }
    return out;
  }
  std::map<std::string, std::string> files_;
  std::set<std::string> dirs_;
};

} // namespace kestrine::msbuild::testing
