// Completion of symbols and unit names from the scope stack at the cursor.
#include <algorithm>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_set.h>

// The database's model headers come first: the parser's names would shadow theirs.
#include "kestrine/db/model.h"
#include "kestrine/db/sym_display.h"
#include "kestrine/db/symbol_index.h"
#include "kestrine/db/unit_map.h"
#include "kestrine/completion/completion.h"
#include "kestrine/parser/decl_types.h"
#include "kestrine/sema/name_lookup.h"

namespace kestrine::completion {

namespace {

using compact_text::CompactText;
using sema::LookupFlags;
using types::SymId;
using types::TyId;
using types::TyKind;
using types::TyKindSet;

/// A set of names equal up to ASCII letter case; remembers insertion order.
class NameSet {
public:
  /// False when an equal name was there already.
  bool insert(std::string_view name) {
    // The index alone decides whether a name is new, so the first spelling wins: after "Vcl",
    // inserting "VCL" returns false and the ordered list still holds only "Vcl".
    if (!index_.insert(CompactText(name)).second)
      return false;
    order_.emplace_back(name);
    return true;
  }
  bool contains(std::string_view name) const { return index_.contains(name); }
  const std::vector<CompactText> &names() const { return order_; }

private:
  // Hash and equality must ignore case alike, or two spellings of one name could land in different
  // slots and both be kept.
  absl::flat_hash_set<CompactText, types::CaseBlindHash, types::CaseBlindEq> index_;
  std::vector<CompactText> order_;
};

// Taking the symbols needs the walk as an rvalue and leaves it spent, so each call builds a new
// one. The flags alone tell callers' lookups apart; the container type and scopes come from the
// request.
std::vector<SymId> visible_symbols(const CompletionRequest &r, LookupFlags flags) {
  sema::CompletionWalk walk(r.db, r.scopes, r.current);
  walk.run(TyId::from_u32(r.result.context.container), flags);
  return std::move(walk).take_symbols();
}

CompletionEntry entry_for_symbol(db::Database &db, SymId sym) {
  return CompletionEntry{std::nullopt,
                         CompactText(db::SymDisplay::name_with_type_params(db, sym).text()),
                         std::nullopt, db::sym_outline_kind(db, sym)};
}

// Yields nothing for a name outside the prefix, and otherwise only the part still to be typed:
// with prefix "Vcl.", "Vcl.Controls" becomes "Controls" and "SysUtils" is dropped.
std::optional<CompletionEntry> entry_for_name(std::string_view name, std::string_view prefix,
                                              uint8_t kind) {
  if (!prefix.empty()) {
    if (!name.starts_with(prefix))
      return std::nullopt;
    name.remove_prefix(prefix.size());
  }
  return CompletionEntry{std::nullopt, CompactText(name), std::nullopt, kind};
}

/// Removes the first occurrence of `sym`, the last element taking its place.
void swap_remove(std::vector<SymId> &list, SymId sym) {
  auto it = std::find(list.begin(), list.end(), sym);
  if (it == list.end())
    return;
  *it = list.back();
  // If the match was already the last element, the assignment above changed nothing and this pop
  // alone removes it.
  list.pop_back();
}

void append_symbols(std::vector<CompletionEntry> &out, db::Database &db,
                    const std::vector<SymId> &list) {
  out.reserve(out.size() + list.size());
  for (SymId s : list)
    out.push_back(entry_for_symbol(db, s));
}

/// The object type of the innermost scope record, or null.
TyId innermost_object_ty(const CompletionRequest &r) {
  // The position is checked against the stack before it is used as an index. A record that is not
  // an object scope also ends in the null type, through get_if.
  if (r.current.is_null() || r.current.position() >= r.scopes.size())
    return {};
  const auto *object = std::get_if<sema::ObjectScope>(&r.scopes[r.current.position()]);
  return object ? object->ty : TyId();
}

// One set bit per type kind: with 3 kinds this would be (1 << 3) - 1 = 7, bits 0 to 2. The shift
// needs the kind count to stay below 32.
constexpr uint32_t kAllKinds = (uint32_t{1} << types::kTyKindCount) - 1;

TyKindSet heritage_kinds(uint8_t heritage) {
  switch (static_cast<BaseKind>(heritage)) {
  case BaseKind::Class:
  case BaseKind::Object: return {TyKind::Instance};
  case BaseKind::Interface: return {TyKind::Interface};
  case BaseKind::ClassHelper: return {TyKind::Helper};
  }
  // The byte is cast without a check, so a value that matches no case ends here and allows both
  // classes and interfaces.
  return {TyKind::Instance, TyKind::Interface};
}

/// The kind of type whose ancestor list is being written: from the object type being
/// declared, which the innermost object scope or the declaring type names.
std::optional<uint8_t> heritage_of(const CompletionRequest &r, SymId declaring) {
  TyId ty = innermost_object_ty(r);
  if (!ty && declaring)
    ty = db::sym_declared_ty(r.db, declaring).value_or(TyId());
  if (!ty)
    return std::nullopt;
  types::ObjectDefId def = db::ty_object_def(r.db, ty);
  if (!def)
    return std::nullopt;
  switch (r.db.object_def_data(def).kind) {
  case types::ObjectKind::Class: return static_cast<uint8_t>(BaseKind::Class);
  case types::ObjectKind::Object: return static_cast<uint8_t>(BaseKind::Object);
  case types::ObjectKind::Interface:
  case types::ObjectKind::DispInterface: return static_cast<uint8_t>(BaseKind::Interface);
  case types::ObjectKind::ClassHelper:
  case types::ObjectKind::RecordHelper: return static_cast<uint8_t>(BaseKind::ClassHelper);
  // A record has no ancestor kind to report; the empty result makes type_kinds fall back to
  // classes and interfaces.
  case types::ObjectKind::Record: break;
  }
  return std::nullopt;
}

TyKindSet type_kinds(const CompletionRequest &r, const CompletionKind &kind, SymId declaring) {
  // The meaning of kind.b depends on this tag: it is read as a type reference context only when
  // the tag is TypeRef.
  switch (static_cast<TypeCompletion::Tag>(kind.a)) {
  case TypeCompletion::Tag::OrdinalType:
    return {TyKind::Char, TyKind::WChar, TyKind::Enum, TyKind::Int, TyKind::Long};
  case TypeCompletion::Tag::TypeRef: break;
  default: return TyKindSet::from_bits(kAllKinds);
  }
  using Ref = TypeRefContext::Tag;
  switch (static_cast<Ref>(kind.b)) {
  case Ref::Unspecified:
  case Ref::Pointer: return TyKindSet::from_bits(kAllKinds);
  case Ref::ClassRef:
  case Ref::Class:
  case Ref::Attribute:
  case Ref::Exception: return {TyKind::Instance};
  case Ref::Interface: return {TyKind::Interface};
  case Ref::TypeConstraint: return {TyKind::Instance, TyKind::Interface};
  case Ref::Record: {
    TyKindSet not_record{TyKind::Instance,  TyKind::Interface, TyKind::ClassRef,
                         TyKind::Procedure, TyKind::Helper,    TyKind::GenParam};
    // Complementing the set also turns on bits beyond the last kind; the mask clears them. With 4
    // kinds and 0101 excluded, the result is 1010.
    return TyKindSet::from_bits(kAllKinds & ~not_record.bits());
  }
  case Ref::BaseType: {
    // The parse does not hand the heritage kind over: it is that of the type declared.
    std::optional<uint8_t> heritage = heritage_of(r, declaring);
    return heritage ? heritage_kinds(*heritage) : TyKindSet{TyKind::Instance, TyKind::Interface};
  }
  }
  return TyKindSet::from_bits(kAllKinds);
}

/// The declared type of a type symbol; null while it is not yet known.
TyId known_declared_ty(db::Database &db, SymId sym) {
  return db::sym_declared_ty(db, sym).value_or(TyId());
}

/// Whether a declared type passes the kinds. System without source declares TObject and
/// its kin as placeholders: those count as the kind of type they stand for.
bool type_accepted(db::Database &db, SymId sym, TyId ty, TyKindSet kinds) {
  if (db.ty_data(ty).data.tag() != types::TyData::Tag::Placeholder)
    return ValidType::forms(kinds).accepts(db, ty);
  // Only System's own placeholders are declared by a symbol of their own.
  types::UnitId system = db.ty_data(ty).sym == sym ? db::sym_unit(db, sym) : types::UnitId();
  // The unit is null when the placeholder belongs to another symbol, as with an alias, and such a
  // symbol is refused whatever the kinds.
  if (!system)
    return false;
  const db::SpecialTypes &specials = db.unit_special_types(system);
  // The index of the matching slot is itself the SpecialType value, so the table's order must
  // agree with that enumeration.
  for (size_t i = 0; i < specials.size(); ++i) {
    if (specials[i] != ty)
      continue;
    switch (static_cast<types::SpecialType>(i)) {
    case types::SpecialType::TObject:
    case types::SpecialType::TClassHelperBase:
    case types::SpecialType::TCustomAttribute: return kinds.contains(TyKind::Instance);
    case types::SpecialType::IInterface:
    case types::SpecialType::IDispatch: return kinds.contains(TyKind::Interface);
    // The remaining special types count as records, which keeps them out of an ancestor list that
    // accepts only classes or interfaces.
    default: return kinds.contains(TyKind::Record);
    }
  }
  return false;
}

void complete_types(std::vector<CompletionEntry> &out, const CompletionRequest &r,
                    const CompletionKind &kind) {
  db::Database &db = r.db;
  auto declaring = SymId::from_u32(r.result.context.declaring_type);
  bool base_type = static_cast<TypeCompletion::Tag>(kind.a) == TypeCompletion::Tag::TypeRef &&
                   static_cast<TypeRefContext::Tag>(kind.b) == TypeRefContext::Tag::BaseType;
  TyKindSet kinds = type_kinds(r, kind, declaring);
  SymId excluded;
  if (base_type) {
    if (TyId o = innermost_object_ty(r); o && db.ty_data(o).sym)
      excluded = db.ty_data(o).sym;
    else
      excluded = declaring; // a type is not offered as its own ancestor
  }
  // This also applies outside ancestor lists. A declaring type whose own type is not yet known
  // would pass the null test in the loop below for any kinds; once its type is known it stays in
  // the list and is filtered like the others.
  if (!excluded && declaring && !known_declared_ty(db, declaring))
    excluded = declaring;
  std::vector<SymId> list = visible_symbols(r, LookupFlags::SearchUses | LookupFlags::TypesOnly);
  // Removal disturbs the lookup order, which the entries inherit: taking B out of A, B, C, D
  // leaves A, D, C.
  if (excluded)
    swap_remove(list, excluded);
  std::vector<CompletionEntry> kept;
  for (SymId s : list) {
    TyId d = known_declared_ty(db, s);
    // A symbol without a known declared type cannot be tested against the kinds, so it is offered
    // rather than lost.
    if (!d || type_accepted(db, s, d, kinds))
      kept.push_back(entry_for_symbol(db, s));
  }
  // Unit names go behind the types while each group keeps its order: TShape, CompB, TObject
  // becomes TShape, TObject, CompB. Only the new entries are partitioned, so whatever the caller
  // already had in the output stays in front.
  if (kept.size() >= 2)
    std::stable_partition(kept.begin(), kept.end(),
                          [](const CompletionEntry &e) { return e.kind != kUnitNameKind; });
  out.insert(out.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}

void complete_members(std::vector<CompletionEntry> &out, const CompletionRequest &r,
                      const CompletionKind &kind) {
  // Only a property's accessor position narrows the lookup; the other member positions take
  // whatever the walk finds in the container.
  if (!kind.is_member(MemberCompletion::Accessor)) {
    append_symbols(out, r.db, visible_symbols(r, LookupFlags::SearchUses));
    return;
  }
  SymId property = SymId::from_u32(kind.sym);
  LookupFlags flags = LookupFlags::SearchUses;
  // The null test must come first, as there is no symbol data to read without a property. An
  // unknown property is therefore treated as an instance property.
  bool class_member = property && r.db.sym_data(property).kind.is_class_member();
  flags |= class_member ? LookupFlags::ClassMembers : LookupFlags::InstanceMembers;
  std::vector<SymId> list = visible_symbols(r, flags);
  // A property is not offered as its own accessor.
  if (property)
    swap_remove(list, property);
  append_symbols(out, r.db, list);
}

void complete_unit_refs(std::vector<CompletionEntry> &out, const CompletionRequest &r) {
  db::Database &db = r.db;
  std::string_view prefix = r.result.context.qualified_ident_prefix;
  types::UnitId u = r.result.unit;
  NameSet seen, offered, namespaces;
  // The implementation part's record lists only its own uses: the interface part's are
  // not offered again either.
  for (types::UnitId part : {db.unit_intf(u), u})
    if (part)
      for (types::UnitInfoId used : db.unit_data(part).uses)
        seen.insert(db.unit_info_data(used).name.view());
  // Seeding the set with the unit's own name makes the offer below reject it like a used unit.
  seen.insert(db::unit_name(db, u));
  auto offer = [&](std::string_view name) {
    // The name is marked before the prefix test, so one that fails the prefix is not tried again
    // when another package or directory lists it.
    if (!seen.insert(name))
      return;
    std::optional<CompletionEntry> e = entry_for_name(name, prefix, kUnitNameKind);
    if (!e)
      return;
    // The label is recorded without its prefix, since namespaces are worked out from what the user
    // sees. It has to be read before the entry is moved on the next line.
    offered.insert(e->label.view());
    out.push_back(std::move(*e));
  };
  types::PackageId home = db.unit_info_data(db.unit_data(u).info).package;
  // Packages depth first, each once even when dependencies form a cycle.
  absl::flat_hash_set<types::PackageId> visited;
  std::vector<types::PackageId> stack{home};
  while (!stack.empty()) {
    types::PackageId p = stack.back();
    stack.pop_back();
    // The visited set ends dependency cycles, and the null test skips a missing package, including
    // a unit without a home package.
    if (!p || !visited.insert(p).second)
      continue;
    for (const auto &[name, info] : db.package_units(p))
      offer(name.view());
    const std::vector<types::PackageId> &deps = db.package_deps(p);
    // Pushing in reverse makes the first dependency the next one popped: for A, B the stack
    // receives B, then A, and A is searched first.
    for (auto it = deps.rbegin(); it != deps.rend(); ++it)
      stack.push_back(*it);
  }
  // Directories are searched after the packages, so a unit found in both keeps the package's
  // spelling and place.
  if (home)
    for (const db::SearchPathEntry &entry : db.package_unit_search_paths(home))
      if (const db::Shared<db::UnitMap> &map = db.directory_unit_map(entry.dir))
        for (const CompactText &name : map->names)
          offer(name.view());
  if (!r.config.namespaces())
    return;
  // Prefixes are collected in a set of their own, so the list being walked does not grow.
  // "Vcl.Controls" and "Vcl.Forms" together yield a single "Vcl".
  for (const CompactText &label : offered.names()) {
    std::string_view l = label.view();
    size_t dot = l.find('.');
    if (dot == std::string_view::npos)
      continue;
    std::string_view p = l.substr(0, dot);
    // A prefix that is itself an offered unit name is not repeated as a namespace.
    if (!offered.contains(p))
      namespaces.insert(p);
  }
  for (const CompactText &p : namespaces.names())
    out.push_back(CompletionEntry{std::nullopt, p, std::nullopt, kNamespaceKind});
}

} // namespace

void complete_symbols(std::vector<CompletionEntry> &out, const CompletionRequest &request) {
  if (!request.config.symbols())
    return;
  const KibitzContext &context = request.result.context;
  const CompletionKind &kind = context.completion_kind;
  using Tag = CompletionKind::Tag;
  switch (kind.tag) {
  case Tag::UnitName: {
    std::string_view name = db::unit_name(request.db, request.result.unit);
    std::string_view prefix = context.qualified_ident_prefix;
    // Unlike entry_for_name, a prefix that does not match leaves the whole name on offer. For unit
    // "Vcl.Forms" and prefix "Vcl." the label is "Forms".
    if (!prefix.empty() && name.starts_with(prefix))
      name.remove_prefix(prefix.size());
    out.push_back(CompletionEntry{std::nullopt, CompactText(name), std::nullopt, kUnitNameKind});
    break;
  }
  case Tag::Argument:
  case Tag::Expr:
  case Tag::Statement:
    append_symbols(out, request.db, visible_symbols(request, LookupFlags::SearchUses));
    break;
  case Tag::Member: complete_members(out, request, kind); break;
  case Tag::Type: complete_types(out, request, kind); break;
  case Tag::UnitRef: complete_unit_refs(out, request); break;
  // Kinds such as Token and Decl get no symbols; their entries come from complete_keywords.
  default: break;
  }
}

} // namespace kestrine::completion
