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

const TyData::TypeParam *type_param_data(Database &db, SymId param) {
  TyId ty = db.sym_ty(param);
  return ty ? db.ty_data(ty).data.get<TyData::TypeParam>() : nullptr;
}

bool has_constraints(const TyData::TypeParam *p) {
  return p && (p->keywords || (p->constraints && !p->constraints->empty()));
}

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
  return o && rec.sym == sym && !db.object_def_data(o->def).interfaces.empty();
}
} // namespace

void write_constrained_type_params(Database &db, SymId sym, std::string &out) {
  const TypeParams &params = db.sym_type_params(sym);
  if (!params || params->empty())
    return;
  bool constrained = false;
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
    SymId cls = use.target ? db.ty_data(use.target).sym : SymId();
    if (!cls)
      continue;
    std::string name = sym_display_name(db, cls);
    if (name.size() > kAttributeSuffix.size() &&
        ascii_iequals(std::string_view(name).substr(name.size() - kAttributeSuffix.size()),
                      kAttributeSuffix))
      name.resize(name.size() - kAttributeSuffix.size());
    out += '[';
    out += name;
    bool first = true;
    for (const AttributeArg &arg : use.args) {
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

std::optional<std::string_view> deprecation_message(Database &db, SymId sym) {
  UnitId unit = sym_unit(db, sym);
  if (!unit)
    return std::nullopt;
  const Unit &record = db.unit_data(unit);
  auto it = record.deprecation_messages.find(sym);
  if (it == record.deprecation_messages.end())
    return std::nullopt;
  return std::string_view(it->second);
}

void write_declaration(Database &db, SymId sym, std::string &out) {
  write_attribute_lines(db, sym, out);
  write_kind_keyword(db, sym, out);
  out += ' ';
  write_display_name(db, sym, out);
  write_constrained_type_params(db, sym, out);
  TyId ty = db.sym_ty(sym);
  if (declares_object_type(db, sym, ty)) {
    out += " = ";
    write_ty_structure_with_interfaces(db, ty, out);
  } else {
    write_declaration_suffix(db, sym, ty, out, /*as_written=*/true);
  }
  if (db.sym_data(sym).flags & types::kSymDeprecated) {
    out += "; deprecated";
    if (std::optional<std::string_view> message = deprecation_message(db, sym)) {
      out += ' ';
      write_pascal_string_literal(*message, out);
    }
  }
}

std::string declaration_text(Database &db, SymId sym) {
  std::string out;
  write_declaration(db, sym, out);
  return out;
}

} // namespace kestrine::db
