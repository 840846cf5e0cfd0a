/*
 * Builds the Pascal-style text of a symbol's declaration by appending to a string the caller owns;
 * nothing here clears it. `write_declaration` fixes the order: attribute lines, kind keyword,
 * name, type parameters with constraints, then either the object structure with its interfaces or
 * a plain suffix, and last the property specifiers and the deprecation note. Specifiers and
 * deprecation messages are not kept on the symbol: they come from tables in the record of its
 * unit, looked up by symbol, and a missing entry simply leaves that piece out.
 */
#include "kestrine/db/declaration_display.h"

#include "kestrine/db/model.h"
#include "kestrine/db/sym_attributes.h"
#include "kestrine/db/sym_display.h"
#include "support/ascii.h"
#include "kestrine/utils/pascal_literal.h"

namespace kestrine::db {

namespace {
using Tag = SymKind::Tag;
using Keyword = TyData::TypeParam::Keyword;

constexpr std::string_view kAttributeSuffix = "Attribute";

// The keyword constraints written ahead of the types, in this order; `constructor` follows
// the types.
constexpr std::pair<Keyword, std::string_view> kLeadingKeywords[] = {
    {Keyword::kClass, "class"},         {Keyword::kRecord, "record"},
    {Keyword::kInterface, "interface"}, {Keyword::kUnmanaged, "unmanaged"},
    {Keyword::kNonNull, "nonnull"},
};

// Null when the parameter has no type or its type is not a TypeParam; `has_constraints` accepts
// that null, so the two can be chained without a test.
const TyData::TypeParam *type_param_data(Database &db, SymId param) {
  TyId ty = db.sym_ty(param);
  return ty ? db.ty_data(ty).data.get<TyData::TypeParam>() : nullptr;
}

bool has_constraints(const TyData::TypeParam *p) {
  return p && (p->keywords || (p->constraints && !p->constraints->empty()));
}

// With `kClass` and `kConstructor` set and one constraint type IFoo, this appends ": class, IFoo,
// constructor". The `first` flag is shared by all three groups, so the colon goes before whichever
// item happens to come first.
void write_constraints(Database &db, const TyData::TypeParam &p, std::string &out) {
  bool first = true;
  auto item = [&](std::string_view text) {
    out += first ? ": " : ", ";
    first = false;
    out += text;
  };
  for (auto [bit, word] : kLeadingKeywords)
    if (p.keywords & bit)
      item(word);
  if (p.constraints)
    for (TyId c : *p.constraints)
      item(ty_display(db, c));
  if (p.keywords & Keyword::kConstructor)
    item("constructor");
}

// A Type symbol that declares its object type (not an alias of one, not a method
// reference): its suffix lists the interfaces.
bool declares_object_type(Database &db, SymId sym, TyId ty) {
  if (!ty || db.sym_data(sym).kind.tag != Tag::Type)
    return false;
  const Ty &rec = db.ty_data(ty);
  const auto *o = rec.data.get<TyData::Object>();
  // Without interfaces the answer is false as well, and the declaration then ends with the
  // ordinary suffix.
  return o && rec.sym == sym && !db.object_def_data(o->def).interfaces.empty();
}
} // namespace

void write_constrained_type_params(Database &db, SymId sym, std::string &out) {
  const TypeParams &params = db.sym_type_params(sym);
  if (!params || params->empty())
    return;
  bool constrained = false;
  // This must be settled before anything is written, because one constrained parameter changes the
  // separator for the whole list: `<T,U>`, but `<T: class; U>`. Constraints are themselves
  // separated by commas, so a comma could not also part the parameters.
  for (SymId p : *params)
    constrained = constrained || has_constraints(type_param_data(db, p));
  out += '<';
  bool first = true;
  for (SymId p : *params) {
    if (!first)
      out += constrained ? "; " : ",";
    first = false;
    out += sym_name(db, p);
    if (const TyData::TypeParam *data = type_param_data(db, p); has_constraints(data))
      write_constraints(db, *data, out);
  }
  out += '>';
}

void write_attribute_lines(Database &db, SymId sym, std::string &out) {
  const Shared<SymAttributes> &attrs = db.sym_attrs(sym);
  if (!attrs)
    return;
  for (const AttributeUse &use : attrs->list) {
    // An attribute with no target, or whose type has no symbol, has no name to show and gets no
    // line.
    SymId cls = use.target ? db.ty_data(use.target).sym : SymId();
    if (!cls)
      continue;
    std::string name = sym_display_name(db, cls);
    // The strict comparison keeps a class called just "Attribute" from ending up with an empty
    // name. ObsoleteAttribute has 17 characters, so it is cut to the first 8, Obsolete.
    if (name.size() > kAttributeSuffix.size() &&
        ascii_iequals(std::string_view(name).substr(name.size() - kAttributeSuffix.size()),
                      kAttributeSuffix))
      name.resize(name.size() - kAttributeSuffix.size());
    out += '[';
    out += name;
    bool first = true;
    for (const AttributeArg &arg : use.args) {
      // Error values are left out. The parenthesis is opened only by the first argument that is
      // written, so an attribute whose arguments are all errors prints as `[Name]`, without an
      // empty pair.
      if (arg.value.is_error())
        continue;
      out += first ? "(" : ", ";
      first = false;
      out += arg.value.display();
    }
    if (!first)
      out += ')';
    out += "]\n";
  }
}

namespace {
// The text that `table` of the unit record declaring `sym` keeps for it.
std::optional<std::string_view> unit_text(Database &db, SymId sym,
                                          absl::flat_hash_map<SymId, std::string> Unit::*table) {
  // The member pointer selects which map of the unit is searched, so both public lookups share
  // this code.
  UnitId unit = sym_unit(db, sym);
  if (!unit)
    return std::nullopt;
  const auto &texts = db.unit_data(unit).*table;
  auto it = texts.find(sym);
  if (it == texts.end())
    return std::nullopt;
  // The view points at the string inside the map, so it must not be kept across changes to that
  // map.
  return std::string_view(it->second);
}

// Whether `property` is the default array property of the type that declares it.
bool is_default_property(Database &db, SymId property) {
  SymId parent = db.sym_data(property).parent;
  ObjectDefId def = parent ? sym_object_def(db, parent) : ObjectDefId();
  return def && db.object_def_data(def).default_property == property;
}

void write_property_accessors(Database &db, SymId property, std::string &out) {
  if (std::optional<std::string_view> specifiers = property_specifiers(db, property)) {
    out += ' ';
    out += *specifiers;
  }
  if (is_default_property(db, property))
    out += "; default";
}
} // namespace

std::optional<std::string_view> deprecation_message(Database &db, SymId sym) {
  return unit_text(db, sym, &Unit::deprecation_messages);
}

std::optional<std::string_view> property_specifiers(Database &db, SymId sym) {
  return unit_text(db, sym, &Unit::property_specifiers);
}

void write_declaration(Database &db, SymId sym, std::string &out, bool property_accessors) {
  write_attribute_lines(db, sym, out);
  write_kind_keyword(db, sym, out);
  out += ' ';
  write_display_name(db, sym, out);
  write_constrained_type_params(db, sym, out);
  TyId ty = db.sym_ty(sym);
  // `ty` may be null here; the test then fails and the suffix writer receives the null type.
  if (declares_object_type(db, sym, ty)) {
    out += " = ";
    write_ty_structure_with_interfaces(db, ty, out);
  } else {
    write_declaration_suffix(db, sym, ty, out, /*as_written=*/true);
  }
  if (property_accessors && db.sym_data(sym).kind.tag == Tag::Property)
    write_property_accessors(db, sym, out);
  if (db.sym_data(sym).flags & types::kSymDeprecated) {
    out += "; deprecated";
    // The message is optional: without an entry in the unit's table the text ends at the bare
    // word.
    if (std::optional<std::string_view> message = deprecation_message(db, sym)) {
      out += ' ';
      write_pascal_string_literal(*message, out);
    }
  }
}

std::string declaration_text(Database &db, SymId sym, bool property_accessors) {
  std::string out;
  write_declaration(db, sym, out, property_accessors);
  return out;
}

} // namespace kestrine::db
