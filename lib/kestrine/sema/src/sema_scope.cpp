/*
 * Keeps the names visible in a routine body and finds the helper type for a given type.
 * `LocalScope` holds its symbols in a table with a parallel list of block depths; opening a block
 * raises the depth, and closing it drops the tail declared at that depth. `HelperMap` answers from
 * its own map first, then from a table built once from the used units.
 */
#include "kestrine/sema/sema_scope.h"

#include "kestrine/db/model.h"
#include "support/fatal.h"

namespace kestrine::sema {

ScopeIndex ScopeIndex::from_position(size_t position) {
  KESTRINE_ASSERT(position <= kMaxValue, "assertion failed: value <= Self::MAX_VALUE as usize");
  // Stored one up, so position 0 becomes 1 and stays distinct from 0.
  return ScopeIndex(static_cast<uint32_t>(position) + 1);
}

SymId LocalScope::insert(std::string_view name, SymId sym) {
  // The depth goes on the end because the table moves a redeclared name there; the old slot is
  // then erased. With depths 0,0,1, redeclaring entry 0 at depth 1 gives 0,1,1.
  symbol_depths.push_back(depth);
  SymTable::MoveResult moved = symbols.insert_moving(name, 0, sym);
  if (moved.previous)
    symbol_depths.erase(symbol_depths.begin() + static_cast<ptrdiff_t>(moved.position));
  return moved.previous;
}

void LocalScope::open_block(TyId with_ty) {
  ++depth;
  if (with_ty)
    with_scopes.push_back(WithScope{with_ty, depth});
}

void LocalScope::close_block() {
  KESTRINE_ASSERT(depth > 0, "close_block at the body's own level");
  if (!with_scopes.empty() && with_scopes.back().depth == depth)
    with_scopes.pop_back();
  // Depths never decrease along the table, so the entries to drop are a tail.
  size_t keep = symbol_depths.size();
  while (keep > 0 && symbol_depths[keep - 1] >= depth)
    --keep;
  if (keep < symbol_depths.size()) {
    SymTable kept;
    for (size_t i = 0; i < keep; ++i) {
      const SymTable::Entry &e = symbols.entries()[i];
      kept.insert_replace(e.key.name, e.key.arity, e.sym);
    }
    symbols = std::move(kept);
    symbol_depths.resize(keep);
  }
  --depth;
}

TyId HelperMap::find(db::Database &db, TyId ty, bool search_external) {
  if (auto it = map.find(ty); it != map.end())
    return it->second;
  if (!search_external || !unit)
    return {};
  if (!external_helpers_ready) {
    absl::flat_hash_map<TyId, TyId> found;
    auto collect = [&](UnitId from) {
      for (types::UnitInfoId used : db.unit_data(from).uses) {
        UnitId u = db.unit(used);
        if (!u)
          continue;
        for (TyId helper : db.unit_data(u).helpers)
          if (ObjectDefId def = db::ty_object_def(db, helper))
            if (TyId helped = db.object_def_data(def).helper_for)
              found.insert_or_assign(helped, helper);
      }
    };
    // Later finds overwrite earlier ones, so helpers from the unit's own uses beat those from
    // `unit_intf`.
    if (UnitId intf = db.unit_intf(unit))
      collect(intf);
    collect(unit);
    external_helpers = std::move(found);
    external_helpers_ready = true;
  }
  auto it = external_helpers.find(ty);
  if (it == external_helpers.end())
    return {};
  map.emplace(ty, it->second);
  return it->second;
}

} // namespace kestrine::sema
