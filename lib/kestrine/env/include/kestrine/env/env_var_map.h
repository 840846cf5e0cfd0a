// Environment variables with names that ignore ASCII case.
//
//   EnvVarMap vars;
//   vars.insert("PATH", "a");
//   vars.insert("Path", "b");   // one variable: named "PATH", value "b"
//   *vars.get("path")           // "b"
//
// Iteration follows first insertion, so dumps are stable; nothing else depends on it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

namespace kestrine::env {

class EnvVarMap {
public:
  using Entry = std::pair<std::string, std::string>;

  /// Sets `name`; an existing variable keeps its first spelling and place.
  void insert(std::string_view name, std::string value);
  /// The value of `name`, or null; valid until the map changes.
  const std::string *get(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name) != nullptr; }
  /// Removes `name`; returns whether it was there. Costs O(size).
  bool erase(std::string_view name);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  /// The variables in order of first insertion.
  const std::vector<Entry> &entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  /// A map of the pairs in order; a later pair replaces an earlier one of the same name.
  static EnvVarMap from_pairs(const std::vector<Entry> &pairs);

private:
  std::vector<Entry> entries_;
  absl::flat_hash_map<std::string, size_t> index_; // ASCII-lowercased name -> entry
};

/// `name` with ASCII letters lowercased.
std::string ascii_lower(std::string_view name);

} // namespace kestrine::env
