// Symbol tables: insertion-ordered maps from a name and its generic arity to a symbol,
// names compared without regard to ASCII case. They hold the members of classes,
// records, interfaces, helpers and enumerations, the names of a unit and of local scopes.
//
//   SymTable t;
//   t.insert_replace("TList", 1, a);
//   t.get("tlist", 1) == a;  t.get("TList", 0).is_null()
//   t.insert_replace("SerializableAttribute", 0, b);
//   t.get_attribute("serializable") == b      // no text is built for the lookup
//
// Lookups never allocate: the hash is taken over the case-folded bytes as they stand.
// Iteration gives (key, symbol) entries in insertion order; keys keep their spelling.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "compact_text/compact_text.h"
#include "kestrine/types/ids.h"
#include "support/ascii.h"

namespace kestrine::types {

/// The names' case-insensitive comparison (support/ascii.h).
using kestrine::ascii_iequals;

/// The 64-bit hash of a name (the case-folded bytes of `name` then of `suffix`) and an
/// arity; agrees with `NameKey` equality. Does not allocate.
uint64_t name_key_hash(std::string_view name, std::string_view suffix, uint8_t arity);

/// The key of a symbol table: the name as written and its number of type parameters.
/// Equal when the arities are and the names are without regard to ASCII case.
struct NameKey {
  compact_text::CompactText name;
  uint8_t arity = 0;
  friend bool operator==(const NameKey &a, const NameKey &b) {
    return a.arity == b.arity && ascii_iequals(a.name, b.name);
  }
  template <class H> friend H AbslHashValue(H h, const NameKey &k) {
    return H::combine(std::move(h), name_key_hash(k.name, {}, k.arity));
  }
};

class SymTable {
public:
  struct Entry {
    NameKey key;
    SymId sym;
  };
  /// What `insert_moving` did: the symbol replaced (null for a new key) and the entry's
  /// position before the move (its new position for a new key).
  struct MoveResult {
    SymId previous;
    size_t position;
  };

  SymTable() = default;

  /// Appends a new key; for an existing equal key replaces the symbol in place (the entry
  /// keeps its position and its spelling). Returns the replaced symbol or null.
  SymId insert_replace(std::string_view name, uint8_t arity, SymId sym);
  /// Appends a new key; for an existing equal key replaces the symbol and moves the entry
  /// to the end (later entries move up by one). O(n) for a move.
  MoveResult insert_moving(std::string_view name, uint8_t arity, SymId sym);
  /// The symbol of (name, arity), or null.
  SymId get(std::string_view name, uint8_t arity) const;
  /// As `get`, with `hash` == name_key_hash(name, {}, arity) computed by the caller: one
  /// name looked up in many tables is hashed once.
  SymId get_hashed(std::string_view name, uint8_t arity, uint64_t hash) const;
  /// The symbol of `name` followed by "attribute", arity 0, or null: Serializable finds
  /// SerializableAttribute.
  SymId get_attribute(std::string_view name) const;

  std::span<const Entry> entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  /// Same entries in the same order, keys spelt alike.
  friend bool operator==(const SymTable &a, const SymTable &b);

private:
  struct Slot {
    uint64_t hash;
    mutable uint32_t position; // follows the entry when entries move
  };
  struct Probe {
    uint64_t hash;
    std::string_view name;
    std::string_view suffix;
    uint8_t arity;
    const std::vector<Entry> *entries;
  };
  /// Finds the slot of the entry at a known position.
  struct PositionProbe {
    uint64_t hash;
    uint32_t position;
  };
  struct SlotHash {
    using is_transparent = void;
    size_t operator()(const Slot &s) const { return s.hash; }
    size_t operator()(const Probe &p) const { return p.hash; }
    size_t operator()(const PositionProbe &p) const { return p.hash; }
  };
  struct SlotEq {
    using is_transparent = void;
    bool operator()(const Slot &a, const Slot &b) const { return a.position == b.position; }
    bool operator()(const Slot &a, const Probe &p) const;
    bool operator()(const Probe &p, const Slot &a) const { return (*this)(a, p); }
    bool operator()(const Slot &a, const PositionProbe &p) const {
      return a.position == p.position;
    }
    bool operator()(const PositionProbe &p, const Slot &a) const {
      return a.position == p.position;
    }
  };
  Probe probe(std::string_view name, std::string_view suffix, uint8_t arity) const {
    return {name_key_hash(name, suffix, arity), name, suffix, arity, &entries_};
  }
  /// The position of the probed key's entry.
  std::optional<uint32_t> find(const Probe &p) const;
  /// Appends an entry for a new key, indexing it once the table is past `kLinearEntries`.
  void append(NameKey key, uint64_t hash, SymId sym);

  /// A table of at most this many entries (most local and member tables) is searched by
  /// its hashes and keeps no index.
  static constexpr size_t kLinearEntries = 8;

  std::vector<Entry> entries_;
  std::vector<uint64_t> hashes_;                      // of entries_, position by position
  absl::flat_hash_set<Slot, SlotHash, SlotEq> index_; // empty while the table is small
};

} // namespace kestrine::types

// Debug forms: NameKey { name: "TList", arity: 1 } and SymTable { map: {key: Sym(..), ...} }.
template <> struct fmt::formatter<kestrine::types::NameKey> : fmt::formatter<std::string_view> {
  auto format(const kestrine::types::NameKey &k, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "NameKey {{ name: {:?}, arity: {} }}", k.name.view(), k.arity);
  }
};
template <> struct fmt::formatter<kestrine::types::SymTable> : fmt::formatter<std::string_view> {
  auto format(const kestrine::types::SymTable &t, fmt::format_context &ctx) const {
    auto out = fmt::format_to(ctx.out(), "SymTable {{ map: {{");
    bool first = true;
    for (const auto &e : t) {
      out = fmt::format_to(out, "{}{}: {}", first ? "" : ", ", e.key, e.sym);
      first = false;
    }
    return fmt::format_to(out, "}} }}");
  }
};
