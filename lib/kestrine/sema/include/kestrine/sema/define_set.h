// The set of defined conditional symbols, compared without regard to ASCII case.
// Copies share the names until one of them changes (a body snapshot copies the set).
//
//   DefineSet defines;
//   defines.insert("Debug");
//   defines.contains("DEBUG") == true
#pragma once

#include <memory>
#include <string_view>

#include <absl/container/flat_hash_set.h>

#include "compact_text/compact_text.h"

namespace kestrine {

class DefineSet {
public:
  /// No effect when the name is already present.
  void insert(std::string_view name);
  void remove(std::string_view name);
  /// False for the empty set and the empty name. Does not allocate.
  bool contains(std::string_view name) const;
  size_t size() const { return names_ ? names_->size() : 0; }

private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // Names of up to 23 bytes (nearly all) are held inside the set's slots.
  using Set = absl::flat_hash_set<compact_text::CompactText, Hash, Eq>;
  /// The names, copied first while another set shares them.
  Set &own();
  std::shared_ptr<Set> names_;
};

} // namespace kestrine
