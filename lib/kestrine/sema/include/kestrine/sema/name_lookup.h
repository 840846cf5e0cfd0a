// Name lookup over the scope stack: which symbol a name denotes at the current point of
// the analysis (`NameLookup`), and which symbols are visible there (`CompletionWalk`).
//
// Both walk the records from the innermost one down to the unit; for a type they search
// its helpers, its own members and its ancestors. Names compare without regard to ASCII
// case and carry their generic arity:
//
//   NameLookup lookup(db, scopes, "TList", 1, ScopeIndex::from_position(scopes.size() - 1));
//   if (lookup.run({}, LookupFlags::TypesOnly | LookupFlags::SearchUses))
//     use(lookup.result().sym);            // the generic TList<T> of a used unit
//
//   lookup_name(db, scopes, {}, "Serializable", 0, LookupFlags::Attribute)
//       // finds the class SerializableAttribute, else a type Serializable
//
// A lookup reads the database and may fill the caches of the unit record (element 0):
// its imports table (`lookup_name` only) and its helper map.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kestrine/sema/sema_scope.h"

namespace kestrine::sema {

/// The 16-bit flag set of a lookup.
enum class LookupFlags : uint16_t {
  None = 0,
  TypesOnly = 0x1,        ///< only Type, TypeParam, Unit and Namespace symbols are found
  Attribute = 0x2,        ///< a custom attribute name: "<name>Attribute" first, then the name
  InstanceMembers = 0x4,  ///< completion: only symbols that are not class members
  ClassMembers = 0x8,     ///< completion: only class members; set through a class reference
  InheritedOnly = 0x10,   ///< searching a type: skip its own members
  NoHelpers = 0x20,       ///< do not consult helpers
  AttributeSuffix = 0x40, ///< tables are asked for "<name>attribute" (arity 0 only)
  SearchUses = 0x100,     ///< the full search: imports, used units, their helpers, instance roots
  ViaUses = 0x200,        ///< set while the used units are searched
};
constexpr LookupFlags operator|(LookupFlags a, LookupFlags b) {
  return static_cast<LookupFlags>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}
constexpr LookupFlags operator&(LookupFlags a, LookupFlags b) {
  return static_cast<LookupFlags>(static_cast<uint16_t>(a) & static_cast<uint16_t>(b));
}
constexpr LookupFlags operator~(LookupFlags a) {
  return static_cast<LookupFlags>(~static_cast<uint16_t>(a));
}
constexpr LookupFlags &operator|=(LookupFlags &a, LookupFlags b) { return a = a | b; }
/// Whether every flag of `f` is set in `flags`.
constexpr bool has(LookupFlags flags, LookupFlags f) { return (flags & f) == f; }

/// What a lookup found. When `found` is false the other fields mean nothing.
struct LookupResult {
  /// The type whose member table held the symbol (the unit's type for a unit table, the
  /// enumeration for its members); null for locals, generic parameters, the namespace
  /// table, the imports cache and type-parameter tables.
  TyId container;
  SymId sym;
  bool found = false;
  bool via_uses = false; ///< found in the table of a used unit
  friend bool operator==(const LookupResult &, const LookupResult &) = default;
};

/// One named lookup over `scopes` (the whole stack; element 0 the unit record).
class NameLookup {
public:
  /// `start` names the first record to search (the innermost for an ordinary lookup).
  /// `scopes` must outlive the request.
  NameLookup(db::Database &db, std::span<SemaScope> scopes, std::string_view name, uint8_t arity,
             ScopeIndex start);

  /// Searches `start_ty`'s members, helpers and ancestors when it is not null, else the
  /// scope stack from `start` down to the unit. True on a hit, left in `result()`.
  /// Terminates on cyclic inheritance, helper and type-parameter constraint chains.
  bool run(TyId start_ty, LookupFlags flags);
  const LookupResult &result() const { return result_; }

private:
  bool walk_scope(SemaScope &scope, LookupFlags flags);
  bool try_table(const SymTable &table, TyId container, LookupFlags flags);
  /// `try_table` of a unit's symbol table, with the unit's type as the container; the
  /// type is read only when the name is found.
  bool try_unit_table(UnitId unit, LookupFlags flags);
  /// `try_unit_table` of `unit`, then of its interface part's record when it has one.
  bool try_unit_tables(UnitId unit, LookupFlags flags);
  bool try_type_params(SymId owner, TyId container, LookupFlags flags);
  bool object_scope(TyId ty, LookupFlags flags);
  bool lookup_in_type(TyId ty, LookupFlags flags);
  bool type_members(TyId ty, LookupFlags flags);
  bool unit_scope(UnitScope &scope, LookupFlags flags);

  db::Database *db_;
  std::span<SemaScope> scopes_;
  std::string_view name_;
  uint8_t arity_;
  uint64_t hash_; // name_key_hash of (name_, arity_): one hash for every table tried
  ScopeIndex start_;
  LookupResult result_;
  uint32_t type_depth_ = 0;                   // nesting of type searches; bounds helper chains
  absl::flat_hash_set<TyId> expanded_params_; // type parameters whose constraints were searched
};

/// The lookup that semantic analysis runs for a name: the stack from its innermost
/// record (or `start_ty`'s members when not null). With `Attribute`, first the name with
/// the "attribute" suffix, then the name itself, both types only. A hit in a used unit
/// is entered into the imports table of `scopes[0]` under the key the hit had in its
/// table ("SerializableAttribute" for an attribute found by its suffix), so the next
/// lookup of the name finds it there. Stops the program when `scopes[0]` is no unit record.
LookupResult lookup_name(db::Database &db, std::span<SemaScope> scopes, TyId start_ty,
                         std::string_view name, uint8_t arity, LookupFlags flags);

/// The enumerating form of the walk for code completion: every symbol visible from
/// `start`, appended in visiting order (innermost first, duplicates kept), filtered by
/// the flags (`InstanceMembers`, else `ClassMembers`, else `TypesOnly`, else all). Never
/// touches the imports cache.
class CompletionWalk {
public:
  CompletionWalk(db::Database &db, std::span<SemaScope> scopes, ScopeIndex start);

  void run(TyId start_ty, LookupFlags flags);
  const std::vector<SymId> &symbols() const { return symbols_; }
  std::vector<SymId> take_symbols() && { return std::move(symbols_); }

private:
  void walk_scope(SemaScope &scope, LookupFlags flags);
  void add_table(const SymTable &table, LookupFlags flags);
  void add_type_params(SymId owner, LookupFlags flags);
  void add_sym(SymId sym, LookupFlags flags);
  void object_scope(TyId ty, LookupFlags flags);
  void lookup_in_type(TyId ty, LookupFlags flags);
  void type_members(TyId ty, LookupFlags flags);
  void unit_scope(UnitScope &scope, LookupFlags flags);

  db::Database *db_;
  std::span<SemaScope> scopes_;
  ScopeIndex start_;
  std::vector<SymId> symbols_;
  uint32_t type_depth_ = 0;
  absl::flat_hash_set<TyId> expanded_params_;
};

} // namespace kestrine::sema
