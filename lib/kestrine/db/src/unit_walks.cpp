/*
 * Walks the declarations of a unit and gathers in a MemberMap which types derive from or implement
 * others, and which members implement interface members. Each unit walk goes through
 * walk_unit_declarations, which hands the unit's symbol to a root callback and then visits the
 * interface part and the unit itself, going down into types. The collectors called from these
 * visits fill the map, some of them keeping only symbols that pass DocVisibility. A visit that
 * returns true ends the whole walk.
 */
#include "kestrine/db/unit_walks.h"

#include "kestrine/db/model.h"
#include "support/fatal.h"

namespace kestrine::db {

namespace {
using Tag = SymKind::Tag;

// Static, so that targets_of and sources_of can return a reference even for a symbol without an
// entry.
const OrderedSymSet &empty_set() {
  static const OrderedSymSet kEmpty;
  return kEmpty;
}

// The definition of the object type `sym` declares, or null.
ObjectDefId declared_object_def(Database &db, SymId sym) {
  std::optional<TyId> ty = sym_declared_ty(db, sym);
  return ty && *ty ? ty_object_def(db, *ty) : ObjectDefId();
}

// Inserts (sym, the declaring symbol of `related` mapped to its origin) when there is
// one and `keep` accepts it.
void insert_related(Database &db, MemberMap &map, SymId sym, TyId related,
                    const std::function<bool(SymId)> &keep) {
  if (!related)
    return;
  TyId origin = map.map_to_origin(db, related);
  SymId decl = origin ? db.ty_data(origin).sym : SymId();
  // An empty `keep` accepts each symbol; the unfiltered collectors pass `{}` for it.
  if (decl && (!keep || keep(decl)))
    map.insert(sym, decl);
}

void collect_base_types_filtered(Database &db, MemberMap &map, SymId sym,
                                 const std::function<bool(SymId)> &keep) {
  ObjectDefId def = declared_object_def(db, sym);
  if (!def)
    return;
  const ObjectDef &d = db.object_def_data(def);
  insert_related(db, map, sym, d.base, keep);
  for (TyId i : d.interfaces)
    insert_related(db, map, sym, i, keep);
}

// Looks up each member of the listed interfaces on `def` and records the pair of implementing
// member and interface member. `keep` is asked about the implementing member only.
void collect_member_implementations_filtered(Database &db, MemberMap &map, ObjectDefId def,
                                             const std::function<bool(SymId)> &keep) {
  // Copied: the walk below reads other records, which may move the definition's storage.
  std::vector<TyId> interfaces = db.object_def_data(def).interfaces;
  for (TyId i : interfaces) {
    TyId mapped = map.map_type(db, i);
    // An interface that maps to null or has no member table is passed over, and the others are
    // still read.
    const SymTable *members = mapped ? ty_member_table(db, mapped) : nullptr;
    if (!members)
      continue;
    for (const auto &e : *members) {
      SymId m = map.find_member(db, def, e.sym);
      if (m && (!keep || keep(m)))
        map.insert(m, e.sym);
    }
  }
}
} // namespace

// ---- MemberMap ----

void MemberMap::insert(SymId source, SymId target) {
  // Both maps are written together, so they mirror each other: a target found under a source has
  // that source among its own.
  by_source_[source].insert(target);
  by_target_[target].insert(source);
}

const OrderedSymSet &MemberMap::targets_of(SymId source) const {
  auto it = by_source_.find(source);
  return it == by_source_.end() ? empty_set() : it->second;
}

const OrderedSymSet &MemberMap::sources_of(SymId target) const {
  auto it = by_target_.find(target);
  return it == by_target_.end() ? empty_set() : it->second;
}

// Instances are resolved only when `substitute_` is set; otherwise a type is used as it stands.
TyId MemberMap::map_type(Database &db, TyId ty) const {
  return substitute_ ? ty_resolve_instance(db, ty) : ty;
}

// With `substitute_` set, a type is replaced by the one its declaring symbol holds, so relations
// to several instances of a generic type meet at one symbol. Without such a symbol or type, `ty`
// is returned unchanged.
TyId MemberMap::map_to_origin(Database &db, TyId ty) const {
  if (!substitute_)
    return ty;
  SymId decl = ty_decl_sym(db, ty);
  TyId own = decl ? db.sym_ty(decl) : TyId();
  return own ? own : ty;
}

// Searches `def` and then its base chain by name alone, without comparing signatures, so the
// nearest declaration wins. `seen` ends the search when the chain is cyclic.
SymId MemberMap::find_member(Database &db, ObjectDefId def, SymId member) const {
  std::string_view name = sym_name(db, member);
  absl::flat_hash_set<ObjectDefId> seen;
  while (def && seen.insert(def).second) {
    const ObjectDef &d = db.object_def_data(def);
    if (SymId found = d.members.get(name, 0))
      return found;
    if (!d.base)
      return {};
    TyId base = map_type(db, d.base);
    def = base ? ty_object_def(db, base) : ObjectDefId();
  }
  return {};
}

// ---- Visibility ----

bool passes_doc_visibility(Database &db, SymId sym, const DocVisibility &options) {
  // The exclusion is asked first, so it can hide even a public symbol.
  if (options.is_excluded && options.is_excluded(sym))
    return false;
  switch (db.sym_data(sym).visibility) {
  case Visibility::StrictPrivate:
  case Visibility::Private: return options.show_private;
  case Visibility::StrictProtected:
  case Visibility::Protected: return options.show_protected;
  case Visibility::Public:
  case Visibility::Published:
  case Visibility::Automated: return true;
  }
  // Reached only for a value outside the listed ones, which counts as visible.
  return true;
}

// ---- Walks ----

bool walk_declarations(Database &db, SymId sym, const DeclarationVisit &visit) {
  // Visits each overload before the members it opens, so a type is seen ahead of its contents. A
  // true result is passed up through all levels of the recursion.
  for (SymId overload : sym_overloads_oldest_first(db, sym)) {
    if (visit(overload))
      return true;
    if (db.sym_data(overload).kind.tag != Tag::Type)
      continue;
    TyId ty = db.sym_ty(overload);
    // Only the symbol that the type names as its own opens the members. Otherwise they would be
    // visited again through each alias, and an alias of a class inside that same class would
    // recurse without end.
    if (!ty || db.ty_data(ty).sym != overload)
      continue; // an alias opens nothing
    const SymTable *members = ty_member_table(db, ty);
    if (!members)
      continue;
    // By index: visits may read records that the table's storage does not depend on, but
    // the entries themselves stay put for the revision.
    for (size_t i = 0; i < members->size(); ++i)
      if (walk_declarations(db, members->entries()[i].sym, visit))
        return true;
  }
  return false;
}

bool walk_unit_declarations(Database &db, UnitId unit, const std::function<void(SymId)> &root,
                            const DeclarationVisit &visit) {
  // The root callback returns nothing, so it cannot stop the walk.
  root(db.unit_data(unit).sym);
  auto walk_part = [&](UnitId part) {
    const SymTable &decls = db.unit_data(part).decls;
    for (size_t i = 0; i < decls.size(); ++i) {
      SymId s = decls.entries()[i].sym;
      // The unit's symbol goes to `root` alone and must not turn up among the declarations.
      KESTRINE_ASSERT(db.sym_data(s).kind.tag != Tag::Unit,
                      "assertion failed: !sym.kind.is_unit()");
      if (walk_declarations(db, s, visit))
        return true;
    }
    return false;
  };
  // The second test keeps a unit that is its own interface part from being walked twice. If the
  // interface part ends the walk, the unit's own declarations are not visited.
  if (UnitId intf = db.unit_intf(unit); intf && intf != unit && walk_part(intf))
    return true;
  return walk_part(unit);
}

// Gives `visit` the unit's symbol and then the declarations, with no way to stop early.
void walk_symbols(Database &db, UnitId unit, const std::function<void(SymId)> &visit) {
  walk_unit_declarations(db, unit, visit, [&](SymId s) {
    visit(s);
    return false;
  });
}

// ---- Collectors ----

void collect_base_types(Database &db, MemberMap &map, SymId sym) {
  collect_base_types_filtered(db, map, sym, {});
}

// Both ends must pass: `sym` is checked once here, and each base or interface as it is about to be
// inserted.
void collect_base_types_visible(Database &db, MemberMap &map, SymId sym,
                                const DocVisibility &options) {
  if (!passes_doc_visibility(db, sym, options))
    return;
  collect_base_types_filtered(db, map, sym,
                              [&](SymId s) { return passes_doc_visibility(db, s, options); });
}

void collect_member_implementations(Database &db, MemberMap &map, ObjectDefId def) {
  collect_member_implementations_filtered(db, map, def, {});
}

// Checks the implementing members only. Whether the type itself is visible is left to the caller,
// as in walk_symbols_documented.
void collect_member_implementations_visible(Database &db, MemberMap &map, ObjectDefId def,
                                            const DocVisibility &options) {
  collect_member_implementations_filtered(
      db, map, def, [&](SymId s) { return passes_doc_visibility(db, s, options); });
}

// ---- Unit walks ----

bool walk_symbols_documented(Database &db, UnitId unit, MemberMap &map,
                             const DocVisibility &options) {
  // A hidden type adds nothing itself, but the walk still goes down into it because the visit
  // returns false. A nested type that passes the check is therefore collected even inside a hidden
  // one.
  auto visit = [&](SymId s) {
    if (!passes_doc_visibility(db, s, options))
      return;
    if (ObjectDefId def = declared_object_def(db, s))
      collect_member_implementations_visible(db, map, def, options);
  };
  return walk_unit_declarations(db, unit, visit, [&](SymId s) {
    visit(s);
    return false;
  });
}

// Collects the bases and interfaces of types; the implementations of interface members come from
// walk_symbols_documented. The result is false, since the visit does not stop.
bool walk_symbols_documented_members(Database &db, UnitId unit, MemberMap &map,
                                     const DocVisibility &options) {
  auto visit = [&](SymId s) { collect_base_types_visible(db, map, s, options); };
  return walk_unit_declarations(db, unit, visit, [&](SymId s) {
    visit(s);
    return false;
  });
}

// Collects the same member implementations as walk_symbols_documented, but without asking about
// visibility.
bool walk_symbols_editor(Database &db, UnitId unit, MemberMap &map) {
  auto visit = [&](SymId s) {
    if (ObjectDefId def = declared_object_def(db, s))
      collect_member_implementations(db, map, def);
  };
  return walk_unit_declarations(db, unit, visit, [&](SymId s) {
    visit(s);
    return false;
  });
}

// The unfiltered counterpart of walk_symbols_documented_members: it records bases and interfaces
// whatever their visibility.
bool walk_symbols_editor_members(Database &db, UnitId unit, MemberMap &map) {
  auto visit = [&](SymId s) { collect_base_types(db, map, s); };
  return walk_unit_declarations(db, unit, visit, [&](SymId s) {
    visit(s);
    return false;
  });
}

// `render` also serves as the root callback, so the unit's symbol is rendered before its
// declarations.
bool walk_symbols_check(Database &db, UnitId unit, const std::function<void(SymId)> &render) {
  return walk_unit_declarations(db, unit, render, [&](SymId s) {
    render(s);
    return false;
  });
}

} // namespace kestrine::db
