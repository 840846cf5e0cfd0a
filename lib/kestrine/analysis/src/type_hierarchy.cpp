/*
 * Answers type hierarchy requests: direct supertypes, direct subtypes, and implementations, for
 * both types and members. Each request resolves a symbol reference first and returns an empty list
 * if that fails. It then gathers symbol ids from declared types, interface member tables or the
 * package's relation tables, and turns them into navigation items through one shared routine.
 * Symbols without a resolvable location are left out there, so a result can be shorter than the
 * set of related symbols.
 */
#include "kestrine/analysis/type_hierarchy.h"

#include <algorithm>

#include "kestrine/db/doc_id.h"
#include "kestrine/db/inheritance.h"
#include "kestrine/db/model.h"
#include "kestrine/db/sym_display.h"
#include "kestrine/db/symbol_index.h"
#include "kestrine/db/type_relations.h"
#include "support/log.h"
#include "locations.h"

namespace kestrine::analysis::type_hierarchy {

using compact_text::CompactText;
using types::ObjectKind;
using types::SymId;
using Tag = types::SymKind::Tag;

namespace {
// Bits tested in the flags of a procedure definition, so they must match the values stored there.
// Together they form the mask 12, and a method with either bit set can be overridden.
constexpr uint16_t kProcVirtual = 1u << 2;
constexpr uint16_t kProcDynamic = 1u << 3;

// A-Z folded to a-z, then bytes; a prefix sorts first.
bool name_less(std::string_view a, std::string_view b) {
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    // Plain char may be signed, which would sort bytes from 0x80 up before ASCII.
    return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y));
  });
}

std::vector<NavigationItem> items_of(db::Database &db, const std::vector<SymId> &syms) {
  std::vector<NavigationItem> items;
  for (SymId s : syms)
    if (std::optional<NavigationItem> item = symbol_item(db, s))
      items.push_back(std::move(*item));
  return items;
}

// Gives the null id when the symbol has no parent, or when the parent's declared type is missing
// or is not an object type.
types::ObjectDefId parent_object_def(db::Database &db, SymId sym) {
  SymId parent = db.sym_data(sym).parent;
  if (!parent)
    return {};
  std::optional<types::TyId> ty = db::sym_declared_ty(db, parent);
  return ty && *ty ? db::ty_object_def(db, *ty) : types::ObjectDefId();
}

bool is_interface_kind(ObjectKind k) {
  return k == ObjectKind::Interface || k == ObjectKind::DispInterface;
}
} // namespace

bool is_interface_method(db::Database &db, SymId sym) {
  if (db.sym_data(sym).kind.tag != Tag::Method)
    return false;
  types::ObjectDefId def = parent_object_def(db, sym);
  return def && is_interface_kind(db.object_def_data(def).kind);
}

// Replaces the symbol's own unit with the one recorded for its module. Interface methods flagged
// as declared by the interface parse are the exception and keep their own unit. A null unit is
// returned unchanged.
types::UnitId location_unit(db::Database &db, SymId sym) {
  types::UnitId unit = db::sym_unit(db, sym);
  if (unit && !((db.sym_data(sym).flags & types::kSymDeclaredByInterfaceParse) &&
                is_interface_method(db, sym)))
    unit = db.unit_module_data(db.unit_module(unit)).unit;
  return unit;
}

std::optional<NavigationItem> symbol_item(db::Database &db, SymId sym) {
  types::UnitId unit = location_unit(db, sym);
  if (!unit)
    return std::nullopt;
  const db::SourceMapValue &map = db.unit_source_map(unit);
  const db::LocTable &table = db.unit_data(unit).decl_locations;
  // Without a source map ref stays empty, which is what allows map to be dereferenced in the block
  // below.
  std::optional<db::LocRef> ref = map ? table.find(sym) : std::nullopt;
  std::optional<DeclLocation> loc;
  if (ref) {
    DbLineMaps lines(db);
    loc = db::resolve_loc(table.get(declaration_entry(db, sym, *ref)), *map, lines);
  }
  // Built before the location check because the warning needs it too; on success the same text is
  // interned as the item's key.
  std::string key;
  db::write_documentation_id_body(db, sym, key);
  if (!loc || !loc->file) {
    log::warn("kestrine_analysis::type_hierarchy", "No location found for symbol: {}", key);
    return std::nullopt;
  }
  const types::Sym &s = db.sym_data(sym);
  NavigationItem item;
  item.kind = db::sym_outline_kind(db, sym);
  item.detail = CompactText(
      db::SymDisplay::for_sym_with_part(db, sym, db::SymDisplayPart::DeclarationSuffix).text());
  if (s.parent)
    item.container = CompactText(db::SymDisplay::fully_qualified(db, s.parent).text());
  item.key = db.intern_sym_key(CompactText(key));
  item.name = CompactText(db::SymDisplay::qualified(db, sym).text());
  item.unit_info = db.unit_data(unit).info;
  item.visibility = static_cast<uint8_t>(s.visibility);
  item.location = *loc;
  return item;
}

std::vector<NavigationItem> supertypes(db::Database &db, const SymRef &ref) {
  SymId sym = find_symbol_by_key(db, ref);
  if (!sym)
    return {};
  std::vector<SymId> found;
  std::optional<types::TyId> ty = db::sym_declared_or_unit_ty(db, sym);
  // A symbol whose type resolves to an object definition is answered here, base first and then the
  // interfaces in declared order. This branch returns even when nothing was found, so the member
  // lookup below never runs for it.
  if (types::ObjectDefId def = ty && *ty ? db::ty_object_def(db, *ty) : types::ObjectDefId()) {
    const types::ObjectDef &d = db.object_def_data(def);
    auto add = [&](types::TyId t) {
      if (SymId s = t ? db::ty_decl_sym(db, t) : SymId())
        found.push_back(s);
    };
    add(d.base);
    for (types::TyId i : d.interfaces)
      add(i);
    return items_of(db, found);
  }
  types::ObjectDefId def = parent_object_def(db, sym);
  if (!def)
    return {};
  const types::Sym &s = db.sym_data(sym);
  if (s.flags & types::kSymOverride)
    if (SymId over = db::sym_overridden_member(db, sym))
      found.push_back(over);
  std::string_view name = db::sym_name(db, sym);
  auto arity = static_cast<uint8_t>(db::sym_type_param_count(db, sym));
  // Only interfaces listed on the parent itself are searched. Matching on name plus type parameter
  // count keeps a generic method apart from a plain one of the same name.
  for (types::TyId i : db.object_def_data(def).interfaces) {
    const types::SymTable *table = i ? db::ty_member_table(db, i) : nullptr;
    if (SymId m = table ? table->get(name, arity) : SymId())
      found.push_back(m);
  }
  return items_of(db, found);
}

std::vector<NavigationItem> subtypes(db::Database &db, const SymRef &ref,
                                     types::PackageId package) {
  SymId sym = find_symbol_by_key(db, ref);
  if (!sym)
    return {};
  // Types and members have separate relation tables. Both are keyed by target, so looking up sym
  // yields the symbols that relate directly to it.
  db::Shared<db::TypeRelations> relations = db.sym_data(sym).kind.tag == Tag::Type
                                                ? db.package_type_relations(package)
                                                : db.package_member_relations(package);
  std::vector<SymId> related;
  for (const db::RelatedSym &r : db::TypeRelations::get(relations->by_target, sym))
    related.push_back(r.sym);
  std::vector<NavigationItem> items = items_of(db, related);
  // The sort is stable, so items whose names differ only in ASCII case keep the order of the
  // relation table.
  std::stable_sort(
      items.begin(), items.end(),
      [](const NavigationItem &a, const NavigationItem &b) { return name_less(a.name, b.name); });
  return items;
}

std::vector<NavigationItem> implementations(db::Database &db, const SymRef &ref,
                                            types::PackageId package) {
  SymId sym = find_symbol_by_key(db, ref);
  if (!sym)
    return {};
  std::vector<SymId> found;
  if (db.sym_data(sym).kind.tag == Tag::Type) {
    types::ObjectDefId def = db::sym_object_def(db, sym);
    // Record is only a placeholder when there is no object definition. Records, record helpers and
    // types without a definition answer with themselves; other object kinds answer with their
    // descendants.
    ObjectKind kind = def ? db.object_def_data(def).kind : ObjectKind::Record;
    if (def && kind != ObjectKind::Record && kind != ObjectKind::RecordHelper)
      found = db::type_hierarchy::collect_descendants(db.package_type_relations(package)->by_target,
                                                      db, sym);
    else
      found = {sym};
    return items_of(db, found);
  }
  types::TyId method_ty = db::sym_method_ty(db, sym);
  types::ProcDefId proc = method_ty ? db::ty_proc_def(db, method_ty) : types::ProcDefId();
  // A symbol without a procedure definition gets flags 0 and so, unless its parent is an
  // interface, falls into the branch that returns only the symbol itself.
  uint16_t flags = proc ? db.proc_def_data(proc).flags : 0;
  types::ObjectDefId parent = parent_object_def(db, sym);
  const db::RelationsByTarget &members = db.package_member_relations(package)->by_target;
  if (parent && is_interface_kind(db.object_def_data(parent).kind)) {
    found = db::member_hierarchy::collect_descendants(members, db, sym);
  } else if (!(flags & (kProcVirtual | kProcDynamic))) {
    found = {sym};
  } else {
    // An abstract method has no body of its own, so only its descendants are listed. For a virtual
    // method that is not abstract, the method itself comes first.
    if (!(flags & db::kProcAbstract))
      found.push_back(sym);
    for (SymId s : db::member_hierarchy::collect_descendants(members, db, sym))
      found.push_back(s);
  }
  return items_of(db, found);
}

} // namespace kestrine::analysis::type_hierarchy
