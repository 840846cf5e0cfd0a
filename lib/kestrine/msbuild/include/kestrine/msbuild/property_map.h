// MSBuild properties in the order they were first set.
//
// Names compare ignoring ASCII case. Setting a name again replaces its value but keeps
// its first spelling and its place, so dumps of an evaluation are stable:
//
//   map.insert("config", "Debug"); map.insert("Config", "Release");
//   // one entry: "config" = "Release", at its first position
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "compact_text/compact_text.h"

namespace kestrine::msbuild {

class PropertyMap {
public:
  using Entry = std::pair<compact_text::CompactText, std::string>;

  void insert(std::string_view name, std::string value);
  /// The value of `name`, or null; valid until the map changes. Does not allocate.
  const std::string *get(std::string_view name) const;
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry> &entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const; // over ASCII-lowercased bytes
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::vector<Entry> entries_;
  absl::flat_hash_map<std::string, uint32_t, Hash, Eq> index_; // name -> entry
};

} // namespace kestrine::msbuild
