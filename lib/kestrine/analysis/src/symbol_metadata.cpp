/*
 * Collects what a documentation page says about a symbol: names, kind, types, parameters,
 * relations, members and overloads. The metadata functions turn types and symbols into links, and
 * the MetadataBuilder functions assemble these into items, which symbol_metadata and
 * index_metadata combine into pages. A 16-bit word of metadata_bits switches the optional parts
 * on, while MetadataOptions carries the rendered documentation and the relation maps. Item kinds
 * are plain numbers that must agree with the name table here.
 */
#include "kestrine/analysis/symbol_metadata.h"

#include <algorithm>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "kestrine/db/declaration_display.h"
#include "kestrine/db/doc_id.h"
#include "kestrine/db/inheritance.h"
#include "kestrine/db/model.h"
#include "kestrine/db/param_spelling.h"
#include "kestrine/db/sym_display.h"
#include "support/fatal.h"

namespace kestrine::analysis {

using types::SymId;
using types::TyId;
using Tag = types::SymKind::Tag;
using types::MethodKind;
using types::ObjectKind;

namespace {
// Indexed by the numbers item_kind returns, so entries cannot be reordered alone. Several kinds
// share a name: 8 and 9 are both "Interface", 18 and 25 both "Method".
constexpr const char *kKindNames[] = {"ProjectGroup",
                                      "Package",
                                      "Application",
                                      "Library",
                                      "Unit",
                                      "Class",
                                      "Record",
                                      "Object",
                                      "Interface",
                                      "Interface",
                                      "Helper",
                                      "Helper",
                                      "Enumeration",
                                      "Delegate",
                                      "Type",
                                      "Variable",
                                      "Constant",
                                      "Resource String",
                                      "Method",
                                      "EnumMember",
                                      "Field",
                                      "Constructor",
                                      "Destructor",
                                      "Class Constructor",
                                      "Class Destructor",
                                      "Method",
                                      "Operator",
                                      "Operator",
                                      "Property",
                                      "Event",
                                      "Label"};

// Symbol flags 3-6 (hint directives) and 1-2 (overload, override) as tag bits 0-5.
constexpr std::pair<types::SymFlags, uint8_t> kFlagTags[] = {
    {1u << 3, 1u << 0}, {1u << 4, 1u << 1}, {1u << 5, 1u << 2},
    {1u << 6, 1u << 3}, {1u << 1, 1u << 4}, {1u << 2, 1u << 5}};
// Bit 6 follows the six bits of kFlagTags and is set apart from them, because it comes from the
// symbol's kind and not from a symbol flag.
constexpr uint8_t kStaticTag = 1u << 6;

// Automated is mapped to 5; the other visibilities keep their enumeration value.
uint8_t visibility_class(types::Visibility v) {
  return v == types::Visibility::Automated ? 5 : static_cast<uint8_t>(v);
}

bool is_private(types::Visibility v) {
  return v == types::Visibility::StrictPrivate || v == types::Visibility::Private;
}
bool is_protected(types::Visibility v) {
  return v == types::Visibility::StrictProtected || v == types::Visibility::Protected;
}

// A-Z before a-z: plain byte order, a prefix first.
bool byte_less(const MetadataLink &a, const MetadataLink &b) { return a.full_name < b.full_name; }

// The extended mode asks for the symbol of the type's declaration, the other mode takes the symbol
// stored on the type. Either may be empty, and callers then fall back to the type's text.
SymId link_sym(const MetadataOptions &o, db::Database &db, TyId ty) {
  return o.extended ? db::ty_decl_sym(db, ty) : db.ty_data(ty).sym;
}
} // namespace

// A number past the end of the table reads as "Type", the same name as kind 14.
std::string_view metadata_item_kind_name(MetadataItemKind kind) {
  return kind < std::size(kKindNames) ? kKindNames[kind] : "Type";
}

// Besides keeping its arguments, the constructor fills the map from a member to the members it
// implements, which item and member later hand to inherited_doc.
MetadataOptions::MetadataOptions(const DocRenderOptions &doc_options,
                                 const db::MemberMap &type_relations,
                                 const db::MemberMap &member_relations, bool extended)
    : doc_options(doc_options), type_relations(type_relations), member_relations(member_relations),
      extended(extended) {
  for (const auto &[member, targets] : member_relations.by_source())
    implemented[member] = targets.items();
}

namespace metadata {

MetadataLink symbol_link(db::Database &db, SymId sym) {
  return {db::documentation_id(db, sym), db::SymDisplay::name_with_type_params(db, sym).text(),
          db::SymDisplay::fully_qualified(db, sym).text()};
}

// A type without a symbol still gets a link: "Integer" becomes the id "!Integer" with "Integer" as
// both names. The exclamation mark tells such ids from documentation ids.
MetadataLink text_link(std::string_view text) {
  return {fmt::format("!{}", text), std::string(text), std::string(text)};
}

// Gives a reference only where there is something to name: a generic instance, with its arguments,
// or a type that has a symbol. For anything else, the null type included, the caller decides what
// to show.
std::optional<MetadataTypeRef> type_ref(const MetadataOptions &o, db::Database &db, TyId ty) {
  if (!ty)
    return std::nullopt;
  // Generic instances are tested first, since the plain symbol branch below would drop their type
  // arguments.
  if (auto instance = db::ty_as_generic_instance(db, ty)) {
    SymId sym = db.ty_data(ty).sym;
    if (!sym && o.extended)
      sym = db::ty_decl_sym(db, ty);
    // An instance without a symbol keeps its generic name as a text link, so its arguments can
    // still be listed.
    MetadataTypeRef ref{
        sym ? symbol_link(db, sym) : text_link(db.sym_name_data(instance->first).view()), {}};
    if (instance->second)
      for (TyId arg : db.type_args_data(instance->second).types)
        ref.type_args.push_back(value_type(o, db, arg));
    return ref;
  }
  if (SymId sym = db.ty_data(ty).sym)
    return MetadataTypeRef{symbol_link(db, sym), {}};
  return std::nullopt;
}

// Unlike type_ref this has an answer for each type, using the displayed text when there is no
// reference.
MetadataType value_type(const MetadataOptions &o, db::Database &db, TyId ty) {
  if (std::optional<MetadataTypeRef> ref = type_ref(o, db, ty))
    return {std::move(*ref)};
  return {MetadataType::Text{db::ty_display(db, ty)}};
}

MetadataLink type_link(const MetadataOptions &o, db::Database &db, TyId ty) {
  SymId sym = link_sym(o, db, ty);
  return sym ? symbol_link(db, sym) : text_link(db::ty_display(db, ty));
}

// Lists base types from the nearest to the farthest, without the type itself.
std::vector<MetadataLink> ancestors(const MetadataOptions &o, db::Database &db, TyId ty) {
  std::vector<MetadataLink> out;
  absl::flat_hash_set<TyId> seen{ty};
  while (ty) {
    types::ObjectDefId def = db::ty_object_def(db, ty);
    TyId base = def ? db.object_def_data(def).base : TyId();
    if (!base)
      break;
    SymId sym = link_sym(o, db, base);
    // A base known only by its text is listed last, as there is no symbol from which to continue.
    if (!sym) {
      out.push_back(text_link(db::ty_display(db, base)));
      break;
    }
    out.push_back(symbol_link(db, sym));
    // The walk goes on from the linked symbol's type, not from the base type as written, and ends
    // if that symbol has no type.
    ty = db.sym_ty(sym);
    // With A based on B and B based on A, the walk from A lists B, then A, and stops there because
    // A was put in the set at the start.
    if (ty && !seen.insert(ty).second)
      break; // a base chain of broken code that comes back
  }
  return out;
}

// A symbol declared through a type alias links to the alias, without arguments; only without one
// is the type itself examined.
std::optional<MetadataTypeRef> declared_type_ref(const MetadataOptions &o, db::Database &db,
                                                 SymId sym, TyId ty) {
  if (SymId alias = db.sym_type_alias(sym))
    return MetadataTypeRef{symbol_link(db, alias), {}};
  return type_ref(o, db, ty);
}

// The same preference for the alias, but with text as the last resort, so a value's type is not
// left out.
MetadataType declared_value_type(const MetadataOptions &o, db::Database &db, SymId sym, TyId ty) {
  if (SymId alias = db.sym_type_alias(sym))
    return {MetadataTypeRef{symbol_link(db, alias), {}}};
  return value_type(o, db, ty);
}

// Accepts parameter symbols only; any other symbol is a fatal error, so callers pass the entries
// of a routine's parameter list.
ParameterMetadata parameter(const MetadataOptions &o, db::Database &db, SymId param) {
  const types::Sym &s = db.sym_data(param);
  if (s.kind.tag != Tag::Param)
    kestrine::fatal("Expect param symbol");
  ParameterMetadata p;
  p.name = std::string(db::sym_name(db, param));
  TyId ty = db.sym_ty(param);
  // The type and the default as the declaration wrote them: an alias keeps its name.
  const db::ParamSpelling *spelling = db.sym_param_spelling(param).get();
  // A missing or erroneous type leaves the type field as constructed, while the name, default and
  // modifier are still filled in.
  if (ty && !db::ty_is_error(db, ty))
    p.type = declared_value_type(o, db, param, ty);
  // The default as written in the source wins over the evaluated constant, which is formatted only
  // when no text was recorded.
  if (spelling && !spelling->default_text.empty())
    p.default_value = spelling->default_text;
  else if (const types::ConstValue *v = s.kind.const_value())
    p.default_value = fmt::format("{}", *v);
  switch (s.kind.modifier) {
  case types::ParamModifier::None: break;
  case types::ParamModifier::Const: p.modifier = ParamModifierKind::Const; break;
  case types::ParamModifier::Var: p.modifier = ParamModifierKind::Var; break;
  case types::ParamModifier::Out: p.modifier = ParamModifierKind::Out; break;
  }
  return p;
}

// Maps a symbol to its index in kKindNames. Tags without a case of their own, and types that fit
// no finer kind, end as 14.
MetadataItemKind item_kind(db::Database &db, SymId sym) {
  const types::Sym &s = db.sym_data(sym);
  TyId ty = db.sym_ty(sym);
  switch (s.kind.tag) {
  // A constant whose type has an enumeration definition counts as an enumeration member; others
  // are plain constants.
  case Tag::Constant: return ty && db::ty_enum_def(db, ty) ? 19 : 16;
  case Tag::TypedConstant: return 16;
  case Tag::Field: return 20;
  case Tag::Property: return 28;
  case Tag::ResourceString: return 17;
  case Tag::Label: return 30;
  case Tag::Var:
  case Tag::Param:
  case Tag::ThreadVar: return 15;
  case Tag::TypeParam:
  case Tag::Error: return 14;
  case Tag::Namespace: return 4;
  case Tag::Method:
    switch (s.kind.method_kind) {
    case MethodKind::Constructor: return 21;
    case MethodKind::Destructor: return 22;
    case MethodKind::ClassConstructor: return 23;
    case MethodKind::ClassDestructor: return 24;
    case MethodKind::ClassOperator: return 27;
    // The remaining method kinds are members (25) when their parent is a type and standalone
    // routines (18) otherwise. Both display as "Method", so only the number tells them apart.
    default: return s.parent && db.sym_data(s.parent).kind.tag == Tag::Type ? 25 : 18;
    }
  case Tag::Type: {
    if (!ty)
      return 14;
    if (types::ObjectDefId def = db::ty_object_def(db, ty)) {
      const types::ObjectDef &d = db.object_def_data(def);
      switch (d.kind) {
      case ObjectKind::Class: return 5;
      case ObjectKind::Object: return 7;
      case ObjectKind::Record: return 6;
      // A method reference is stored as an interface but listed as a delegate, like the procedural
      // types below.
      case ObjectKind::Interface: return d.is_method_reference() ? 13 : 8;
      case ObjectKind::DispInterface: return 9;
      case ObjectKind::ClassHelper: return 10;
      case ObjectKind::RecordHelper: return 11;
      }
      return 14;
    }
    if (db::ty_proc_def(db, ty))
      return 13;
    if (db::ty_kind(db, ty) == types::TyKind::Enum)
      return 12;
    return 14;
  }
  // A unit symbol may stand for a program, library or package. Its source kind decides, and
  // without a unit or a file source it is taken as an ordinary unit.
  case Tag::Unit: {
    types::UnitId unit = ty ? db::ty_unit(db, ty) : types::UnitId();
    if (!unit)
      return 4;
    const db::UnitSource &source = db.unit_info_data(db.unit_data(unit).info).source;
    if (source.tag != db::UnitSource::Tag::File)
      return 4;
    switch (source.kind) {
    case db::MainSourceKind::Unit: return 4;
    case db::MainSourceKind::Program: return 2;
    case db::MainSourceKind::Library: return 3;
    case db::MainSourceKind::Package: return 1;
    }
    return 4;
  }
  }
  return 14;
}

// Builds a name from the display name, the type parameter count and the parameter list. Text such
// as "Map-2(A<B, C>)" comes out as "Map-2(A(B,C))": spaces are dropped and angle brackets become
// parentheses.
std::string signature_name(db::Database &db, SymId sym) {
  std::string text = db::sym_display_name(db, sym);
  if (size_t n = db::sym_type_param_count(db, sym))
    text += fmt::format("-{}", n);
  db::write_documentation_id_params(db, sym, text);
  std::string out;
  for (char c : text)
    if (c != ' ')
      out += c == '<' ? '(' : c == '>' ? ')' : c;
  return out;
}

} // namespace metadata

namespace MetadataBuilder {

// Fills the part of the metadata that pages, members and overloads have in common. It does not
// filter: hidden or excluded symbols must be held back by the caller.
ItemMetadata item(const MetadataOptions &o, db::Database &db, SymId sym, uint16_t word) {
  const types::Sym &s = db.sym_data(sym);
  ItemMetadata m;
  m.documentation_id = db::documentation_id(db, sym);
  m.name = db::SymDisplay::name_with_type_params(db, sym).text();
  m.qualified_name = db::SymDisplay::qualified(db, sym).text();
  m.full_name = db::SymDisplay::fully_qualified(db, sym).text();
  m.kind = metadata::item_kind(db, sym);
  m.visibility = visibility_class(s.visibility);
  // The pairs move flags to new positions, so the flags cannot be copied as they are: symbol flag
  // bit 3 sets tag bit 0, and flag bit 1 sets tag bit 4.
  for (auto [flag, tag] : kFlagTags)
    if (s.flags & flag)
      m.tags |= tag;
  if (s.kind.is_class_member())
    m.tags |= kStaticTag;
  std::vector<SymId> params = db::sym_type_param_list(db, sym);
  // The optional list is created only for a symbol with type parameters, so an empty list never
  // appears.
  if (!params.empty()) {
    m.type_parameters.emplace();
    for (SymId p : params)
      m.type_parameters->push_back(std::string(db::sym_name(db, p)));
  }
  TyId ty = db.sym_ty(sym);
  switch (s.kind.tag) {
  case Tag::Var:
  case Tag::Constant:
  case Tag::TypedConstant:
  case Tag::Field:
  case Tag::Property:
  case Tag::ThreadVar:
  case Tag::ResourceString:
    if (ty)
      m.value_type = metadata::declared_value_type(o, db, sym, ty);
    break;
  default: break;
  }
  types::ProcDefId proc = db::sym_proc_def(db, sym);
  // An indexed property has no routine definition of its own, but its type has one. It is then
  // described by parameters and a result like a function, and the value type set above is cleared
  // so the type is not given twice.
  if (!proc && s.kind.tag == Tag::Property && ty)
    if (types::ProcDefId p = db::ty_proc_def(db, ty);
        p && (db.proc_def_data(p).flags & types::ProcDef::kIndexedProperty)) {
      proc = p;
      m.value_type.reset();
    }
  if (proc) {
    const types::ProcDef &d = db.proc_def_data(proc);
    for (SymId p : d.params)
      m.parameters.push_back(metadata::parameter(o, db, p));
    // A routine without a result type leaves this unset, unless the symbol carries an alias.
    m.returns = metadata::declared_type_ref(o, db, sym, d.result);
  }
  m.declaration = db::declaration_text(db, sym, (word & metadata_bits::kPropertyAccessors) != 0);
  if (std::optional<std::string_view> message = db::deprecation_message(db, sym))
    m.deprecation_message = std::string(*message);
  // A symbol's own rendered documentation goes first, even when its text is empty; inherited
  // documentation is looked up only when there is no entry and the word asks for it.
  if (auto it = o.doc_options.docs.find(sym); it != o.doc_options.docs.end())
    m.documentation = it->second.text;
  else if (word & metadata_bits::kInheritedDoc)
    if (const RenderedDocEntry *e = o.doc_options.inherited_doc(db, sym, o.implemented))
      m.documentation = e->text;
  return m;
}

// Without the kRelations bit the result is empty, whatever the other bits say.
MetadataRelations relations(const MetadataOptions &o, db::Database &db, SymId sym, uint16_t word) {
  MetadataRelations r;
  if (!(word & metadata_bits::kRelations))
    return r;
  // Ancestors, interfaces and derived types apply only to a symbol that declares a type; the
  // member relations further down are looked up for every symbol.
  if (std::optional<TyId> ty = db::sym_declared_ty(db, sym); ty && *ty) {
    r.ancestors = metadata::ancestors(o, db, *ty);
    if (types::ObjectDefId def = db::ty_object_def(db, *ty))
      for (TyId i : db.object_def_data(def).interfaces)
        r.interfaces.push_back(metadata::type_link(o, db, i));
    for (SymId derived : o.type_relations.sources_of(sym))
      r.derived_types.push_back(metadata::symbol_link(db, derived));
    // Sorted by full name so the list does not depend on the order of the relation map; byte order
    // puts "TZ" before "Ta".
    std::stable_sort(r.derived_types.begin(), r.derived_types.end(), byte_less);
  }
  if (word & metadata_bits::kOverrides)
    if (SymId over = db::sym_overridden_member(db, sym))
      r.overrides = metadata::symbol_link(db, over);
  // One map is read both ways: its targets are the members this one implements, its sources the
  // members that implement this one.
  for (SymId target : o.member_relations.targets_of(sym))
    r.implements.push_back(metadata::symbol_link(db, target));
  for (SymId source : o.member_relations.sources_of(sym))
    r.implemented_by.push_back(metadata::symbol_link(db, source));
  return r;
}

namespace {
// Whether the word's visibility switches and the excluded set keep `sym`.
bool shown(const MetadataOptions &o, db::Database &db, SymId sym, uint16_t word) {
  // Protected and private symbols, strict ones included, each need their own bit in the word. An
  // excluded symbol stays hidden whatever the bits are.
  const types::Sym &s = db.sym_data(sym);
  return !((is_protected(s.visibility) && !(word & metadata_bits::kProtected)) ||
           (is_private(s.visibility) && !(word & metadata_bits::kPrivate)) ||
           o.doc_options.is_excluded(sym));
}
} // namespace

// Describes a symbol as a row in another symbol's page, or gives nothing when the filter hides it.
std::optional<MemberMetadata> member(const MetadataOptions &o, db::Database &db, SymId sym,
                                     uint16_t word, bool inherited) {
  const types::Sym &s = db.sym_data(sym);
  if (!shown(o, db, sym, word))
    return std::nullopt;
  MemberMetadata m;
  m.item = item(o, db, sym, word);
  // The symbol's own summary is preferred. An inherited entry is used only if it has a summary,
  // cut out by its offsets with the end exclusive: start 3 and end 10 give seven bytes.
  if (std::optional<std::string_view> summary = o.doc_options.summary_html(sym))
    m.summary = std::string(*summary);
  else if (word & metadata_bits::kInheritedDoc)
    if (const RenderedDocEntry *e = o.doc_options.inherited_doc(db, sym, o.implemented);
        e && e->has_summary)
      m.summary = e->text.substr(e->summary_start, e->summary_end - e->summary_start);
  if (inherited && s.parent)
    m.inherited_from = metadata::symbol_link(db, s.parent);
  // Here the extended option decides about the overridden member, whereas relations goes by the
  // word's kOverrides bit.
  if (o.extended)
    if (SymId over = db::sym_overridden_member(db, sym))
      m.overrides = metadata::symbol_link(db, over);
  return m;
}

namespace {
void push_member(const MetadataOptions &o, db::Database &db, SymId sym, uint16_t word,
                 bool inherited, std::vector<MemberMetadata> &out) {
  if (std::optional<MemberMetadata> m = member(o, db, sym, word, inherited))
    out.push_back(std::move(*m));
}
// The declared symbol and its overloads, in declaration order.
void push_with_overloads(const MetadataOptions &o, db::Database &db, SymId sym, uint16_t word,
                         std::vector<MemberMetadata> &out) {
  for (SymId s : db::sym_overloads_oldest_first(db, sym))
    push_member(o, db, s, word, false, out);
}

// Lists the members of a type or unit; other symbols have none. The order is that of the sources
// read: package units, interface declarations, the member table, then inherited members.
std::vector<MemberMetadata> members_of(const MetadataOptions &o, db::Database &db, SymId sym,
                                       uint16_t word) {
  std::vector<MemberMetadata> out;
  const types::Sym &s = db.sym_data(sym);
  // Enumeration values are listed even when members are not asked for. They skip the visibility
  // and exclusion filter, and their summaries are not inherited.
  if (!(word & metadata_bits::kMembers)) {
    std::optional<TyId> ty = db::sym_declared_ty(db, sym);
    if (types::EnumDefId def = ty && *ty ? db::ty_ordinal_enum_def(db, *ty) : types::EnumDefId())
      for (const auto &e : db.enum_def_data(def).members) {
        MemberMetadata m;
        m.item = item(o, db, e.sym, word);
        if (std::optional<std::string_view> summary = o.doc_options.summary_html(e.sym))
          m.summary = std::string(*summary);
        out.push_back(std::move(m));
      }
    return out;
  }
  TyId d;
  if (s.kind.tag == Tag::Type) {
    d = db.sym_ty(sym);
  } else if (s.kind.tag == Tag::Unit) {
    d = db.sym_ty(sym);
    // A unit symbol's type can cover less than the whole unit. With kImplementation the type of
    // the module's full unit replaces it, so implementation declarations are listed too.
    if ((word & metadata_bits::kImplementation) && d)
      if (types::UnitId unit = db::ty_unit(db, d))
        d = db.unit_ty(db.unit_module_data(db.unit_module(unit)).unit);
  }
  if (!d)
    return out;
  const types::SymTable *table = db::ty_member_table(db, d);
  if (!table)
    return out;
  absl::flat_hash_set<SymId> interface_decls;
  if (types::UnitId unit = db::ty_unit(db, d)) {
    const db::UnitInfo &info = db.unit_info_data(db.unit_data(unit).info);
    // The main source of a package also lists the package's units, each subject to the same filter
    // as other members.
    if (info.is_main_source) {
      for (const auto &[name, unit_info] : db.package_units(info.package))
        push_member(o, db, db.unit_data(db.unit(unit_info)).sym, word, false, out);
    }
    // A unit without a separate interface part, or one that is itself that part, skips this step
    // and is listed from its table alone.
    types::UnitId intf = db.unit_intf(unit);
    if (intf && intf != unit)
      for (const auto &e : db.unit_data(intf).decls) {
        interface_decls.insert(e.sym);
        push_with_overloads(o, db, e.sym, word, out);
      }
  }
  // The member table of a unit's full parse also holds its interface part's names:
  // each is listed once.
  for (const auto &e : *table)
    if (!interface_decls.contains(e.sym))
      push_with_overloads(o, db, e.sym, word, out);
  // Inherited members need both the bit and the extended option. They are pushed one by one,
  // without expanding overloads, and marked so that each names the type it comes from.
  if ((word & metadata_bits::kInherited) && o.extended)
    if (types::ObjectDefId def = db::ty_object_def(db, d))
      for (SymId inherited : db.object_def_inherited_members(def))
        push_member(o, db, inherited, word, true, out);
  return out;
}
} // namespace

// Assembles a symbol's whole page. The overload step comes last because it may replace the item
// and relations built before it.
SymbolMetadata symbol_metadata(const MetadataOptions &o, db::Database &db, SymId sym,
                               uint16_t word) {
  SymbolMetadata m;
  m.item = item(o, db, sym, word);
  m.title = fmt::format("{} {}", db::SymDisplay::qualified(db, sym).text(),
                        metadata_item_kind_name(m.item.kind));
  // Climbs through enclosing types only and stops at the first parent that is not one. The
  // reversal puts the outermost first: for C inside B inside A the list is A, B.
  for (SymId p = db.sym_data(sym).parent; p && db.sym_data(p).kind.tag == Tag::Type;
       p = db.sym_data(p).parent)
    m.containers.push_back(metadata::symbol_link(db, p));
  std::reverse(m.containers.begin(), m.containers.end());
  if (types::UnitId unit = db::sym_unit(db, sym)) {
    const db::UnitInfo &info = db.unit_info_data(db.unit_data(unit).info);
    // Symbols of a main source get neither a package nor a unit reference; a unit's own page gets
    // the package but not itself.
    if (!info.is_main_source) {
      std::string package(db.package_data(info.package).name.view());
      m.package = MetadataRef{"N:" + package, package};
      if (db.sym_data(sym).kind.tag != Tag::Unit) {
        std::string name(db::unit_name(db, unit));
        m.unit = MetadataRef{"N:" + name, name};
      }
    }
  }
  m.relations = relations(o, db, sym, word);
  m.members = members_of(o, db, sym, word);
  if (db.sym_data(sym).is_overload() && (word & metadata_bits::kOverloads)) {
    // Only the overloads the member filter keeps: a private overload stays off the page
    // as it stays out of the contents.
    std::vector<SymId> kept;
    // The chain is followed from this symbol on, newest first, so the list is reversed below: C,
    // B, A becomes A, B, C.
    for (SymId s = sym; s; s = db.sym_data(s).kind.overload_next())
      if (shown(o, db, s, word))
        kept.push_back(s);
    for (SymId s : kept)
      m.overloads.push_back({item(o, db, s, word), relations(o, db, s, word)});
    if (m.overloads.size() >= 2)
      std::reverse(m.overloads.begin(), m.overloads.end());
    // One kept overload is the page itself, whichever of the chain it is.
    if (kept.size() == 1 && kept[0] != sym) {
      m.item = m.overloads[0].item;
      m.relations = m.overloads[0].relations;
    }
    // The page of an overloaded symbol stands for the group, so its id is the qualifier and name
    // without parameters. It must be set after the item may have been replaced above, or the id of
    // a single overload would return.
    std::string key;
    db::write_documentation_id_qualifier(db, sym, key);
    key += db::sym_name(db, sym);
    m.item.documentation_id = std::move(key);
  }
  return m;
}

// Builds the start page of the project group, which has no symbol of its own: the id is fixed, the
// title serves for all names, and kind 0 is "ProjectGroup".
SymbolMetadata index_metadata(const MetadataOptions &o, db::Database &db, std::string_view title,
                              uint16_t word) {
  SymbolMetadata m;
  m.item.documentation_id = "index";
  m.item.name = m.item.qualified_name = m.item.full_name = std::string(title);
  m.item.visibility = 4;
  m.item.kind = 0;
  m.title = std::string(title);
  for (types::ProjectId project : db.project_group().projects) {
    types::PackageId package = db.project_package(project);
    types::UnitInfoId main = db.package_main_source(package);
    // A project without a main source has no unit symbol to describe and is left out.
    if (!main)
      continue;
    SymId unit_sym = db.unit_data(db.unit(main)).sym;
    MemberMetadata member;
    // The members are built directly from item, so the visibility and exclusion filter does not
    // apply to them.
    member.item = item(o, db, unit_sym, word);
    if (std::optional<std::string_view> summary = o.doc_options.summary_html(unit_sym))
      member.summary = std::string(*summary);
    m.members.push_back(std::move(member));
  }
  return m;
}

} // namespace MetadataBuilder
} // namespace kestrine::analysis
