// The small virtual interface of every table of a database, and the registry that finds a
// table by its `IngredientIndex`.
//
// Hot paths (fetch, intern, input reads) call an ingredient's own typed, inline methods;
// only deep verification, output validation and the new-revision clean-up go through this
// interface, dispatched on the index recorded in an edge:
//
//   struct Storage : incr::DatabaseStorage {
//     incr::InputIngredient<Text> texts{*this, "texts"};      // IngredientIndex(65536)
//     incr::DerivedIngredient<LineCount> lines{*this};        // IngredientIndex(262144)
//   };
//   storage.ingredient(IngredientIndex(262144)).maybe_changed_after(db, key, R3);
//
// Each ingredient registers itself with the storage that holds it; positions within a
// kind follow construction (declaration) order.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/incr/id.h"
#include "kestrine/incr/revision.h"
#include "kestrine/incr/unwind.h"

namespace kestrine::incr {

class Database;
class DatabaseStorage;

class Ingredient {
public:
  Ingredient(const Ingredient &) = delete;
  Ingredient &operator=(const Ingredient &) = delete;
  virtual ~Ingredient() = default;

  IngredientIndex index() const { return index_; }
  /// The name given at construction (a query's name), for diagnostics.
  std::string_view name() const { return name_; }

  /// Whether the value behind `key` (the whole table when none) may have changed after `r`.
  /// Derived queries may verify or run their body to answer.
  virtual bool maybe_changed_after(Database &db, std::optional<Id> key, Revision r) = 0;
  /// `executor`, being verified, created or assigned `output` of this table. The default
  /// stops the program: inputs and interned values are never outputs.
  virtual void mark_validated_output(Database &db, DatabaseKeyIndex executor,
                                     std::optional<Id> output);
  /// `executor` ran again and no longer produced `output`. Does nothing by default.
  virtual void drop_stale_output(Database &db, DatabaseKeyIndex executor, std::optional<Id> output);
  /// The query that created `output` in the run now ending finished with `durability`;
  /// called before its memo is stored. Does nothing by default.
  virtual void complete_output(Database &, std::optional<Id>, Durability) {}
  /// The query that created `output` in the run now ending unwound before it finished.
  /// Does nothing by default.
  virtual void abandon_output(Database &, std::optional<Id>) {}
  /// Whether queries of this table recover from cycles.
  virtual CycleRecovery cycle_recovery() const { return CycleRecovery::Panic; }
  /// Frees what the ending revision kept alive (retired memos, replaced records). Runs
  /// with exclusive access.
  virtual void reset_for_new_revision() {}

protected:
  Ingredient(DatabaseStorage &storage, IngredientKind kind, std::string_view name);

private:
  IngredientIndex index_;
  std::string name_;
};

/// The tables of one database. Subclasses declare their ingredients as members.
class DatabaseStorage {
public:
  DatabaseStorage() = default;
  DatabaseStorage(const DatabaseStorage &) = delete;
  DatabaseStorage &operator=(const DatabaseStorage &) = delete;
  virtual ~DatabaseStorage() = default;

  /// The ingredient with `index`; stops with "Invalid ingredient kind N" for a bad kind
  /// and on an index that names no ingredient.
  Ingredient &ingredient(IngredientIndex index) const;
  /// Number of registered ingredients of `kind`.
  size_t ingredient_count(IngredientKind kind) const {
    return by_kind_[static_cast<size_t>(kind)].size();
  }

  /// Frees what the previous revision kept alive, in every ingredient. Exclusive access.
  void reset_for_new_revision();

private:
  friend class Ingredient;
  IngredientIndex add(Ingredient *ingredient, IngredientKind kind);
  std::array<std::vector<Ingredient *>, kIngredientKindCount> by_kind_;
};

} // namespace kestrine::incr
