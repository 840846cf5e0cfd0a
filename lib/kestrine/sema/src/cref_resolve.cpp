#include "kestrine/sema/cref_resolve.h"

#include <string>
#include <vector>

#include "kestrine/db/model.h"
#include "kestrine/sema/cref_signature.h"
#include "kestrine/sema/name_lookup.h"
#include "support/log.h"

namespace kestrine::sema {

namespace {

using types::PackageId;
using types::TyData;
using types::UnitInfoId;
using xmldoc::SimpleName;

constexpr std::string_view kLogTarget = "kestrine_sema::cref";
/// Enclosing-scope chains end at the unit within a few steps; this bounds a broken one.
constexpr uint32_t kMaxScopeChain = 256;
/// No unit has a longer name (the unit map refuses longer ones), so the package stage
/// tries no longer dotted prefix: its work stays bounded however long the cref is.
constexpr size_t kMaxUnitNameLength = 1024;

/// The arity a segment asks for; none past what a symbol table key can hold.
std::optional<uint8_t> arity_of(const SimpleName &name) {
  size_t n = name.type_param_list ? name.type_param_list->type_params.size() : 0;
  return n <= UINT8_MAX ? std::optional<uint8_t>(static_cast<uint8_t>(n)) : std::nullopt;
}

/// A unit record with empty imports and helpers, made in place.
void push_unit(std::vector<SemaScope> &scopes, UnitId unit) {
  auto &record = std::get<UnitScope>(scopes.emplace_back(std::in_place_type<UnitScope>));
  record.unit = unit;
  record.helpers.unit = unit;
}

/// The non-null type of a Type or Unit symbol.
TyId declared_or_unit_ty(db::Database &db, SymId sym) {
  std::optional<TyId> ty = db::sym_declared_or_unit_ty(db, sym);
  return ty ? *ty : TyId();
}

/// A unit named `name` for `package`: a resolved unit with a source, else one of the
/// project group's units without source. With `builtin_system`, the System unit also
/// when it has no source, as it then holds the compiler's built-in declarations.
std::optional<UnitInfoId> find_unit(db::Database &db, PackageId package, std::string_view name,
                                    bool log_group, bool builtin_system) {
  UnitInfoId r = db.package_resolve_unit(
      db.intern_unit_ref(db::UnitRef{compact_text::CompactText(name), package}));
  if (r && (db.unit_info_data(r).source.tag != db::UnitSource::Tag::Missing ||
            (builtin_system && db::is_system_unit_name(name))))
    return r;
  std::optional<UnitInfoId> in_group = db::find_unit_in_group(db, package, name);
  if (in_group && log_group)
    log::debug(kLogTarget, "Find unit in project group: {}", name);
  return in_group;
}

} // namespace

SymId resolve_cref(db::Database &db, UnitId unit, SymId sym, const xmldoc::Cref &cref) {
  if (log_enabled(Level::Debug, kLogTarget))
    log::debug(kLogTarget, "Resolve cref: {} (sym: {})", xmldoc::display(cref),
               db::sym_name(db, sym));
  std::vector<SemaScope> scopes;
  TyId start_ty;
  if (!cref.unit_qualifier) {
    TyId start = declared_or_unit_ty(db, sym);
    SymId parent = db.sym_data(sym).parent;
    std::vector<TyId> chain; // innermost first
    // An alias (TId = Integer, TBase = TObject) has the type it names, declared and
    // scoped elsewhere (in System, or nowhere for a built-in): its comment is read where
    // the alias itself is declared, with the named type's own members innermost.
    bool alias = start && db.sym_data(sym).kind.tag == types::SymKind::Tag::Type &&
                 db.ty_data(start).sym != sym;
    if (!start || alias) {
      TyId declared_in = parent ? declared_or_unit_ty(db, parent) : TyId();
      if (alias && declared_in)
        chain.push_back(start);
      if (declared_in || !alias)
        start = declared_in;
    }
    if (!start)
      return {};
    for (uint32_t steps = 0; start && steps < kMaxScopeChain;
         ++steps, start = db.ty_data(start).scope)
      chain.push_back(start);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const TyData &data = db.ty_data(*it).data;
      if (types::EnumDefId e = db::ty_enum_def(db, *it))
        scopes.emplace_back(EnumScope{*it, e});
      else if (const auto *o = data.get<TyData::Object>())
        scopes.emplace_back(ObjectScope{*it, o->def, types::Visibility::Public});
      else if (const auto *u = data.get<TyData::Unit>())
        push_unit(scopes, u->unit);
    }
  } else {
    UnitId target;
    std::string_view own_name = db::unit_name(db, unit);
    if (types::ascii_iequals(*cref.unit_qualifier, own_name)) {
      target = unit;
    } else {
      PackageId package = db.unit_info_data(db.unit_data(unit).info).package;
      std::optional<UnitInfoId> found = find_unit(db, package, *cref.unit_qualifier, false, true);
      if (!found)
        return {};
      target = db.unit(*found);
    }
    if (!target)
      return {};
    push_unit(scopes, target);
    start_ty = db.unit_ty(target);
  }
  if (cref.path.empty() || scopes.empty())
    return {};
  ScopeIndex innermost = ScopeIndex::from_position(scopes.size() - 1);
  for (size_t i = 0; i < cref.path.size(); ++i) {
    const SimpleName &segment = cref.path[i];
    std::optional<uint8_t> arity = arity_of(segment);
    if (!arity)
      return {};
    NameLookup lookup(db, scopes, segment.ident, *arity, innermost);
    if (!lookup.run(start_ty, LookupFlags::SearchUses))
      return {};
    SymId found = lookup.result().sym;
    if (i + 1 < cref.path.size()) {
      std::optional<TyId> next = db::sym_declared_or_namespace_ty(db, found);
      if (!next || !*next)
        return {};
      start_ty = *next;
      continue;
    }
    if (db.sym_data(found).kind.tag != types::SymKind::Tag::Namespace)
      return cref.signature ? pick_overload(db, found, *cref.signature) : found;
    // A namespace node names the unit only when it is this unit's own.
    TyId node = db.sym_ty(found);
    const auto *scope = node ? db.ty_data(node).data.get<TyData::Scope>() : nullptr;
    if (scope && scope->unit && scope->unit == db.unit_data(unit).info)
      return db.unit_data(unit).sym;
    return {};
  }
  return {};
}

SymId resolve_cref_in_package(db::Database &db, PackageId package, const xmldoc::Cref &cref) {
  if (cref.unit_qualifier)
    return {};
  const std::vector<SimpleName> &path = cref.path;
  // The dotted names up to the first segment with type parameters, as far as a unit
  // name can reach: ends[k - 1] is where the candidate of the first k names ends.
  std::string joined;
  std::vector<size_t> ends;
  for (size_t i = 0; i < path.size() && !path[i].type_param_list; ++i) {
    size_t length = joined.size() + (i ? 1 : 0) + path[i].ident.view().size();
    if (length > kMaxUnitNameLength)
      break;
    if (i)
      joined += '.';
    joined += path[i].ident.view();
    ends.push_back(length);
  }
  for (size_t k = ends.size(); k >= 1; --k) {
    std::string_view candidate = std::string_view(joined).substr(0, ends[k - 1]);
    std::optional<UnitInfoId> found = find_unit(db, package, candidate, true, false);
    if (!found)
      continue;
    UnitId u = db.unit(*found);
    if (!u)
      return {};
    if (k == path.size())
      return db.unit_data(u).sym;
    if (log_enabled(Level::Debug, kLogTarget)) {
      std::string middle = "[";
      for (size_t i = k; i + 1 < path.size(); ++i) {
        if (i > k)
          middle += ", ";
        middle += xmldoc::display(path[i]);
      }
      middle += "]";
      log::debug(kLogTarget, "{} {}", xmldoc::display(path.back()), middle);
    }
    TyId t = db.unit_ty(u);
    for (size_t i = k; i < path.size(); ++i) {
      std::optional<uint8_t> arity = arity_of(path[i]);
      const types::SymTable *table = t ? db::ty_member_table(db, t) : nullptr;
      if (!arity || !table)
        return {};
      SymId s = table->get(path[i].ident, *arity);
      if (!s)
        return {};
      if (i + 1 == path.size())
        return cref.signature ? pick_overload(db, s, *cref.signature) : s;
      std::optional<TyId> next = db::sym_declared_or_namespace_ty(db, s);
      if (!next)
        return {};
      t = *next;
    }
    return {};
  }
  return {};
}

} // namespace kestrine::sema
