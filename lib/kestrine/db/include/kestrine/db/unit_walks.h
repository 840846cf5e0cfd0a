// The walks that offer every symbol a unit declares to a visitor in a fixed order, and
// `MemberMap`, the two-way collector of relations those walks fill (which type names
// which base type or interface, which class member implements which interface member).
//
// A unit offers its own symbol first, then each declaration of its interface part, then
// each of its own; a declaration offers the rest of its overload chain first (so a chain
// comes last-first), then itself, then the members of the type it declares:
//
//   MemberMap types;                        // or MemberMap::new_substituting()
//   walk_symbols_editor_members(db, unit, types);
//   types.targets_of(tfoo)                  // {TObject, IFoo}: TFoo's base and interface
//   types.sources_of(ifoo)                  // {TFoo, ...}: the types that list IFoo
//
// The walks read the database like every accessor of `model.h`; none of them fails.
// Symbols without type, definition or member table are passed over.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "kestrine/db/database.h"

namespace kestrine::db {

/// A set of symbols that iterates in first-insertion order.
class OrderedSymSet {
public:
  /// False when `sym` was there already (the set is then unchanged).
  bool insert(SymId sym) {
    if (!index_.insert(sym).second)
      return false;
    order_.push_back(sym);
    return true;
  }
  bool contains(SymId sym) const { return index_.contains(sym); }
  size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  auto begin() const { return order_.begin(); }
  auto end() const { return order_.end(); }
  const std::vector<SymId> &items() const { return order_; }

private:
  std::vector<SymId> order_;
  absl::flat_hash_set<SymId> index_;
};

/// Relations between symbols, kept in both directions.
class MemberMap {
public:
  MemberMap() = default;
  /// Generic instances are mapped to their instantiated types or generic origins.
  static MemberMap new_substituting() { return with_flag(true); }
  static MemberMap with_flag(bool substitute) {
    MemberMap m;
    m.substitute_ = substitute;
    return m;
  }

  /// Adds `target` to the set of `source` and `source` to the set of `target`.
  void insert(SymId source, SymId target);
  /// What `source` relates to / what relates to `target`; empty sets when none.
  const OrderedSymSet &targets_of(SymId source) const;
  const OrderedSymSet &sources_of(SymId target) const;
  const absl::flat_hash_map<SymId, OrderedSymSet> &by_source() const { return by_source_; }
  const absl::flat_hash_map<SymId, OrderedSymSet> &by_target() const { return by_target_; }
  bool substitute() const { return substitute_; }

  /// With substitution the type a generic instance stands for; else `ty`.
  TyId map_type(Database &db, TyId ty) const;
  /// With substitution the own type of the symbol that declares `ty` (for an instance,
  /// the generic type's), when that symbol has one; else `ty`.
  TyId map_to_origin(Database &db, TyId ty) const;
  /// The first member named like `member` (arity 0) in `def`'s table, then in each
  /// ancestor's (the base mapped by `map_type`); null when none. A cyclic base chain in
  /// broken code ends the search.
  SymId find_member(Database &db, ObjectDefId def, SymId member) const;

private:
  absl::flat_hash_map<SymId, OrderedSymSet> by_source_;
  absl::flat_hash_map<SymId, OrderedSymSet> by_target_;
  bool substitute_ = false;
};

/// The documentation visibility options: private and protected members are shown only
/// when asked for; an excluded symbol never is.
struct DocVisibility {
  bool show_private = false;
  bool show_protected = false;
  /// Whether a symbol is excluded; none excludes nothing.
  std::function<bool(SymId)> is_excluded;
};
/// Whether `sym` passes the options: not excluded, and public or wider, or (strict)
/// private with show_private, or (strict) protected with show_protected.
bool passes_doc_visibility(Database &db, SymId sym, const DocVisibility &options);

/// A visit of the declaration walk: true asks to stop the walk.
using DeclarationVisit = std::function<bool(SymId)>;

/// Walks one declaration: the rest of its overload chain first (oldest first, without
/// recursion along the chain), then the symbol, then, when it is a Type symbol that declares its
/// type (not an alias), each member of the table that type opens. Returns true when a visit asked
/// to stop.
bool walk_declarations(Database &db, SymId sym, const DeclarationVisit &visit);
/// The unit-level order: `root` with the unit's own symbol, then `walk_declarations`
/// of each declaration of the interface part (when the unit has one of its own), then
/// of each of the unit's own declarations. Returns true when a visit asked to stop. A
/// declaration that is itself a unit symbol stops the program.
bool walk_unit_declarations(Database &db, UnitId unit, const std::function<void(SymId)> &root,
                            const DeclarationVisit &visit);
/// Every symbol of a unit in the order of its symbol-key map: `walk_unit_declarations`
/// with one visit for the unit's own symbol and the declarations, never stopping.
void walk_symbols(Database &db, UnitId unit, const std::function<void(SymId)> &visit);

// ---- Collectors ----

/// When `sym` declares an object type: inserts (sym, declaring symbol of
/// `map_to_origin`) of its base type and of each interface it lists.
void collect_base_types(Database &db, MemberMap &map, SymId sym);
/// As `collect_base_types` for a symbol that passes `options`, inserting only related
/// symbols that pass them too.
void collect_base_types_visible(Database &db, MemberMap &map, SymId sym,
                                const DocVisibility &options);
/// For each interface `def` lists, each member g of its table: inserts (m, g) with m the
/// member `find_member` gives for g. Interfaces without a member table add nothing.
void collect_member_implementations(Database &db, MemberMap &map, ObjectDefId def);
/// As `collect_member_implementations`, inserting only an m that passes `options`.
void collect_member_implementations_visible(Database &db, MemberMap &map, ObjectDefId def,
                                            const DocVisibility &options);

// ---- The unit walks ----

/// The documentation generator's walk: member implementations of every visible type.
bool walk_symbols_documented(Database &db, UnitId unit, MemberMap &map,
                             const DocVisibility &options);
/// The generator's walk for type relations: base types and interfaces, filtered.
bool walk_symbols_documented_members(Database &db, UnitId unit, MemberMap &map,
                                     const DocVisibility &options);
/// The documentation editor's walk: member implementations of every type.
bool walk_symbols_editor(Database &db, UnitId unit, MemberMap &map);
/// The editor's walk for type relations: base types and interfaces.
bool walk_symbols_editor_members(Database &db, UnitId unit, MemberMap &map);
/// The documentation check's walk: `render` (the documentation rendering of one
/// symbol) for the unit's symbol, then for each declared symbol in walk order.
bool walk_symbols_check(Database &db, UnitId unit, const std::function<void(SymId)> &render);

} // namespace kestrine::db
