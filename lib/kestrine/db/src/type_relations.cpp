/*
 * Collects the inheritance edges between symbols, once for types and once for members, and finds
 * the symbols below a given one. A walk over a unit's declarations yields plain edges of source,
 * target and kind, which the unit queries return. The package queries merge the edges of the
 * reachable units into two maps, by target and by source, and the hierarchy functions search the
 * target map breadth first. Kind 0 is an edge to a base type or overridden member, kind 1 an edge
 * to an interface or interface member.
 */
#include "kestrine/db/type_relations.h"

#include <deque>

#include "kestrine/db/inheritance.h"
#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "support/log.h"

namespace kestrine::db {

namespace {
using Tag = SymKind::Tag;

constexpr std::string_view kTypeHierarchyTarget = "kestrine_db::type_hierarchy";

// ---- The declaration visits ----

void visit_type_relations(Database &db, SymId sym, std::vector<TypeRelation> &out) {
  std::optional<TyId> ty = sym_declared_ty(db, sym);
  if (!ty || !*ty || db.ty_data(*ty).sym != sym)
    return; // no type, or an alias: its target relates itself
  ObjectDefId def = ty_object_def(db, *ty);
  if (!def)
    return;
  // The base and the interface list are copied out, so the loops do not lean on `d` while
  // ty_decl_sym reads the database.
  const ObjectDef &d = db.object_def_data(def);
  TyId base = d.base;
  std::vector<TyId> interfaces = d.interfaces;
  if (base)
    if (SymId b = ty_decl_sym(db, base))
      out.push_back({sym, b, 0});
  // A null interface, or one without a declaring symbol, leaves no edge.
  for (TyId i : interfaces)
    if (SymId s = i ? ty_decl_sym(db, i) : SymId())
      out.push_back({sym, s, 1});
}

// A symbol that overrides a member gives one edge of kind 0. A symbol that declares an object type
// gives the edges of kind 1 for the interfaces it implements; their source is the implementing
// member found on the type, not `sym`.
void visit_member_relations(Database &db, SymId sym, std::vector<TypeRelation> &out) {
  // In a cyclic base chain of broken code a member can find itself among its ancestors'.
  if (SymId m = sym_overridden_member(db, sym); m && m != sym)
    out.push_back({sym, m, 0});
  std::optional<TyId> declared = sym_declared_ty(db, sym);
  if (!declared || !*declared)
    return;
  TyId ty = ty_resolve_instance(db, *declared);
  ObjectDefId def = ty ? ty_object_def(db, ty) : ObjectDefId();
  if (!def)
    return;
  for (TyId i : ty_implemented_interfaces(db, ty)) {
    const SymTable *members = ty_member_table(db, i);
    if (!members)
      continue;
    for (size_t k = 0; k < members->size(); ++k) {
      // The entry heads a chain of overloads, and each is matched by its own signature, so one
      // name with two overloads can give two edges. `seen` ends the loop should the chain lead
      // back into itself.
      absl::flat_hash_set<SymId> seen;
      for (SymId member = members->entries()[k].sym; member && seen.insert(member).second;
           member = db.sym_data(member).kind.overload_next())
        if (SymId v = object_def_find_member_by_signature(db, def, member); v && v != member)
          out.push_back({v, member, 1});
    }
  }
}

std::vector<TypeRelation> walk_unit(Database &db, UnitId unit,
                                    void (*visit)(Database &, SymId, std::vector<TypeRelation> &)) {
  std::vector<TypeRelation> out;
  walk_unit_declarations(
      db, unit, [&](SymId s) { visit(db, s, out); },
      [&](SymId s) {
        visit(db, s, out);
        // False keeps the walk going; true would end it here and lose the edges of later
        // declarations.
        return false;
      });
  return out;
}

// Whether `sym` declares an interface or dispinterface type.
bool is_interface_type(Database &db, SymId sym) {
  ObjectDefId def = sym_object_def(db, sym);
  return def && is_interface(db.object_def_data(def).kind);
}

// Whether a member's signature is flagged abstract.
bool is_abstract(Database &db, SymId sym) {
  // A symbol without a method type or procedure definition counts as not abstract, so
  // member_hierarchy still lists it.
  TyId ty = sym_method_ty(db, sym);
  ProcDefId def = ty ? ty_proc_def(db, ty) : ProcDefId();
  return def && (db.proc_def_data(def).flags & kProcAbstract);
}

// Searches breadth first, so nearer symbols come before farther ones. `listed` decides only what
// is returned: a rejected symbol is still queued. With edges from B to A and from C to B, and B
// rejected, the result for A is C alone.
template <class Listed>
std::vector<SymId> descendants(const RelationsByTarget &by_target, SymId start, Listed listed) {
  std::vector<SymId> result;
  std::deque<SymId> queue{start};
  // `start` is not entered here, so a cycle can reach it once more; the callers' filters keep it
  // out of the result.
  absl::flat_hash_set<SymId> visited;
  while (!queue.empty()) {
    SymId x = queue.front();
    queue.pop_front();
    for (const RelatedSym &r : TypeRelations::get(by_target, x)) {
      if (!visited.insert(r.sym).second)
        continue;
      if (listed(r.sym))
        result.push_back(r.sym);
      queue.push_back(r.sym);
    }
  }
  return result;
}

// Fills only the two maps; the `edges` list of a package result stays empty, whereas a unit result
// holds nothing but `edges`.
std::shared_ptr<TypeRelations> merge(Database &db, PackageId package,
                                     std::vector<TypeRelation> (*unit_edges)(Database &, UnitId)) {
  auto relations = std::make_shared<TypeRelations>();
  for (UnitModuleId module : package_relation_modules(db, package))
    relations->add_edges(unit_edges(db, db.unit_module_data(module).unit));
  return relations;
}

// Takes the edges from the unit query instead of walking the unit again. A null result counts as
// no edges.
std::vector<TypeRelation> memo_type_edges(Database &db, UnitId unit) {
  const Shared<TypeRelations> &r = db.unit_type_relations(unit);
  return r ? r->edges : std::vector<TypeRelation>();
}

// Undoes the packing of unit_member_relations: a set flag becomes kind 1 again, a clear one kind
// 0.
std::vector<TypeRelation> memo_member_edges(Database &db, UnitId unit) {
  std::vector<TypeRelation> out;
  for (const MemberRelation &m : db.unit_member_relations(unit))
    out.push_back({m.from, m.to, static_cast<uint8_t>(m.flag ? 1 : 0)});
  return out;
}
} // namespace

// Enters each edge in both directions. An edge from B to A of kind 0 puts (B, 0) under A in
// `by_target` and A under B in `by_source`, which does not keep the kind.
void TypeRelations::add_edges(std::span<const TypeRelation> list) {
  for (const TypeRelation &e : list) {
    by_target[e.target].insert(RelatedSym{e.source, e.kind});
    by_source[e.source].insert(e.target);
  }
}

// Looks up without inserting. A symbol with no entry gets a shared static empty set, so the
// returned reference is valid in that case too.
const RelatedSet &TypeRelations::get(const RelationsByTarget &map, SymId sym) {
  static const RelatedSet kEmpty;
  auto it = map.find(sym);
  return it == map.end() ? kEmpty : it->second;
}

const OrderedSymSet &TypeRelations::get(const RelationsBySource &map, SymId sym) {
  static const OrderedSymSet kEmpty;
  auto it = map.find(sym);
  return it == map.end() ? kEmpty : it->second;
}

std::vector<TypeRelation> collect_unit_type_relations(Database &db, UnitId unit) {
  return walk_unit(db, unit, visit_type_relations);
}

std::vector<TypeRelation> collect_unit_member_relations(Database &db, UnitId unit) {
  return walk_unit(db, unit, visit_member_relations);
}

// Lists the modules of the package's units and of the units they use, directly or through others,
// each unit info once. Uses are followed without asking which package they belong to. `visited`
// spans all roots and also ends circular uses.
std::vector<UnitModuleId> package_relation_modules(Database &db, PackageId package) {
  std::vector<UnitModuleId> modules;
  absl::flat_hash_set<UnitInfoId> visited;
  for (const auto &[name, root] : db.package_units(package)) {
    std::vector<UnitInfoId> stack{root};
    while (!stack.empty()) {
      UnitInfoId info = stack.back();
      stack.pop_back();
      if (!visited.insert(info).second)
        continue;
      UnitModuleId module = unit_module_of(db, info);
      modules.push_back(module);
      UnitId whole = db.unit_module_data(module).unit;
      // The interface part's uses first, then the whole unit's, each in order.
      const std::vector<UnitInfoId> &own = db.unit_data(whole).uses;
      // The stack pops the last entry first, hence the backward loops and the interface part
      // pushed last. Interface uses A, B and unit uses C are popped as A, B, C.
      for (auto it = own.rbegin(); it != own.rend(); ++it)
        stack.push_back(*it);
      if (UnitId intf = db.unit_intf(whole); intf && intf != whole) {
        const std::vector<UnitInfoId> &uses = db.unit_data(intf).uses;
        for (auto it = uses.rbegin(); it != uses.rend(); ++it)
          stack.push_back(*it);
      }
    }
  }
  return modules;
}

// Puts `start` first unless it is an interface. Interfaces are left out of the list, yet the
// classes below them are still found.
std::vector<SymId> type_hierarchy::collect_descendants(const RelationsByTarget &by_target,
                                                       Database &db, SymId start) {
  // A cyclic chain of broken code may lead back to `start`: it is listed once.
  std::vector<SymId> below = descendants(
      by_target, start, [&](SymId s) { return s != start && !is_interface_type(db, s); });
  if (is_interface_type(db, start))
    return below;
  below.insert(below.begin(), start);
  return below;
}

// Unlike the type version, this does not return `start` itself. Abstract members are left out, but
// overrides below them are still reached.
std::vector<SymId> member_hierarchy::collect_descendants(const RelationsByTarget &by_target,
                                                         Database &db, SymId start) {
  return descendants(by_target, start, [&](SymId s) { return s != start && !is_abstract(db, s); });
}

// ---- Query bodies ----

Shared<TypeRelations> queries::unit_type_relations::execute(Database &db, UnitId unit) {
  log::debug(kTypeHierarchyTarget, "Unit type relations: {}", unit_name(db, unit));
  auto relations = std::make_shared<TypeRelations>();
  relations->edges = collect_unit_type_relations(db, unit);
  return relations;
}

std::vector<MemberRelation> queries::unit_member_relations::execute(Database &db, UnitId unit) {
  std::vector<MemberRelation> out;
  for (const TypeRelation &r : collect_unit_member_relations(db, unit))
    out.push_back(MemberRelation{r.source, r.target, r.kind == 1});
  return out;
}

Shared<TypeRelations> queries::package_type_relations::execute(Database &db, PackageId package) {
  return merge(db, package, memo_type_edges);
}

Shared<TypeRelations> queries::package_member_relations::execute(Database &db, PackageId package) {
  return merge(db, package, memo_member_edges);
}

} // namespace kestrine::db
