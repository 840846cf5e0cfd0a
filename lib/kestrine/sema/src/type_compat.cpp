/*
 * Decides how a value of one type may be converted to another and whether two routine signatures
 * match. `ty_conversion` goes to `conversion`, which branches on the target's kind; what it does
 * not settle falls to `general_rule` for Variants and interfaces, then to `final_rule`, which
 * answers Unresolved for placeholder types and Incompatible otherwise. Types are compared by id.
 * Element, pointee and class types are resolved first, but the two types passed in are used as
 * given. `proc_def_compatible` compares signatures for procedural types and method references
 * after putting in each side's type arguments.
 */
#include "kestrine/sema/type_compat.h"

#include "kestrine/db/inheritance.h"
#include "kestrine/db/model.h"

namespace kestrine::sema {

namespace {

using db::Database;
using types::ObjectKind;
using types::OrdKind;
using types::ProcDefId;
using types::StringKind;
using types::TyData;
using types::TyId;
using types::TypeArgsId;
using Tag = TyData::Tag;

const TyData &data(Database &db, TyId ty) { return db.ty_data(ty).data; }

// The unknown type stands for a missing id.
Tag tag_of(Database &db, TyId ty) { return ty ? data(db, ty).tag() : Tag::Error; }

TyId resolve(Database &db, TyId ty) { return ty ? db::ty_resolve_instance(db, ty) : ty; }

TyId substitute(Database &db, TyId ty, TypeArgsId args) {
  return ty ? db::ty_substitute(db, ty, args) : ty;
}

const TyData::Ordinal *ordinal(Database &db, TyId ty) {
  return ty ? data(db, ty).get<TyData::Ordinal>() : nullptr;
}

bool is_char_ordinal(Database &db, TyId ty) {
  const auto *o = ordinal(db, ty);
  return o && (o->kind == OrdKind::Char || o->kind == OrdKind::WChar);
}

// The index type of open-array parameters: anonymous Int32 ordinal 0..-1.
bool is_open_index(Database &db, TyId ty) {
  if (!ty || db.ty_data(ty).sym)
    return false;
  const auto *o = ordinal(db, ty);
  return o && o->kind == OrdKind::Integer && o->repr == types::OrdRepr::Int32 && o->low == 0 &&
         o->high == -1;
}

bool is_dynamic_array(Database &db, TyId ty) {
  const auto *a = data(db, ty).get<TyData::Array>();
  return a && !a->index;
}

ObjectKind object_kind(Database &db, TyId ty) {
  return db.object_def_data(data(db, ty).get<TyData::Object>()->def).kind;
}

// Untyped pointers point at the unknown type.
bool is_untyped_target(Database &db, TyId target) { return tag_of(db, target) == Tag::Error; }

Conversion final_rule(Database &db, TyId t, TyId s) {
  Tag tt = tag_of(db, t), st = tag_of(db, s);
  // Error is tested before Placeholder, so a missing type against a placeholder gives
  // Incompatible, not Unresolved.
  if (tt == Tag::Error || st == Tag::Error)
    return Conversion::Incompatible;
  if (tt == Tag::Placeholder || st == Tag::Placeholder)
    return Conversion::Unresolved;
  return Conversion::Incompatible;
}

Conversion general_rule(Database &db, TyId t, TyId s) {
  Tag tt = tag_of(db, t);
  switch (tag_of(db, s)) {
  // Towards a Variant, interfaces pass and other object types do not.
  case Tag::Object:
    if (tt == Tag::Variant && types::is_interface(object_kind(db, s)))
      return Conversion::Variant;
    return final_rule(db, t, s);
  case Tag::Variant:
    switch (tt) {
    case Tag::Ordinal:
    case Tag::Float:
    case Tag::String: return Conversion::Variant;
    case Tag::Array:
      return is_dynamic_array(db, t) ? Conversion::Variant : Conversion::Incompatible;
    case Tag::Object:
      return types::is_interface(object_kind(db, t)) ? Conversion::Variant : final_rule(db, t, s);
    default: return final_rule(db, t, s);
    }
  default: return final_rule(db, t, s);
  }
}

// Two ordinals: the same kind (and for enumerations the same definition) fits.
Conversion ordinal_fit(const TyData::Ordinal &a, const TyData::Ordinal &b) {
  // Size and range are left out: an Int64 source fits a Byte target. Char and WChar are different
  // kinds, so neither fits the other.
  bool fits = a.kind == b.kind && (a.kind != OrdKind::Enum || a.enum_def == b.enum_def);
  return fits ? Conversion::Compatible : Conversion::Incompatible;
}

Conversion untyped_pointer_rule(Database &db, TyId t, TyId s, const TyData::Pointer &tp) {
  // A typed pointer target leaves here at once; the cases below are about the untyped pointer. A
  // dynamic array, a string other than ShortString, a class, an interface and a class reference
  // convert to it, while arrays with an index type, short strings and ordinals do not.
  if (!is_untyped_target(db, tp.target))
    return general_rule(db, t, s);
  const TyData &sd = data(db, s);
  switch (sd.tag()) {
  case Tag::Array:
    return sd.get<TyData::Array>()->index ? Conversion::Incompatible : Conversion::Convert;
  case Tag::String:
    return sd.get<TyData::String>()->kind == StringKind::ShortString ? Conversion::Incompatible
                                                                     : Conversion::Convert;
  case Tag::Object:
    switch (object_kind(db, s)) {
    case ObjectKind::Class:
    case ObjectKind::Interface:
    case ObjectKind::DispInterface: return Conversion::Convert;
    default: return Conversion::Incompatible;
    }
  case Tag::ClassRef: return Conversion::Convert;
  default: return Conversion::Incompatible;
  }
}

Conversion pointer_rule(Database &db, TyId t, TyId s, const TyData::Pointer &tp) {
  const TyData &sd = data(db, s);
  switch (sd.tag()) {
  case Tag::Array: {
    const auto &sa = *sd.get<TyData::Array>();
    // A character array converts to a character pointer if its integer index starts at 0:
    // `array[0..9] of Char` fits PChar, `array[1..10] of Char` does not. The two character types
    // need not have the same width.
    if (sa.index && is_char_ordinal(db, resolve(db, tp.target)) &&
        is_char_ordinal(db, resolve(db, sa.element))) {
      const auto *index = ordinal(db, resolve(db, sa.index));
      if (index && index->kind == OrdKind::Integer && index->low == 0)
        return Conversion::Convert;
    }
    return untyped_pointer_rule(db, t, s, tp);
  }
  case Tag::String:
    return is_char_ordinal(db, resolve(db, tp.target)) ? Conversion::Convert
                                                       : untyped_pointer_rule(db, t, s, tp);
  case Tag::Pointer: {
    TyId st = sd.get<TyData::Pointer>()->target;
    // An untyped pointer on either side is enough. Two typed pointers need the same resolved
    // target; otherwise the call below ends at Incompatible.
    if (is_untyped_target(db, tp.target) || is_untyped_target(db, st))
      return Conversion::Compatible;
    if (resolve(db, tp.target) == resolve(db, st))
      return Conversion::Compatible;
    return untyped_pointer_rule(db, t, s, tp);
  }
  default: return untyped_pointer_rule(db, t, s, tp);
  }
}

// Both sides must be object types.
bool inherits_from(Database &db, TyId a, TyId c) {
  // Equal ids pass before the other tests, so two null ids count as a match.
  if (a == c)
    return true;
  if (!a || !c || tag_of(db, a) != Tag::Object || tag_of(db, c) != Tag::Object)
    return false;
  return db::ty_inherits_from(db, a, c);
}

Conversion conversion(Database &db, TyId t, TyId s) {
  // The same id is Exact even where the kind has no rule of its own, which is how two uses of one
  // static array type match.
  if (t == s)
    return Conversion::Exact;
  if (!t || !s)
    return final_rule(db, t, s);
  const TyData &td = data(db, t);
  const TyData &sd = data(db, s);
  Tag st = sd.tag();
  switch (td.tag()) {
  // A `break` in these cases means the target has no rule for this source; control then reaches
  // `general_rule`, where a Variant source can still pass.
  case Tag::Ordinal: {
    const auto *so = sd.get<TyData::Ordinal>();
    if (!so)
      break;
    return ordinal_fit(*td.get<TyData::Ordinal>(), *so);
  }
  case Tag::Float:
    // Integers go to floats with a result of their own; characters, Booleans and enumerations do
    // not convert.
    if (const auto *so = sd.get<TyData::Ordinal>())
      return so->kind == OrdKind::Integer ? Conversion::IntegerToFloat : final_rule(db, t, s);
    if (st == Tag::Float)
      return Conversion::Compatible;
    break;
  case Tag::Set: {
    if (st != Tag::Set)
      break;
    // Sets follow their elements: equal resolved types fit, and ordinal elements otherwise fit by
    // kind, so sets over two integer subranges are compatible.
    TyId te = resolve(db, td.get<TyData::Set>()->element);
    TyId se = resolve(db, sd.get<TyData::Set>()->element);
    if (te == se)
      return Conversion::Compatible;
    const auto *to = ordinal(db, te);
    const auto *so = ordinal(db, se);
    if (!to || !so)
      return Conversion::Incompatible;
    return ordinal_fit(*to, *so);
  }
  case Tag::Array: {
    if (st != Tag::Array)
      break;
    const auto &ta = *td.get<TyData::Array>();
    // The source array's index is not looked at, so both static and dynamic arrays fit an open
    // array, given the same resolved element type.
    if (ta.index && is_open_index(db, ta.index) &&
        resolve(db, ta.element) == resolve(db, sd.get<TyData::Array>()->element))
      return Conversion::Compatible;
    break;
  }
  case Tag::String: {
    // A character turns into a string as Convert, and a character pointer fits as Compatible,
    // unless the target is a ShortString, which takes no pointer.
    if (const auto *so = sd.get<TyData::Ordinal>()) {
      if (so->kind == OrdKind::Char || so->kind == OrdKind::WChar)
        return Conversion::Convert;
      break;
    }
    if (st == Tag::String)
      return Conversion::Compatible;
    if (st == Tag::Pointer) {
      if (td.get<TyData::String>()->kind == StringKind::ShortString)
        return final_rule(db, t, s);
      if (is_char_ordinal(db, resolve(db, sd.get<TyData::Pointer>()->target)))
        return Conversion::Compatible;
    }
    break;
  }
  case Tag::Object: {
    // The arguments swap places: the source has to descend from the target.
    if (st == Tag::Object)
      return inherits_from(db, s, t) ? Conversion::Compatible : general_rule(db, t, s);
    if (st == Tag::Proc) {
      const auto &to = *td.get<TyData::Object>();
      if (!db.object_def_data(to.def).is_method_reference())
        break;
      // A method reference is matched through its invoke signature, using the target's type
      // arguments; without such a signature no routine fits.
      ProcDefId invoke = db::object_def_invoke_signature(db, to.def);
      if (!invoke)
        return Conversion::Incompatible;
      const auto &sp = *sd.get<TyData::Proc>();
      return proc_def_compatible(db, invoke, to.args, sp.def, sp.args) ? Conversion::Compatible
                                                                       : Conversion::Incompatible;
    }
    break;
  }
  case Tag::ClassRef: {
    // The class behind the reference is what counts. The source may be an object type itself or
    // another class reference, and its class has to be the target's class or descend from it.
    TyId target_class = resolve(db, td.get<TyData::ClassRef>()->class_ty);
    if (st == Tag::Object)
      return inherits_from(db, s, target_class) ? Conversion::Compatible : general_rule(db, t, s);
    if (st == Tag::ClassRef)
      return inherits_from(db, resolve(db, sd.get<TyData::ClassRef>()->class_ty), target_class)
                 ? Conversion::Compatible
                 : general_rule(db, t, s);
    break;
  }
  case Tag::Pointer: return pointer_rule(db, t, s, *td.get<TyData::Pointer>());
  case Tag::Proc: {
    if (st != Tag::Proc)
      break;
    const auto &tp = *td.get<TyData::Proc>();
    const auto &sp = *sd.get<TyData::Proc>();
    if (proc_def_compatible(db, tp.def, tp.args, sp.def, sp.args))
      return Conversion::Compatible;
    break;
  }
  case Tag::Variant:
    switch (st) {
    case Tag::Ordinal:
    case Tag::Float:
    case Tag::String:
    case Tag::Variant: return Conversion::Variant;
    case Tag::Array: return is_dynamic_array(db, s) ? Conversion::Variant : final_rule(db, t, s);
    // Interfaces take this way out, and `general_rule` gives them Variant.
    default: break;
    }
    break;
  default: break;
  }
  return general_rule(db, t, s);
}

// A result or parameter type as the comparison sees it: a generic instance resolved,
// then the side's arguments substituted.
TyId signature_type(Database &db, TyId ty, TypeArgsId args) {
  if (!ty)
    return ty;
  if (data(db, ty).tag() == Tag::GenericInstance)
    ty = resolve(db, ty);
  return substitute(db, ty, args);
}

} // namespace

std::string_view conversion_name(Conversion c) {
  switch (c) {
  case Conversion::IntegerToFloat: return "IntegerToFloat";
  case Conversion::Compatible: return "Compatible";
  case Conversion::Convert: return "Convert";
  case Conversion::Variant: return "Variant";
  case Conversion::Unresolved: return "Unresolved";
  case Conversion::Exact: return "Exact";
  case Conversion::Incompatible: return "Incompatible";
  }
  return "Incompatible";
}

Conversion ty_conversion(Database &db, TyId target, TyId source) {
  return conversion(db, target, source);
}

bool proc_def_compatible(Database &db, ProcDefId a, TypeArgsId a_args, ProcDefId b,
                         TypeArgsId b_args) {
  if (!a || !b)
    return false;
  const types::ProcDef &pa = db.proc_def_data(a);
  const types::ProcDef &pb = db.proc_def_data(b);
  if (pa.kind != pb.kind || pa.call != pb.call || pa.params.size() != pb.params.size())
    return false;
  if (signature_type(db, pa.result, a_args) != signature_type(db, pb.result, b_args))
    return false;
  for (size_t i = 0; i < pa.params.size(); ++i) {
    TyId x = db.sym_ty(pa.params[i]);
    TyId y = db.sym_ty(pb.params[i]);
    // Two parameters without a type match each other; one without and one with a type do not.
    if (!x || !y) {
      if (x || y)
        return false;
      continue;
    }
    x = signature_type(db, x, a_args);
    y = signature_type(db, y, b_args);
    // Ids can differ while both stand for one type, so a mismatch is tried again on the resolved
    // types.
    if (x != y && resolve(db, x) != resolve(db, y))
      return false;
  }
  return true;
}

} // namespace kestrine::sema
