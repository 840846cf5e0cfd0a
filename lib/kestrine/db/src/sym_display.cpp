/*
 * Renders symbols and types as Pascal text, mostly by appending to a string the caller owns.
 * `SymDisplay::write` emits the chosen parts in a fixed order, ending with a declaration suffix
 * that depends on the symbol's kind. The suffix relies on two type writers that call each other:
 * `write_ty_display` prints a declared type by its name, and `write_ty_structure` spells a type
 * out. Since a named type is not opened up, a class that mentions itself does not recurse without
 * end. The `as_written` flag prefers the declaration's own spelling, such as aliases and default
 * texts.
 */
#include "kestrine/db/sym_display.h"

#include <optional>
#include <vector>

#include <fmt/format.h>

#include "kestrine/db/doc_id.h"
#include "kestrine/db/inheritance.h"
#include "kestrine/db/model.h"
#include "kestrine/db/param_spelling.h"
#include "support/fatal.h"
#include "kestrine/utils/pascal_literal.h"

namespace kestrine::db {

namespace {
using Tag = SymKind::Tag;

// A missing type counts as an error type, so callers can test a null `ty` without reading its
// record.
bool is_error_ty(Database &db, TyId ty) { return !ty || ty_is_error(db, ty); }

// The open-array index: an anonymous Integer ordinal 0..-1.
bool is_open_index(Database &db, TyId ty) {
  // The repr is not compared, so the index types that `open_index_type` makes match for every
  // OrdRepr.
  const auto *o = db.ty_data(ty).data.get<TyData::Ordinal>();
  return o && o->kind == OrdKind::Integer && o->low == 0 && o->high == -1;
}

// Each keyword carries its trailing space, so the result can be appended as it is and None adds
// nothing.
std::string_view modifier_keyword(ParamModifier m) {
  switch (m) {
  case ParamModifier::Const: return "const ";
  case ParamModifier::Var: return "var ";
  case ParamModifier::Out: return "out ";
  case ParamModifier::None: break;
  }
  return "";
}

std::string_view method_keyword(MethodKind k) {
  // Indexed by the enum's value, so the words must stay in the order of MethodKind. A value past
  // the end falls back to "procedure".
  static constexpr std::string_view kWords[] = {
      "procedure",         "function",         "constructor",
      "destructor",        "class procedure",  "class function",
      "class constructor", "class destructor", "class operator",
  };
  auto i = static_cast<size_t>(k);
  return i < std::size(kWords) ? kWords[i] : "procedure";
}

std::string_view object_keyword(ObjectKind k) {
  switch (k) {
  case ObjectKind::Class: return "class";
  case ObjectKind::Object: return "object";
  case ObjectKind::Record: return "record";
  case ObjectKind::Interface: return "interface";
  case ObjectKind::DispInterface: return "dispinterface";
  case ObjectKind::ClassHelper: return "class helper";
  case ObjectKind::RecordHelper: return "record helper";
  }
  return "class";
}

std::string_view float_name(FloatKind k) {
  // Indexed by the value of FloatKind, so the two orders must agree; a value past the end gives
  // "Double".
  static constexpr std::string_view kNames[] = {"Single",   "Double", "Extended",
                                                "Currency", "Real48", "Comp"};
  auto i = static_cast<size_t>(k);
  return i < std::size(kNames) ? kNames[i] : "Double";
}

// `write_declared_ty_display` when `as_written`, else the model's display of `ty`.
void write_declared_ty(Database &db, SymId sym, TyId ty, bool as_written, std::string &out) {
  // Without a declaring symbol there is no alias to look up, so the type's own display serves.
  if (as_written && sym)
    write_declared_ty_display(db, sym, ty, out);
  else
    write_ty_display(db, ty, out);
}

// The parameters of a signature, each "modifier name<T>: type = default", joined by "; ".
// `as_written` shows a default as the declaration spelt it.
void write_params(Database &db, const ProcDef &def, bool as_written, std::string &out) {
  bool first = true;
  // Parameters are written one by one, so a group `A, B: Integer` comes out as "A: Integer; B:
  // Integer".
  for (SymId p : def.params) {
    if (!first)
      out += "; ";
    first = false;
    const Sym &s = db.sym_data(p);
    out += modifier_keyword(s.kind.modifier);
    write_display_name(db, p, out);
    write_type_params(db, p, "<", ">", out);
    // Declarations give an untyped parameter the error type; one left without any type
    // (broken input) is shown as untyped too rather than stopping the program.
    const ParamSpelling *spelling = as_written ? db.sym_param_spelling(p).get() : nullptr;
    TyId ty = db.sym_ty(p);
    if (ty && !ty_is_error(db, ty)) {
      out += ": ";
      write_declared_ty(db, p, ty, as_written, out);
    }
    // The spelt default wins, and the `continue` keeps the evaluated one from following it: `=
    // cMax` must not become "= cMax = 10". Without a spelling the evaluated value is shown, unless
    // it is an error.
    if (spelling && !spelling->default_text.empty()) {
      out += " = ";
      out += spelling->default_text;
      continue;
    }
    if (const ConstValue *v = s.kind.const_value(); v && !v->is_error()) {
      out += " = ";
      out += v->display();
    }
  }
}

// Writes "function(X: Integer): Boolean", or "(X: Integer): Boolean" when `keyword` is false. `ty`
// may be null: it only serves to find the declaring symbol, which chooses between brackets and
// parentheses and supplies the alias for the result type. An empty parameter list writes no
// parentheses at all.
void write_signature(Database &db, TyId ty, ProcDefId proc, bool keyword, bool as_written,
                     std::string &out) {
  const ProcDef &def = db.proc_def_data(proc);
  if (keyword)
    out += def.result ? "function" : "procedure";
  if (!def.params.empty()) {
    SymId decl = ty ? db.ty_data(ty).sym : SymId();
    bool brackets = decl && db.sym_data(decl).kind.tag == Tag::Property;
    out += brackets ? '[' : '(';
    write_params(db, def, as_written, out);
    out += brackets ? ']' : ')';
  }
  if (def.result) {
    out += ": ";
    write_declared_ty(db, ty ? db.ty_data(ty).sym : SymId(), def.result, as_written, out);
  }
}

// One bound of a character subrange: 'A' when printable, else #9.
void write_char_bound(int64_t code, bool wide, std::string &out) {
  // Codes above 126 can be printable only in a wide range. The test against 0xFFFF comes before
  // the cast to char16_t, so the cast loses no bits.
  bool printable =
      (code >= 32 && code <= 126) ||
      (wide && code > 126 && code <= 0xFFFF && is_printable_wide_char(static_cast<char16_t>(code)));
  if (!printable) {
    fmt::format_to(std::back_inserter(out), "#{}", code);
    return;
  }
  out += '\'';
  // Encodes the character as UTF-8. Three bytes are enough because a printable code is at most
  // 0xFFFF; the code 0x20AC becomes E2 82 AC.
  auto c = static_cast<uint32_t>(code);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  out += '\'';
}

// The enumeration member whose value is `v`, or null.
SymId enum_member_with_value(Database &db, EnumDefId def, int64_t v) {
  // Members with no value, or with one that is not ordinal, are passed over. When several share a
  // value, the first in the table wins.
  for (const auto &e : db.enum_def_data(def).members) {
    const ConstValue *value = db.sym_data(e.sym).kind.const_value();
    if (!value)
      continue;
    if (std::optional<int64_t> code = to_ordinal64(*value); code && *code == v)
      return e.sym;
  }
  return {};
}

void write_ordinal(Database &db, const TyData::Ordinal &o, std::string &out) {
  switch (o.kind) {
  // The bounds are ignored here: a Boolean type shows both values whatever `low` and `high` hold.
  case OrdKind::Boolean: out += "False..True"; return;
  case OrdKind::Char:
  case OrdKind::WChar: {
    bool wide = o.kind == OrdKind::WChar;
    write_char_bound(o.low, wide, out);
    out += "..";
    write_char_bound(o.high, wide, out);
    return;
  }
  case OrdKind::Integer:
    // The bounds are stored signed, so the casts bring back the unsigned value: a `high` of -1
    // prints as 18446744073709551615.
    if (o.repr == OrdRepr::UInt64)
      fmt::format_to(std::back_inserter(out), "{}..{}", static_cast<uint64_t>(o.low),
                     static_cast<uint64_t>(o.high));
    else
      fmt::format_to(std::back_inserter(out), "{}..{}", o.low, o.high);
    return;
  case OrdKind::Enum: {
    if (!o.enum_def)
      return;
    SymId low = enum_member_with_value(db, o.enum_def, o.low);
    SymId high = enum_member_with_value(db, o.enum_def, o.high);
    // Both ends must name a member; otherwise nothing is written, rather than half a range.
    if (!low || !high)
      return;
    out += SymDisplay::name_with_type_params(db, low).text();
    out += "..";
    out += SymDisplay::name_with_type_params(db, high).text();
    return;
  }
  }
}

// Whether a Type symbol that declares `ty` shows no " = structure" suffix.
bool declares_without_structure(Database &db, TyId ty) {
  const TyData &d = db.ty_data(ty).data;
  switch (d.tag()) {
  case TyData::Tag::Float:
  case TyData::Tag::Text:
  case TyData::Tag::Variant:
  case TyData::Tag::Placeholder: return true;
  // An untyped pointer or file has no target or element type that a suffix could name.
  case TyData::Tag::Pointer: return is_error_ty(db, d.get<TyData::Pointer>()->target);
  case TyData::Tag::File: return is_error_ty(db, d.get<TyData::File>()->element);
  case TyData::Tag::String: {
    const auto &s = *d.get<TyData::String>();
    switch (s.kind) {
    case StringKind::WideString:
    case StringKind::UnicodeString: return true;
    case StringKind::AnsiString:
    // `extra` is the number that `write_ty_structure` puts in brackets. At 0 there is nothing to
    // add to the name, while a ShortString with 255 still shows " = string[255]".
    case StringKind::ShortString: return s.extra == 0;
    }
    return false;
  }
  default: return false;
  }
}

// The members of an enumeration that `ty` declares, as written: "(A, B, C = 5)". A value
// shows where it is not the one that follows from its predecessor (0 for the first).
// False, writing nothing, for a subrange of an enumeration declared elsewhere.
bool write_enum_members(Database &db, TyId ty, std::string &out) {
  const auto *o = db.ty_data(ty).data.get<TyData::Ordinal>();
  if (!o || o->kind != OrdKind::Enum || !o->enum_def)
    return false;
  const EnumDef &def = db.enum_def_data(o->enum_def);
  // A subrange shares the `enum_def` of its enumeration, but the members carry the enumeration's
  // own type. Comparing the first member's type with `ty` tells the two apart.
  if (def.members.begin() == def.members.end() || db.sym_ty(def.members.begin()->sym) != ty)
    return false;
  out += '(';
  std::optional<int64_t> expected = 0;
  bool first = true;
  for (const auto &e : def.members) {
    if (!first)
      out += ", ";
    first = false;
    write_display_name(db, e.sym, out);
    const ConstValue *v = db.sym_data(e.sym).kind.const_value();
    std::optional<int64_t> code = v ? to_ordinal64(*v) : std::nullopt;
    // For (A, B, C = 5, D) the expected values are 0, 1, 2 and 6. Only C differs, with 5 against
    // 2, so only C shows its value.
    if (v && code != expected) {
      out += " = ";
      out += v->display();
    }
    // A member without a known code leaves nothing to expect, so the next member whose code is
    // known shows its value.
    expected = code ? std::optional<int64_t>(*code + 1) : std::nullopt;
  }
  out += ')';
  return true;
}

// The type of the property that `property` republishes (`property Align;`): that of the
// nearest ancestor's property of the same name that has one, with the ancestor's type
// arguments put in (`property Item;` below `class(TBase<Integer>)` has type Integer).
// Null when there is none.
TyId republished_ty(Database &db, SymId property) {
  std::optional<TyId> owner = sym_declared_ty(db, db.sym_data(property).parent);
  if (!owner || !*owner)
    return {};
  std::string_view name = sym_name(db, property);
  for (TyId ancestor : ty_ancestors(db, *owner)) {
    const auto *o = db.ty_data(ancestor).data.get<TyData::Object>();
    if (!o)
      continue;
    SymId inherited = db.object_def_data(o->def).members.get(name, 0);
    // An ancestor's property may be republished itself and so have no type. The walk then goes on
    // to the next ancestor instead of giving up.
    if (inherited && db.sym_data(inherited).kind.tag == Tag::Property)
      if (TyId ty = db.sym_ty(inherited); ty && !ty_is_error(db, ty))
        return ty_substitute(db, ty, o->args);
  }
  return {};
}

// A method reference takes its signature from its Invoke member. If that member or its type is
// missing, nothing is added after "reference to "; a type that is not a procedure type is a fatal
// error.
void write_signature_of_invoke(Database &db, ObjectDefId def, std::string &out) {
  SymId invoke = db.object_def_data(def).members.get("Invoke", 0);
  if (!invoke)
    return;
  TyId ty = db.sym_ty(invoke);
  if (!ty)
    return;
  ProcDefId proc = ty_proc_def(db, ty);
  if (!proc)
    kestrine::fatal("Expect proc type for Invoke method");
  write_proc_signature(db, ty, proc, true, out);
}

// "class(TBase)", "record", "class helper for TFoo", with the listed interfaces after the
// base when asked: "class(TBase, IFoo<T>)".
void write_object_structure(Database &db, const TyData::Object &o, bool interfaces,
                            std::string &out) {
  const ObjectDef &def = db.object_def_data(o.def);
  if (def.is_method_reference()) {
    out += "reference to ";
    write_signature_of_invoke(db, o.def, out);
    return;
  }
  out += object_keyword(def.kind);
  // The parentheses open only when there is a base or an interface to put in them, so "class()"
  // cannot appear.
  bool listed = interfaces && !def.interfaces.empty();
  if (def.base || listed) {
    out += '(';
    bool first = true;
    if (def.base) {
      // The definition names its base in terms of its own type parameters. Substituting `o.args`
      // makes TList<Integer> show TBase<Integer> instead of TBase<T>.
      write_ty_display(db, ty_substitute(db, def.base, o.args), out);
      first = false;
    }
    if (listed)
      for (TyId i : def.interfaces) {
        if (!first)
          out += ", ";
        first = false;
        write_ty_display(db, ty_substitute(db, i, o.args), out);
      }
    out += ')';
  }
  if (def.helper_for) {
    out += " for ";
    write_ty_display(db, def.helper_for, out);
  }
}

} // namespace

// ---- SymDisplay ----

SymDisplay SymDisplay::name_with_type_params(Database &db, SymId sym) {
  return make(db, part_bit(SymDisplayPart::Name) | part_bit(SymDisplayPart::TypeParams), sym, {});
}
// For a method Bar of TFoo in Unit1 this gives "TFoo.Bar", where `fully_qualified` gives
// "Unit1.TFoo.Bar". Both pass a null type, as no suffix is asked for.
SymDisplay SymDisplay::qualified(Database &db, SymId sym) {
  return make(db,
              part_bit(SymDisplayPart::Name) | part_bit(SymDisplayPart::TypeParams) |
                  part_bit(SymDisplayPart::Qualifier),
              sym, {});
}
SymDisplay SymDisplay::fully_qualified(Database &db, SymId sym) {
  return make(db,
              part_bit(SymDisplayPart::Name) | part_bit(SymDisplayPart::TypeParams) |
                  part_bit(SymDisplayPart::Qualifier) | part_bit(SymDisplayPart::UnitQualifier),
              sym, {});
}
SymDisplay SymDisplay::for_sym(Database &db, SymId sym, SymDisplayParts parts) {
  // The type is queried only when the suffix is wanted, which spares plain names the `sym_ty`
  // lookup. A null type makes `write` leave the suffix out.
  TyId ty = (parts & part_bit(SymDisplayPart::DeclarationSuffix)) ? db.sym_ty(sym) : TyId();
  return make(db, parts, sym, ty);
}

void SymDisplay::write(std::string &out) const {
  Database &db = *db_;
  auto has = [&](SymDisplayPart p) { return (parts_ & part_bit(p)) != 0; };
  if (has(SymDisplayPart::KindKeyword)) {
    write_kind_keyword(db, sym_, out);
    out += ' ';
  }
  // UnitQualifier only modifies Qualifier: set without it, it has no effect.
  if (has(SymDisplayPart::Qualifier))
    write_qualifier(db, sym_, has(SymDisplayPart::UnitQualifier), out);
  if (has(SymDisplayPart::Name))
    write_display_name(db, sym_, out);
  if (has(SymDisplayPart::TypeParams))
    write_type_params(db, sym_, "<", ">", out);
  if (has(SymDisplayPart::DeclarationSuffix) && ty_)
    write_declaration_suffix(db, sym_, ty_, out);
}

std::string SymDisplay::text() const {
  std::string out;
  write(out);
  return out;
}

// ---- Parts ----

void write_kind_keyword(Database &db, SymId sym, std::string &out) {
  const SymKind &k = db.sym_data(sym).kind;
  switch (k.tag) {
  case Tag::Var: out += "var"; return;
  case Tag::Constant:
  case Tag::TypedConstant: out += "const"; return;
  case Tag::Field: out += k.is_class ? "class var" : "var"; return;
  case Tag::Method: out += method_keyword(k.method_kind); return;
  case Tag::Property: out += k.is_class ? "class property" : "property"; return;
  case Tag::Type:
  case Tag::TypeParam: out += "type"; return;
  case Tag::Param: out += "param"; return;
  case Tag::ThreadVar: out += "threadvar"; return;
  case Tag::ResourceString: out += "resourcestring"; return;
  case Tag::Label: out += "label"; return;
  case Tag::Unit: out += "unit"; return;
  case Tag::Namespace: out += "namespace"; return;
  case Tag::Error: out += "error"; return;
  }
}

void write_qualifier(Database &db, SymId sym, bool include_unit, std::string &out) {
  // The containers that get written, innermost first; a Param or TypeParam cuts the
  // chain above it.
  std::vector<SymId> chain;
  for (SymId s = sym; s;) {
    const Sym &rec = db.sym_data(s);
    // The test comes before the push, so a parameter or type parameter gets no qualifier of its
    // own.
    if (!rec.parent || rec.kind.tag == Tag::Param || rec.kind.tag == Tag::TypeParam)
      break;
    chain.push_back(rec.parent);
    s = rec.parent;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Tag t = db.sym_data(*it).kind.tag;
    // A skipped method does not end the chain: a local X inside TFoo.Bar is shown as "TFoo.X".
    if (t == Tag::Method || (t == Tag::Unit && !include_unit))
      continue;
    write_display_name(db, *it, out);
    write_type_params(db, *it, "<", ">", out);
    out += '.';
  }
}

void write_display_name(Database &db, SymId sym, std::string &out) {
  out += sym_display_name(db, sym);
}

void write_type_params(Database &db, SymId sym, std::string_view open, std::string_view close,
                       std::string &out) {
  // Symbols without type parameters write nothing, not even the brackets, so callers need not test
  // first. Names are parted by a comma without a space, as in "<T,U>".
  const TypeParams &params = db.sym_type_params(sym);
  if (!params || params->empty())
    return;
  out += open;
  bool first = true;
  for (SymId p : *params) {
    if (!first)
      out += ',';
    first = false;
    out += sym_name(db, p);
  }
  out += close;
}

// Writes what follows the name in a declaration, such as ": Integer" for a variable, " = 5" for a
// constant or "(X: Integer): Boolean" for a method. A null `ty` writes nothing, except that a
// property shown as written may borrow the type of an inherited one.
void write_declaration_suffix(Database &db, SymId sym, TyId ty, std::string &out, bool as_written) {
  const Sym &s = db.sym_data(sym);
  // A republished property (`property Align;`) has no type of its own.
  if (!ty && as_written && s.kind.tag == Tag::Property)
    ty = republished_ty(db, sym);
  if (!ty)
    return;
  switch (s.kind.tag) {
  case Tag::Param:
    // An untyped parameter shows its bare name. This test is for parameters alone; the kinds below
    // share only the code that writes the type.
    if (ty_is_error(db, ty))
      return;
    [[fallthrough]];
  case Tag::Var:
  case Tag::TypedConstant:
  case Tag::Field:
    out += ": ";
    write_declared_ty(db, sym, ty, as_written, out);
    return;
  case Tag::Constant: {
    const ConstValue *v = s.kind.const_value();
    if (!v)
      return;
    out += " = ";
    TyId own = db.sym_ty(sym);
    const Ty *own_rec = own ? &db.ty_data(own) : nullptr;
    const auto *o = own_rec ? own_rec->data.get<TyData::Ordinal>() : nullptr;
    // A constant of a named enumeration shows its type around the value, as in "TColor(...)". If
    // the enumeration has no declaring symbol, the value stands alone.
    if (o && o->kind == OrdKind::Enum && own_rec->sym) {
      fmt::format_to(std::back_inserter(out), "{}({})", sym_name(db, own_rec->sym), v->display());
      return;
    }
    out += v->display();
    return;
  }
  case Tag::ResourceString:
    if (const ConstValue *v = s.kind.const_value()) {
      out += " = ";
      out += v->display();
    }
    return;
  case Tag::Method:
    // The keyword is left out because the method's own keyword is a separate display part. The
    // other route, through `write_ty_structure`, also omits it when a method symbol declares the
    // type.
    if (const auto *p = db.ty_data(ty).data.get<TyData::Proc>(); p && as_written) {
      write_signature(db, ty, p->def, false, true, out);
      return;
    }
    write_ty_structure(db, ty, out);
    return;
  case Tag::Property: {
    ProcDefId proc = ty_proc_def(db, ty);
    const ProcDef *def = proc ? &db.proc_def_data(proc) : nullptr;
    // An indexed property has a procedure type whose parameters are the indexes and whose result
    // is the value type. The flag matters: a property that merely holds a procedure type, such as
    // an event, must take this plain branch. A plain property shows its type only when
    // `as_written` is set.
    if (!def || !(def->flags & ProcDef::kIndexedProperty)) {
      if (as_written && !ty_is_error(db, ty)) {
        out += ": ";
        write_declared_ty(db, sym, ty, as_written, out);
      }
      return;
    }
    out += '[';
    write_params(db, *def, as_written, out);
    out += ']';
    if (def->result) {
      out += ": ";
      write_declared_ty(db, sym, def->result, as_written, out);
    }
    return;
  }
  case Tag::Type: {
    SymId decl = db.ty_data(ty).sym;
    // A type declared by another symbol makes this one an alias, so the other name is enough: `TB
    // = TA` writes " = TA".
    if (decl && decl != sym) {
      out += " = ";
      write_ty_display(db, ty, out);
      return;
    }
    if (declares_without_structure(db, ty))
      return;
    out += " = ";
    // The member list replaces the structure. For a subrange the call returns false with nothing
    // written, and the low..high form below is used.
    if (as_written && write_enum_members(db, ty, out))
      return;
    write_ty_structure(db, ty, out);
    return;
  }
  case Tag::TypeParam:
  case Tag::ThreadVar:
  case Tag::Label:
  case Tag::Unit:
  case Tag::Namespace:
  case Tag::Error: return;
  }
}

void write_name_with_arity(Database &db, SymId sym, std::string &out) {
  write_display_name(db, sym, out);
  // TList<T> becomes "TList-1"; a symbol without type parameters gets no number.
  if (size_t n = sym_type_param_count(db, sym))
    fmt::format_to(std::back_inserter(out), "-{}", n);
  write_documentation_id_params(db, sym, out);
}

// ---- Types ----

void write_ty_display(Database &db, TyId ty, std::string &out) {
  if (!ty)
    return;
  const Ty &rec = db.ty_data(ty);
  // A type without a declaring symbol, such as an inline `array of TFoo`, has no name to show and
  // is spelt out.
  if (!rec.sym) {
    write_ty_structure(db, ty, out);
    return;
  }
  const Sym &decl = db.sym_data(rec.sym);
  std::string_view name = db.sym_name_data(decl.name);
  // Stored names of some methods carry a marker that is cut for display: "&op_Implicit" becomes
  // "Implicit" and a class constructor's "Create@" becomes "Create".
  if (decl.kind.tag == Tag::Method) {
    if (decl.kind.method_kind == MethodKind::ClassOperator && name.starts_with("&op_"))
      name.remove_prefix(4);
    else if ((decl.kind.method_kind == MethodKind::ClassConstructor ||
              decl.kind.method_kind == MethodKind::ClassDestructor) &&
             name.ends_with('@'))
      name.remove_suffix(1);
  }
  out += name;

  const auto *instance = rec.data.get<TyData::GenericInstance>();
  // An instance is resolved first because the number of arguments taken by enclosing types is kept
  // in the definition it resolves to. The name above still comes from `ty` itself.
  TyId shown = instance ? ty_resolve_instance(db, ty) : ty;
  const TyData &d = db.ty_data(shown).data;
  TypeArgsId args;
  uint8_t outer = 0;
  if (const auto *o = d.get<TyData::Object>()) {
    args = o->args;
    outer = args ? db.object_def_data(o->def).outer_arg_count : 0;
  } else if (const auto *p = d.get<TyData::Proc>()) {
    args = p->args;
    outer = args ? db.proc_def_data(p->def).outer_arg_count : 0;
  }
  // A resolution that carries no arguments (an unresolved instance, or a generic type
  // whose own type lists no parameters) still shows the arguments as written.
  if (!args && instance)
    args = instance->args;
  if (!args)
    return;
  const auto &types = db.type_args_data(args).types;
  KESTRINE_ASSERT(types.size() >= outer,
                  "assertion failed: type arguments cover the enclosing types' count");
  // All the arguments belong to enclosing types, so the brackets are left out instead of showing
  // "<>".
  if (types.size() == outer)
    return;
  out += '<';
  // Arguments of enclosing types come first and are skipped. For TInner<U> inside TOuter<T> with
  // the arguments Integer and string, `outer` is 1 and the result is "TInner<string>".
  for (size_t i = outer; i < types.size(); ++i) {
    if (i > outer)
      out += ',';
    write_ty_display(db, types[i], out);
  }
  out += '>';
}

void write_declared_ty_display(Database &db, SymId sym, TyId ty, std::string &out) {
  // The alias stands in for the whole type display, so no type arguments follow it.
  if (SymId alias = db.sym_type_alias(sym))
    write_display_name(db, alias, out);
  else
    write_ty_display(db, ty, out);
}

std::string ty_display(Database &db, TyId ty) {
  std::string out;
  write_ty_display(db, ty, out);
  return out;
}

void write_ty_structure(Database &db, TyId ty, std::string &out) {
  if (!ty)
    return;
  const Ty &rec = db.ty_data(ty);
  const TyData &d = rec.data;
  switch (d.tag()) {
  case TyData::Tag::Ordinal: write_ordinal(db, *d.get<TyData::Ordinal>(), out); return;
  case TyData::Tag::Float: out += float_name(d.get<TyData::Float>()->kind); return;
  case TyData::Tag::Set:
    out += "set of ";
    write_ty_display(db, d.get<TyData::Set>()->element, out);
    return;
  case TyData::Tag::Array: {
    const auto &a = *d.get<TyData::Array>();
    out += "array";
    // A missing index and the open index 0..-1 both mean a plain "array of"; any other index goes
    // in brackets.
    if (a.index && !is_open_index(db, a.index)) {
      out += '[';
      write_ty_display(db, a.index, out);
      out += ']';
    }
    out += " of ";
    write_ty_display(db, a.element, out);
    return;
  }
  case TyData::Tag::String: {
    const auto &s = *d.get<TyData::String>();
    switch (s.kind) {
    case StringKind::ShortString:
      fmt::format_to(std::back_inserter(out), "string[{}]", s.extra);
      return;
    case StringKind::AnsiString:
      out += "AnsiString";
      if (s.extra != 0)
        fmt::format_to(std::back_inserter(out), "({})", s.extra);
      return;
    case StringKind::WideString: out += "WideString"; return;
    case StringKind::UnicodeString: out += "UnicodeString"; return;
    }
    return;
  }
  case TyData::Tag::Object:
    write_object_structure(db, *d.get<TyData::Object>(), false, out);
    return;
  case TyData::Tag::ClassRef:
    out += "class of ";
    write_ty_display(db, d.get<TyData::ClassRef>()->class_ty, out);
    return;
  case TyData::Tag::Pointer:
    out += '^';
    write_ty_display(db, d.get<TyData::Pointer>()->target, out);
    return;
  case TyData::Tag::Proc: {
    ProcDefId proc = d.get<TyData::Proc>()->def;
    // The keyword belongs to anonymous types and to those a Type symbol declares. Where a method
    // or property declares the type, only the bare signature is wanted, and " of object" is
    // dropped with the keyword.
    bool keyword = !rec.sym || db.sym_data(rec.sym).kind.tag == Tag::Type;
    write_proc_signature(db, ty, proc, keyword, out);
    if (keyword && (db.proc_def_data(proc).flags & ProcDef::kOfObject))
      out += " of object";
    return;
  }
  case TyData::Tag::File: {
    out += "file";
    TyId element = d.get<TyData::File>()->element;
    // An untyped file is just "file".
    if (!is_error_ty(db, element)) {
      out += " of ";
      write_ty_display(db, element, out);
    }
    return;
  }
  case TyData::Tag::Text: out += "Text"; return;
  case TyData::Tag::Variant: out += "Variant"; return;
  case TyData::Tag::GenericInstance: {
    const auto &g = *d.get<TyData::GenericInstance>();
    // The instance is not resolved here: its stored name and arguments are printed as they stand,
    // with ", " between them where `write_ty_display` uses a bare comma.
    out += db.sym_name_data(g.name);
    if (!g.args)
      return;
    const auto &types = db.type_args_data(g.args).types;
    if (types.empty())
      return;
    out += '<';
    for (size_t i = 0; i < types.size(); ++i) {
      if (i)
        out += ", ";
      write_ty_display(db, types[i], out);
    }
    out += '>';
    return;
  }
  case TyData::Tag::TypeParam:
  case TyData::Tag::Error:
  case TyData::Tag::Placeholder:
  case TyData::Tag::Unit:
  case TyData::Tag::Scope: return;
  }
}

void write_ty_structure_with_interfaces(Database &db, TyId ty, std::string &out) {
  if (!ty)
    return;
  // Only the type asked for lists its interfaces; types nested in it go through
  // `write_ty_display`, which does not.
  if (const auto *o = db.ty_data(ty).data.get<TyData::Object>())
    write_object_structure(db, *o, true, out);
  else
    write_ty_structure(db, ty, out);
}

// Fixes `as_written` to false, so defaults appear as evaluated values and types under their own
// names, not their aliases.
void write_proc_signature(Database &db, TyId ty, ProcDefId proc, bool keyword, std::string &out) {
  write_signature(db, ty, proc, keyword, false, out);
}

} // namespace kestrine::db
