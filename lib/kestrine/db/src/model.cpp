/*
 * Answers questions about symbols, types and units by following ids through the database: a symbol
 * leads to its type, the type's data to an object, procedure, enum or unit definition. A null id
 * generally means there is no such thing, so callers test results before following them. Generic
 * instances are the hard case, since they hold a name that must be looked up in the units used by
 * their enclosing unit. `ty_instance_root` repeats that lookup until a type of another sort is
 * reached, and caches the answer for the running query.
 */
#include "kestrine/db/model.h"

#include <algorithm>

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include "kestrine/db/doc_id.h"
#include "kestrine/db/storage.h"
#include "kestrine/db/used_units_cache.h"
#include "support/fatal.h"

namespace kestrine::db {

namespace {
using Tag = SymKind::Tag;

const TyData &data_of(Database &db, TyId ty) { return db.ty_data(ty).data; }

// The `ty` of a symbol of one of `tags`.
std::optional<TyId> ty_if(Database &db, SymId sym, std::initializer_list<Tag> tags) {
  Tag t = db.sym_data(sym).kind.tag;
  for (Tag want : tags)
    if (t == want)
      return db.sym_ty(sym);
  return std::nullopt;
}
} // namespace

// ---- Symbols ----

SymId new_sym(Database &db, std::string_view name, SymKind kind, Visibility visibility,
              SymFlags flags, TyId ty, SymId parent) {
  SymId s = db.new_sym(
      Sym{db.intern_sym_name_text(name), std::move(kind), visibility, flags, {}, parent});
  // A null `ty` leaves the type unset, so a symbol can be created first and given its type
  // afterwards.
  if (ty)
    db.set_sym_ty(s, ty);
  return s;
}

std::string_view sym_name(Database &db, SymId sym) {
  return db.sym_name_data(db.sym_data(sym).name);
}

std::string sym_display_name(Database &db, SymId sym) {
  const Sym &s = db.sym_data(sym);
  return display_name(s.kind, db.sym_name_data(s.name));
}

std::optional<TyId> sym_declared_ty(Database &db, SymId sym) { return ty_if(db, sym, {Tag::Type}); }
std::optional<TyId> sym_declared_or_unit_ty(Database &db, SymId sym) {
  return ty_if(db, sym, {Tag::Type, Tag::Unit});
}
std::optional<TyId> sym_declared_or_namespace_ty(Database &db, SymId sym) {
  return ty_if(db, sym, {Tag::Type, Tag::Namespace});
}
// Folds both failures of `ty_if`, wrong tag and unset type, into one null id.
TyId sym_method_ty(Database &db, SymId sym) {
  return ty_if(db, sym, {Tag::Method}).value_or(TyId());
}

ObjectDefId sym_object_def(Database &db, SymId sym) {
  std::optional<TyId> ty = sym_declared_ty(db, sym);
  return ty && *ty ? ty_object_def(db, *ty) : ObjectDefId();
}

// Finds the signature behind a symbol. A type symbol may be procedural itself or an object whose
// `Invoke` method supplies the signature, so both are tried in that order.
ProcDefId sym_proc_def(Database &db, SymId sym) {
  Tag t = db.sym_data(sym).kind.tag;
  TyId ty = db.sym_ty(sym);
  if (!ty)
    return {};
  switch (t) {
  case Tag::Method: return ty_proc_def(db, ty);
  case Tag::Type:
    if (ProcDefId p = ty_proc_def(db, ty))
      return p;
    if (ObjectDefId def = ty_object_def(db, ty))
      return object_def_invoke_signature(db, def);
    return {};
  case Tag::Var:
  case Tag::TypedConstant:
  // Counts only when the procedural type is written in place, without a symbol of its own. A
  // variable of a named procedural type gives null here, and the signature is found through the
  // type's symbol instead.
  case Tag::Field: return db.ty_data(ty).sym ? ProcDefId() : ty_proc_def(db, ty);
  default: return {};
  }
}

UnitId sym_unit(Database &db, SymId sym) {
  // Climbs from the symbol itself through its parents. A unit symbol whose type is unset or isn't
  // a unit type doesn't end the walk; the search goes on above it.
  for (SymId s = sym; s; s = db.sym_data(s).parent) {
    if (db.sym_data(s).kind.tag != Tag::Unit)
      continue;
    if (TyId ty = db.sym_ty(s))
      if (UnitId u = ty_unit(db, ty))
        return u;
  }
  return {};
}

std::vector<SymId> sym_type_param_list(Database &db, SymId sym) {
  const TypeParams &params = db.sym_type_params(sym);
  return params ? std::vector<SymId>(params->begin(), params->end()) : std::vector<SymId>();
}
size_t sym_type_param_count(Database &db, SymId sym) {
  const TypeParams &params = db.sym_type_params(sym);
  return params ? params->size() : 0;
}
// Follows the overload links from `sym` and reverses the result, so `sym` comes last: links C to B
// to A give A, B, C. Overloads that link to `sym` from the other side aren't included. The `seen`
// set ends the walk if the links form a loop.
std::vector<SymId> sym_overloads_oldest_first(Database &db, SymId sym) {
  std::vector<SymId> chain;
  absl::flat_hash_set<SymId> seen;
  for (SymId s = sym; s && seen.insert(s).second; s = db.sym_data(s).kind.overload_next())
    chain.push_back(s);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// ---- Types ----

bool ty_is_error(Database &db, TyId ty) { return data_of(db, ty).tag() == TyData::Tag::Error; }
UnitId ty_unit(Database &db, TyId ty) {
  const auto *u = data_of(db, ty).get<TyData::Unit>();
  return u ? u->unit : UnitId();
}
ObjectDefId ty_object_def(Database &db, TyId ty) {
  const auto *o = data_of(db, ty).get<TyData::Object>();
  return o ? o->def : ObjectDefId();
}
ProcDefId ty_proc_def(Database &db, TyId ty) {
  const auto *p = data_of(db, ty).get<TyData::Proc>();
  return p ? p->def : ProcDefId();
}
EnumDefId ty_enum_def(Database &db, TyId ty) {
  const auto *o = data_of(db, ty).get<TyData::Ordinal>();
  return o && o->kind == OrdKind::Enum ? o->enum_def : EnumDefId();
}
EnumDefId ty_ordinal_enum_def(Database &db, TyId ty) {
  // For a set, the element's enum is returned only if the element type has no symbol. A set over a
  // named enum gives null and doesn't fall through to `ty_enum_def`.
  if (const auto *s = data_of(db, ty).get<TyData::Set>(); s && s->element) {
    const Ty &element = db.ty_data(s->element);
    const auto *o = element.data.get<TyData::Ordinal>();
    return !element.sym && o && o->kind == OrdKind::Enum ? o->enum_def : EnumDefId();
  }
  return ty_enum_def(db, ty);
}
TypeArgsId ty_type_args(Database &db, TyId ty) {
  const TyData &d = data_of(db, ty);
  if (const auto *o = d.get<TyData::Object>())
    return o->args;
  if (const auto *p = d.get<TyData::Proc>())
    return p->args;
  if (const auto *g = d.get<TyData::GenericInstance>())
    return g->args;
  return {};
}
std::optional<std::pair<SymNameId, TypeArgsId>> ty_as_generic_instance(Database &db, TyId ty) {
  if (const auto *g = data_of(db, ty).get<TyData::GenericInstance>())
    return std::pair{g->name, g->args};
  return std::nullopt;
}

// Gives the procedure definition of a method reference's `Invoke`, looked up with arity 0. The
// result is null if the object is no method reference, if the member is absent or not a method, or
// if its type is still unset.
ProcDefId object_def_invoke_signature(Database &db, ObjectDefId def) {
  const ObjectDef &d = db.object_def_data(def);
  if (!d.is_method_reference())
    return {};
  SymId invoke = d.members.get("Invoke", 0);
  if (!invoke || db.sym_data(invoke).kind.tag != Tag::Method)
    return {};
  TyId ty = db.sym_ty(invoke);
  return ty ? ty_proc_def(db, ty) : ProcDefId();
}

std::optional<std::pair<ProcDefId, TypeArgsId>> ty_proc_signature(Database &db, TyId ty) {
  const TyData &d = data_of(db, ty);
  if (const auto *p = d.get<TyData::Proc>())
    return std::pair{p->def, p->args};
  // For a method reference the arguments come from the object type, not from the type of `Invoke`,
  // since it is the object that was instantiated.
  if (const auto *o = d.get<TyData::Object>())
    if (ProcDefId invoke = object_def_invoke_signature(db, o->def))
      return std::pair{invoke, o->args};
  return std::nullopt;
}

// The returned pointer is borrowed and must not be freed. A generic instance has no table here and
// gives null, so resolve it with `ty_instance_root` first.
const SymTable *ty_member_table(Database &db, TyId ty) {
  const TyData &d = data_of(db, ty);
  switch (d.tag()) {
  case TyData::Tag::Ordinal: {
    const auto &o = *d.get<TyData::Ordinal>();
    return o.kind == OrdKind::Enum && o.sub == 1 && o.enum_def
               ? &db.enum_def_data(o.enum_def).members
               : nullptr;
  }
  case TyData::Tag::Object: return &db.object_def_data(d.get<TyData::Object>()->def).members;
  case TyData::Tag::Unit: return &db.unit_data(d.get<TyData::Unit>()->unit).symbol_table;
  case TyData::Tag::Scope: return d.get<TyData::Scope>()->table.get();
  default: return nullptr;
  }
}

TyKind ty_kind(Database &db, TyId ty) {
  const TyData &d = data_of(db, ty);
  if (std::optional<TyKind> k = shallow_ty_kind(d))
    return *k;
  if (const auto *o = d.get<TyData::Object>())
    return object_ty_kind(db.object_def_data(o->def).kind);
  // A GenericInstance: classify what it stands for (a cycle of instances is Void).
  TyId root = ty_instance_root(db, ty);
  return root ? ty_kind(db, root) : TyKind::Void;
}

namespace {
/// What resolving a GenericInstance by name read that the running query may still change
/// in place: the used-unit lists searched (with their lengths then), and whether a
/// symbol's type was still unset.
struct InstanceReads {
  absl::InlinedVector<UsedUnitsCache::UsesLength, 2> uses;
  bool settled = true;
};

// Looks up the type symbol that a generic instance names, as seen from the unit enclosing it.
// `reads` may be null when the caller doesn't cache the result.
SymId instance_sym(Database &db, TyId ty, InstanceReads *reads) {
  const auto *g = data_of(db, ty).get<TyData::GenericInstance>();
  if (!g)
    return {};
  // The arity is part of the lookup key: an instance with two type arguments finds only a
  // declaration with two parameters, and one without arguments looks for arity 0.
  uint8_t arity = g->args ? static_cast<uint8_t>(db.type_args_data(g->args).types.size()) : 0;
  TyId scope = ty;
  UnitId unit;
  for (int guard = 0; scope && guard < 1 << 16;
       ++guard) { // the chain is short; the guard stops a loop
    if (UnitId u = ty_unit(db, scope)) {
      unit = u;
      break;
    }
    // Starts at the instance and moves outward one scope at a time until a unit type is met.
    scope = db.ty_data(scope).scope;
  }
  if (!unit)
    return {};
  // Recorded before the search, so that a failed lookup also depends on these lists: a unit added
  // to either one later could supply the name. The two lists are those `unit_find_in_used_units`
  // goes through.
  if (reads) {
    reads->uses.push_back({unit, db.unit_data(unit).uses.size()});
    if (UnitId intf = db.unit_intf(unit))
      reads->uses.push_back({intf, db.unit_data(intf).uses.size()});
  }
  SymId found = unit_find_in_used_units(db, unit, db.sym_name_data(g->name), arity);
  // A match that isn't a type counts as no match; the search isn't resumed behind it.
  return found && db.sym_data(found).kind.tag == Tag::Type ? found : SymId();
}

std::optional<std::pair<TyId, TypeArgsId>> instance_generic(Database &db, TyId ty,
                                                            InstanceReads *reads) {
  const auto *g = data_of(db, ty).get<TyData::GenericInstance>();
  if (!g)
    return std::nullopt;
  TypeArgsId args = g->args;
  // A symbol already attached to the type wins, and the lookup by name is skipped along with its
  // recorded reads.
  SymId sym = db.ty_data(ty).sym;
  if (!sym)
    sym = instance_sym(db, ty, reads);
  if (!sym)
    return std::nullopt;
  TyId generic = db.sym_ty(sym);
  if (!generic) {
    if (reads)
      reads->settled = false; // the symbol's type may still be set in this run
    return std::nullopt;
  }
  return std::pair{generic, args};
}

// Takes one step. An instance that can't be resolved comes back unchanged, which
// `ty_instance_root` reads as a dead end; without arguments the generic type itself is the answer.
TyId resolve_instance(Database &db, TyId ty, InstanceReads *reads) {
  auto instance = instance_generic(db, ty, reads);
  if (!instance)
    return ty;
  auto [generic, args] = *instance;
  if (!args)
    return generic;
  return db.generic_instance_resolve(db.intern_generic_instance(GenericInstance{generic, args}));
}
} // namespace

SymId ty_instance_sym(Database &db, TyId ty) { return instance_sym(db, ty, nullptr); }

SymId ty_decl_sym(Database &db, TyId ty) {
  if (SymId s = db.ty_data(ty).sym)
    return s;
  return ty_instance_sym(db, ty);
}

std::optional<std::pair<TyId, TypeArgsId>> ty_instance_generic(Database &db, TyId ty) {
  return instance_generic(db, ty, nullptr);
}

TyId ty_resolve_instance(Database &db, TyId ty) { return resolve_instance(db, ty, nullptr); }

TyId ty_instance_root(Database &db, TyId ty) {
  if (data_of(db, ty).tag() != TyData::Tag::GenericInstance)
    return ty;
  // Lookups through an ancestor chain resolve the same instances again and again: the
  // running query's earlier resolution stands while nothing it read has changed.
  UsedUnitsCache &cache = db.used_units_cache();
  const uint64_t run = db.runtime().local_state().active_run();
  auto uses_length = [&](UnitId unit) { return db.unit_data(unit).uses.size(); };
  // `uses_length` gives the present length of a unit's list, to hold against the lengths recorded
  // when the root was stored.
  if (std::optional<TyId> known = cache.find_root(run, ty, uses_length))
    return *known;
  InstanceReads reads;
  // The loop overwrites `ty`, but the cache entry must be filed under the type that was asked for.
  const TyId start = ty;
  TyId root;
  // Every step resolves one GenericInstance by name; a chain longer than the number of
  // types ever created must repeat itself.
  for (uint32_t steps = 0, limit = db.storage().ty_table.size(); steps <= limit; ++steps) {
    if (data_of(db, ty).tag() != TyData::Tag::GenericInstance) {
      root = ty;
      break;
    }
    TyId next = resolve_instance(db, ty, &reads);
    // Leaves `root` null, as does running out of steps, so callers get null for an instance that
    // leads nowhere.
    if (!next || next == ty)
      break;
    ty = next;
  }
  // A null root is stored too, as the recorded list lengths guard it. It isn't stored when a
  // symbol's type was unset, because setting that type changes no list length and the stale null
  // would persist.
  if (reads.settled)
    cache.store_root(run, start, root, reads.uses);
  return root;
}

// ---- Units ----

std::string_view unit_name(Database &db, UnitId unit) {
  return db.unit_info_data(db.unit_data(unit).info).name;
}

// Searches the declarations of the units that `unit` uses, then those used by its interface, so a
// match from the unit's own list wins. The name is hashed once, for both the cache key and the
// table lookups.
SymId unit_find_in_used_units(Database &db, UnitId unit, std::string_view name, uint8_t arity) {
  const uint64_t hash = types::name_key_hash(name, {}, arity);
  UsedUnitsCache &cache = db.used_units_cache();
  const uint64_t run = db.runtime().local_state().active_run();
  auto search = [&](UnitId u) -> SymId {
    const UsedUnitsCache::Key key{u, hash, name, arity, UsedUnitsCache::kDeclarations};
    SymId found;
    cache.search(
        run, key, db.unit_data(u).uses, [&](UnitInfoId info) { return db.unit(info); },
        [&](UnitId used) {
          // The callback both tests a unit and keeps its match in `found`, which stays null if no
          // unit has the name.
          return !(found = db.unit_data(used).decls.get_hashed(name, arity, hash)).is_null();
        });
    return found;
  };
  if (SymId s = search(unit))
    return s;
  if (UnitId intf = db.unit_intf(unit))
    return search(intf);
  return {};
}

UnitModuleId unit_module_of(Database &db, UnitInfoId info) { return db.unit_module(db.unit(info)); }

// Looks in the given package first, then in the group's projects in entry order; the first match
// wins, so a unit name present in several projects resolves to the package's own.
std::optional<UnitInfoId> find_unit_in_group(Database &db, PackageId package,
                                             std::string_view name) {
  auto in = [&](PackageId p) -> std::optional<UnitInfoId> {
    const PackageUnits &units = db.package_units(p);
    auto it = units.find(name);
    return it == units.end() ? std::nullopt : std::optional(it->second);
  };
  if (auto found = in(package))
    return found;
  // The loop's `name` hides the parameter, but `in` captured the parameter earlier and still
  // searches for the unit name.
  for (const auto &[name, project] : db.project_group_package_projects(incr::NoKey{}).entries)
    if (auto found = in(db.project_package(project)))
      return found;
  return std::nullopt;
}

LineColRange file_loc_line_col_range(Database &db, const FileLoc &loc) {
  const LineMap &lines = db.source_file_line_map(SourceFileId::from_u32(loc.file.id)).map;
  return lines.range_line_cols(loc.start, loc.length);
}

std::string diagnostic_log_line(Database &db, const Diagnostic &diagnostic) {
  // The diagnostic holds a file id, so the path has to be fetched from the database for the log
  // text.
  return diagnostic.log_line(db.source_file_path(diagnostic.range.file));
}

std::string sym_key_text(Database &db, SymId sym) {
  std::string out;
  write_documentation_id_body(db, sym, out);
  return out;
}

} // namespace kestrine::db
