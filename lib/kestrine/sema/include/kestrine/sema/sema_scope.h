// The records of the semantic analysis scope stack: one `SemaScope` per open scope, from
// the unit (always element 0) to the innermost routine body, and the pieces they hold.
//
//   std::vector<SemaScope> scopes;
//   scopes.emplace_back(UnitScope{unit, {}, HelperMap{unit}});
//   scopes.emplace_back(ObjectScope{foo_ty, foo_def, Visibility::Public});
//   LocalScope& body = std::get<LocalScope>(scopes.emplace_back(LocalScope{proc_ty}));
//   body.insert("Self", self_sym);
//   ScopeIndex::from_position(scopes.size() - 1)   // the innermost record, displays "2"
//
// Name lookup (name_lookup.h) walks these records from the innermost one down to the unit.
// The records name database entities by id; they own only their tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "kestrine/types/ids.h"
#include "kestrine/types/sym.h"
#include "kestrine/types/sym_table.h"

namespace kestrine::db {
class Database;
} // namespace kestrine::db

namespace kestrine::sema {

using types::EnumDefId;
using types::ObjectDefId;
using types::SymId;
using types::SymTable;
using types::TyId;
using types::UnitId;
using types::Visibility;

/// The class and record helpers visible in one analysed unit: helped type -> helper type.
struct HelperMap {
  UnitId unit; ///< the analysed unit
  /// Filled by the unit's helper declarations and by the finds of external helpers.
  absl::flat_hash_map<TyId, TyId> map = {};
  /// The helpers of the used units; computed on the first external find.
  absl::flat_hash_map<TyId, TyId> external_helpers = {};
  bool external_helpers_ready = false;

  /// The helper of `ty`, or null. With `search_external`, also the helpers declared in
  /// the units the analysed unit uses (its interface part's uses list, then its own, each
  /// in uses order; a later helper of the same type wins); a helper found there is copied
  /// into `map`. Reads the used units through the database (`unit` queries).
  TyId find(db::Database &db, TyId ty, bool search_external);
};

/// A `with` target: the type of its expression and the block depth its statement opened.
struct WithScope {
  TyId ty;
  uint32_t depth = 0;
  friend bool operator==(const WithScope &, const WithScope &) = default;
};

/// The scope of one routine body (or of an initialization or finalization section).
struct LocalScope {
  TyId proc_ty = {};                ///< the routine's procedural type
  std::optional<TyId> self_ty = {}; ///< what `Self` denotes; none outside methods
  uint32_t depth = 0; ///< nested blocks and `with` statements open; 0 at the body's level
  std::vector<WithScope> with_scopes = {}; ///< open `with` targets, innermost last
  SymTable symbols = {}; ///< Self, Result, parameters and locals, in insertion order
  std::vector<uint32_t> symbol_depths = {}; ///< parallel to `symbols`: the depth of each entry

  /// Enters `sym` under `name` (arity 0) at the current depth; a symbol of an equal name
  /// is replaced and its entry moves to the end with the current depth. Returns the
  /// displaced symbol or null.
  SymId insert(std::string_view name, SymId sym);
  /// Opens a nested block; with a non-null `with_ty`, a `with` statement of that target.
  void open_block(TyId with_ty = {});
  /// Closes the innermost nested block (depth must be above 0): drops its `with` target
  /// and every symbol entered at that depth or deeper. O(entries kept).
  void close_block();
};

struct UnitScope {
  UnitId unit;
  SymTable imports = {}; ///< cache of names found in used units, filled by lookup
  HelperMap helpers = {};
};

struct ObjectScope {
  TyId ty;
  ObjectDefId def;
  Visibility old_vis = Visibility::Public; ///< the default visibility before the body opened
};

struct EnumScope {
  TyId ty;
  EnumDefId def;
};

/// A generic type-parameter list: the parameters are declared into this table.
struct WithTypeParamsScope {
  SymTable type_params;
};

/// The container named in a qualified routine heading (TFoo in procedure TFoo.Bar).
struct WithContainerScope {
  TyId ty;
};

/// One record of the scope stack; the variant index is the record's kind number.
using SemaScope = std::variant<UnitScope, ObjectScope, EnumScope, WithTypeParamsScope,
                               WithContainerScope, LocalScope>;

/// A position in the scope stack kept as the 0-based position plus one (0 names no
/// record). Displays as its 0-based value.
class ScopeIndex {
public:
  static constexpr uint32_t kMaxValue = 0xFFFFFF00;

  constexpr ScopeIndex() = default;
  /// The index of the record at 0-based `position`; stops the program with "assertion
  /// failed: value <= Self::MAX_VALUE as usize" past `kMaxValue`.
  static ScopeIndex from_position(size_t position);
  /// The index stored as is (position + 1); 0 gives the null index.
  static constexpr ScopeIndex from_raw(uint32_t raw) { return ScopeIndex(raw); }

  constexpr bool is_null() const { return raw_ == 0; }
  /// The 0-based position; must not be null.
  constexpr size_t position() const { return raw_ - 1; }
  constexpr uint32_t raw() const { return raw_; }
  friend constexpr bool operator==(ScopeIndex, ScopeIndex) = default;
  friend constexpr auto operator<=>(ScopeIndex, ScopeIndex) = default;

private:
  constexpr explicit ScopeIndex(uint32_t raw) : raw_(raw) {}
  uint32_t raw_ = 0;
};

} // namespace kestrine::sema

template <> struct fmt::formatter<kestrine::sema::ScopeIndex> : fmt::formatter<uint32_t> {
  auto format(kestrine::sema::ScopeIndex i, fmt::format_context &ctx) const {
    return fmt::formatter<uint32_t>::format(i.raw() - 1, ctx);
  }
};
