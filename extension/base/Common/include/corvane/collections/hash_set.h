// A set of values with the operations the extension's code calls on one: the forms the
// theming has seen, the unit names the structure view has asked for.
//
//   THashSet<std::string> names;
//   names.Add("System.Classes");   // true
//   names.Add("System.Classes");   // false: already there
//   for (const std::string& n : names) ...
//
// The order of enumeration is unspecified but stable while the set is not changed;
// `ToArray` gives that order. Adding or removing invalidates running enumerations.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

namespace corvane::collections {

/// `Hash` and `Eq` are the equality comparer: items equal under `Eq` must hash alike.
template <class T, class Hash = absl::Hash<T>, class Eq = std::equal_to<T>> class THashSet {
public:
  THashSet() = default;
  /// A set that compares with the given comparer.
  explicit THashSet(Hash hash, Eq eq = Eq()) : items_(0, std::move(hash), std::move(eq)) {}

  /// Adds `item` and returns true, or returns false when an equal item is present.
  bool Add(T item) { return items_.insert(std::move(item)).second; }
  /// Removes the item equal to `item`, if any.
  void Remove(const T &item) { items_.erase(item); }
  bool Contains(const T &item) const { return items_.contains(item); }
  size_t Count() const { return items_.size(); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  /// The items in enumeration order.
  std::vector<T> ToArray() const { return std::vector<T>(items_.begin(), items_.end()); }

private:
  absl::flat_hash_set<T, Hash, Eq> items_;
};

} // namespace corvane::collections
