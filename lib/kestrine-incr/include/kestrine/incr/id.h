// The engine's names for tables and for single values in them.
//
// Every table of a database (an interned type, an input, a singleton, a tracked struct, a
// derived query) is an *ingredient* named by an `IngredientIndex`: its kind in the high 16
// bits and its position among the ingredients of that kind in the low 16 bits. A single
// value is named by a `DatabaseKeyIndex` (ingredient and key `Id`); the target of a
// dependency edge is a `DependencyIndex`, whose key may be absent to name a whole table.
//
//   DatabaseKeyIndex k{IngredientIndex::make(IngredientKind::Query, 3), Id::from_u32(7)};
//   fmt::format("{}", k)
//     == "DatabaseKeyIndex { ingredient_index: IngredientIndex(262147), key_index: Id { value: 7 }
//     }"
//
// All types here are trivially copyable values; the formatters give their debug forms,
// which appear in log events and fatal-error texts.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

namespace kestrine::incr {

/// The key of one interned value, input record, tracked struct or query key: a nonzero
/// 32-bit number. The entry in slot n (from 0) of a table has the id n + 1.
class Id {
public:
  /// Ids are made from slot indices below this bound.
  static constexpr uint32_t kMaxU32 = 0xFFFFFF00u;

  /// The id of slot `index`; stops the program when `index` >= kMaxU32, reporting `where`
  /// (the entity type that asked).
  static Id from_index(uint32_t index,
                       std::source_location where = std::source_location::current());
  /// The id with raw value `value`, which must not be 0.
  static constexpr Id from_u32(uint32_t value) { return Id(value); }
  /// The id 1: singleton inputs and queries without a key.
  static constexpr Id singleton() { return Id(1); }
  /// Stops the program unless `id` is the singleton id.
  static void assert_singleton(Id id);

  constexpr uint32_t as_u32() const { return value_; }
  /// The zero-based slot index of this id.
  constexpr uint32_t index() const { return value_ - 1; }

  friend constexpr bool operator==(Id, Id) = default;
  friend constexpr auto operator<=>(Id, Id) = default;
  template <class H> friend H AbslHashValue(H h, Id id) {
    return H::combine(std::move(h), id.value_);
  }

private:
  constexpr explicit Id(uint32_t value) : value_(value) {}
  uint32_t value_;
};

/// The kinds of ingredient, as stored in the high 16 bits of an `IngredientIndex`.
enum class IngredientKind : uint16_t {
  Interned = 0,
  Input = 1,
  Singleton = 2,
  Tracked = 3,
  Query = 4
};
inline constexpr uint16_t kIngredientKindCount = 5;

/// "Interned", "Input", "Singleton", "Tracked", "Query".
std::string_view ingredient_kind_name(IngredientKind kind);

/// One ingredient (table) of a database.
class IngredientIndex {
public:
  static constexpr IngredientIndex make(IngredientKind kind, uint16_t position) {
    return IngredientIndex((static_cast<uint32_t>(kind) << 16) | position);
  }
  static constexpr IngredientIndex from_u32(uint32_t raw) { return IngredientIndex(raw); }

  constexpr uint32_t as_u32() const { return raw_; }
  /// The raw kind number (high 16 bits); may be invalid (> 4) for a corrupt index.
  constexpr uint16_t kind_number() const { return static_cast<uint16_t>(raw_ >> 16); }
  /// The kind; stops the program with "Invalid ingredient kind N" when it is not one.
  IngredientKind kind() const;
  constexpr uint16_t position() const { return static_cast<uint16_t>(raw_ & 0xFFFF); }

  friend constexpr bool operator==(IngredientIndex, IngredientIndex) = default;
  friend constexpr auto operator<=>(IngredientIndex, IngredientIndex) = default;
  template <class H> friend H AbslHashValue(H h, IngredientIndex i) {
    return H::combine(std::move(h), i.raw_);
  }

private:
  constexpr explicit IngredientIndex(uint32_t raw) : raw_(raw) {}
  uint32_t raw_;
};

/// The address of one memoized value, input record or tracked struct. Ordered by
/// ingredient first and key second (the order that picks a cycle's first participant).
struct DatabaseKeyIndex {
  IngredientIndex ingredient_index;
  Id key_index;

  static constexpr DatabaseKeyIndex make(IngredientIndex ingredient, Id key) {
    return {ingredient, key};
  }

  friend constexpr bool operator==(const DatabaseKeyIndex &, const DatabaseKeyIndex &) = default;
  friend constexpr auto operator<=>(const DatabaseKeyIndex &, const DatabaseKeyIndex &) = default;
  template <class H> friend H AbslHashValue(H h, const DatabaseKeyIndex &k) {
    return H::combine(std::move(h), k.ingredient_index, k.key_index);
  }
};

/// The target of a dependency edge: one value, or (without a key) a whole table.
class DependencyIndex {
public:
  /// The whole table of `ingredient`.
  static constexpr DependencyIndex for_table(IngredientIndex ingredient) {
    return DependencyIndex(ingredient, 0);
  }
  constexpr DependencyIndex(DatabaseKeyIndex key) // NOLINT: implicit by design
      : ingredient_(key.ingredient_index), key_(key.key_index.as_u32()) {}

  constexpr IngredientIndex ingredient_index() const { return ingredient_; }
  constexpr std::optional<Id> key_index() const {
    return key_ ? std::optional<Id>(Id::from_u32(key_)) : std::nullopt;
  }
  /// The raw key, 0 for a table.
  constexpr uint32_t raw_key() const { return key_; }

  friend constexpr bool operator==(const DependencyIndex &, const DependencyIndex &) = default;
  template <class H> friend H AbslHashValue(H h, const DependencyIndex &d) {
    return H::combine(std::move(h), d.ingredient_, d.key_);
  }

private:
  constexpr DependencyIndex(IngredientIndex ingredient, uint32_t key)
      : ingredient_(ingredient), key_(key) {}
  IngredientIndex ingredient_;
  uint32_t key_; // 0: no key
};

/// Whether an edge records a read (`Input`) or a value created or assigned (`Output`).
enum class EdgeKind : uint8_t { Input = 0, Output = 1 };

/// One recorded dependency of a query.
struct Edge {
  EdgeKind kind;
  DependencyIndex target;

  friend constexpr bool operator==(const Edge &, const Edge &) = default;
  template <class H> friend H AbslHashValue(H h, const Edge &e) {
    return H::combine(std::move(h), static_cast<uint8_t>(e.kind), e.target);
  }
};

/// The runtime of one database handle; the root handle's is 0, snapshots count from 1.
struct RuntimeId {
  uint64_t counter;
  friend constexpr bool operator==(RuntimeId, RuntimeId) = default;
  template <class H> friend H AbslHashValue(H h, RuntimeId r) {
    return H::combine(std::move(h), r.counter);
  }
};

/// A typed id for the entities of one table (`Tag` names the table). Unlike `Id` it may be
/// the null id (raw 0), which some values use for "none".
template <class Tag> class TypedId {
public:
  constexpr TypedId() = default;
  static constexpr TypedId from_id(Id id) { return TypedId(id.as_u32()); }
  static constexpr TypedId from_u32(uint32_t raw) { return TypedId(raw); }
  /// The id; must not be null.
  constexpr Id as_id() const { return Id::from_u32(raw_); }
  constexpr uint32_t as_u32() const { return raw_; }
  constexpr bool is_null() const { return raw_ == 0; }

  friend constexpr bool operator==(TypedId, TypedId) = default;
  friend constexpr auto operator<=>(TypedId, TypedId) = default;
  template <class H> friend H AbslHashValue(H h, TypedId id) {
    return H::combine(std::move(h), id.raw_);
  }

private:
  constexpr explicit TypedId(uint32_t raw) : raw_(raw) {}
  uint32_t raw_ = 0;
};

namespace detail {
/// `id` as a table's id type `IdT` (`Id` or a `TypedId<Tag>`).
template <class IdT> constexpr IdT wrap_id(Id id) {
  if constexpr (std::is_same_v<IdT, Id>)
    return id;
  else
    return IdT::from_id(id);
}
/// The `Id` of a table's id `id` (`Id` or a non-null `TypedId<Tag>`).
template <class IdT> constexpr Id unwrap_id(IdT id) {
  if constexpr (std::is_same_v<IdT, Id>)
    return id;
  else
    return id.as_id();
}
} // namespace detail

/// The key of a query without arguments; its id is `Id::singleton()`.
struct NoKey {
  friend constexpr bool operator==(NoKey, NoKey) = default;
};

} // namespace kestrine::incr

template <class Tag>
struct fmt::formatter<kestrine::incr::TypedId<Tag>> : fmt::formatter<std::string_view> {
  auto format(kestrine::incr::TypedId<Tag> id, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "Id {{ value: {} }}", id.as_u32());
  }
};

template <> struct std::hash<kestrine::incr::Id> {
  size_t operator()(kestrine::incr::Id id) const noexcept {
    return std::hash<uint32_t>{}(id.as_u32());
  }
};

// Debug forms: "Id { value: 7 }", "IngredientIndex(262147)", "DatabaseKeyIndex { ... }",
// "DependencyIndex { ingredient_index: ..., key_index: Some(Id { value: 7 }) }" (or None),
// "Input"/"Output", "RuntimeId { counter: 3 }".
template <> struct fmt::formatter<kestrine::incr::Id> : fmt::formatter<std::string_view> {
  auto format(kestrine::incr::Id id, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "Id {{ value: {} }}", id.as_u32());
  }
};
template <>
struct fmt::formatter<kestrine::incr::IngredientIndex> : fmt::formatter<std::string_view> {
  auto format(kestrine::incr::IngredientIndex i, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "IngredientIndex({})", i.as_u32());
  }
};
template <>
struct fmt::formatter<kestrine::incr::DatabaseKeyIndex> : fmt::formatter<std::string_view> {
  auto format(const kestrine::incr::DatabaseKeyIndex &k, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "DatabaseKeyIndex {{ ingredient_index: {}, key_index: {} }}",
                          k.ingredient_index, k.key_index);
  }
};
template <>
struct fmt::formatter<kestrine::incr::DependencyIndex> : fmt::formatter<std::string_view> {
  auto format(const kestrine::incr::DependencyIndex &d, fmt::format_context &ctx) const {
    if (auto key = d.key_index())
      return fmt::format_to(ctx.out(),
                            "DependencyIndex {{ ingredient_index: {}, key_index: Some({}) }}",
                            d.ingredient_index(), *key);
    return fmt::format_to(ctx.out(), "DependencyIndex {{ ingredient_index: {}, key_index: None }}",
                          d.ingredient_index());
  }
};
template <> struct fmt::formatter<kestrine::incr::EdgeKind> : fmt::formatter<std::string_view> {
  auto format(kestrine::incr::EdgeKind k, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(
        k == kestrine::incr::EdgeKind::Input ? "Input" : "Output", ctx);
  }
};
template <> struct fmt::formatter<kestrine::incr::RuntimeId> : fmt::formatter<std::string_view> {
  auto format(kestrine::incr::RuntimeId r, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "RuntimeId {{ counter: {} }}", r.counter);
  }
};
