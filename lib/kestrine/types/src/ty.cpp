/*
 * Classifies types and names their kinds: enum values become printable names, boolean kinds become
 * ordinal descriptions, and type data is reduced to a TyKind. shallow_ty_kind() answers from the
 * data alone and leaves object types open, while object_ty_kind() gives the answer for those once
 * the object kind is known. The name tables are indexed by enum value, so their order must match
 * the enums.
 */
#include "kestrine/types/ty.h"

#include "support/fatal.h"

namespace kestrine::types {

OrdRepr ord_repr_from_id(incr::Id id) {
  // The index is checked before the cast, so a bad id ends in a fatal error instead of an OrdRepr
  // with no meaning.
  if (id.index() >= kOrdReprCount) [[unlikely]]
    kestrine::fatal("Invalid OrdRepr id");
  return static_cast<OrdRepr>(id.index());
}

std::string_view ty_kind_name(TyKind k) {
  static constexpr std::string_view kNames[] = {
      "Void",     "Bool",     "Char",     "WChar",     "Enum",      "Int",      "Pointer",
      "DynArray", "Instance", "ClassRef", "Procedure", "Long",      "Real",     "Set",
      "String",   "LString",  "WString",  "UString",   "Interface", "Array",    "Record",
      "Object",   "Variant",  "File",     "Text",      "Helper",    "GenParam", "GenInst"};
  // Catches a kind added without a name, but not two names in the wrong order.
  static_assert(std::size(kNames) == kTyKindCount);
  auto i = static_cast<size_t>(k);
  return i < kTyKindCount ? kNames[i] : "?";
}

std::string_view object_kind_name(ObjectKind k) {
  static constexpr std::string_view kNames[] = {
      "Class", "Object", "Record", "Interface", "DispInterface", "ClassHelper", "RecordHelper"};
  auto i = static_cast<size_t>(k);
  return i < std::size(kNames) ? kNames[i] : "?";
}

// Records, dispatch interfaces and record helpers take the default branch and have no implicit
// base.
std::optional<HeritageKind> implicit_base(ObjectKind k) {
  switch (k) {
  case ObjectKind::Class: return HeritageKind::Class;
  case ObjectKind::Object: return HeritageKind::Object;
  case ObjectKind::Interface: return HeritageKind::Interface;
  case ObjectKind::ClassHelper: return HeritageKind::ClassHelper;
  default: return std::nullopt;
  }
}

std::string_view special_type_name(SpecialType t) {
  static constexpr std::string_view kNames[] = {
      "TGUID",      "TMethod",   "TVarRec",          "TVarData",        "TObject",
      "IInterface", "IDispatch", "TClassHelperBase", "TCustomAttribute"};
  static_assert(std::size(kNames) == kSpecialTypeCount);
  // The modulo keeps the index inside the table, so an out-of-range value wraps to some valid name
  // instead of giving "?" as the other functions do.
  return kNames[static_cast<size_t>(t) % kSpecialTypeCount];
}

TyData TyData::boolean(BoolKind k) {
  switch (k) {
  // Boolean and ByteBool share the one-byte representation; the range, 0 to 1 against 0 to 255,
  // and the last argument tell them apart.
  case BoolKind::Boolean: return ordinal(OrdRepr::UInt8, 0, 1, OrdKind::Boolean, 0);
  case BoolKind::ByteBool: return ordinal(OrdRepr::UInt8, 0, 255, OrdKind::Boolean, 1);
  case BoolKind::WordBool: return ordinal(OrdRepr::UInt16, 0, 65535, OrdKind::Boolean, 2);
  case BoolKind::LongBool: return ordinal(OrdRepr::UInt32, 0, 4294967295, OrdKind::Boolean, 3);
  }
  // Only a value outside the enum reaches this.
  return error();
}

TyKind object_ty_kind(ObjectKind k) {
  switch (k) {
  case ObjectKind::Class: return TyKind::Instance;
  case ObjectKind::Object: return TyKind::Object;
  case ObjectKind::Record: return TyKind::Record;
  case ObjectKind::Interface:
  // Both interface kinds share one TyKind, as do both helper kinds below, so the ObjectKind cannot
  // be recovered from the result.
  case ObjectKind::DispInterface: return TyKind::Interface;
  case ObjectKind::ClassHelper:
  case ObjectKind::RecordHelper: return TyKind::Helper;
  }
  return TyKind::Void;
}

// Returns nullopt when the data alone cannot decide, which differs from Void, the answer for data
// that has no kind of its own.
std::optional<TyKind> shallow_ty_kind(const TyData &data) {
  using Tag = TyData::Tag;
  switch (data.tag()) {
  case Tag::Ordinal: {
    const auto &o = *data.get<TyData::Ordinal>();
    switch (o.kind) {
    case OrdKind::Boolean: return TyKind::Bool;
    case OrdKind::Char: return TyKind::Char;
    case OrdKind::WChar: return TyKind::WChar;
    case OrdKind::Enum: return TyKind::Enum;
    case OrdKind::Integer:
      // Only the 64-bit representations count as Long; every other integer width is Int.
      return o.repr == OrdRepr::Int64 || o.repr == OrdRepr::UInt64 ? TyKind::Long : TyKind::Int;
    }
    return TyKind::Void;
  }
  case Tag::Float: return TyKind::Real;
  case Tag::Set: return TyKind::Set;
  // An array without an index type is a dynamic one.
  case Tag::Array: return data.get<TyData::Array>()->index ? TyKind::Array : TyKind::DynArray;
  case Tag::String:
    switch (data.get<TyData::String>()->kind) {
    case StringKind::ShortString: return TyKind::String;
    case StringKind::AnsiString: return TyKind::LString;
    case StringKind::WideString: return TyKind::WString;
    case StringKind::UnicodeString: return TyKind::UString;
    }
    return TyKind::Void;
  case Tag::ClassRef: return TyKind::ClassRef;
  case Tag::Pointer: return TyKind::Pointer;
  case Tag::Proc: return TyKind::Procedure;
  case Tag::File: return TyKind::File;
  case Tag::Text: return TyKind::Text;
  case Tag::Variant: return TyKind::Variant;
  case Tag::TypeParam: return TyKind::GenParam;
  case Tag::Object:
  // These need the object's declaration or the generic's definition, so the caller has to resolve
  // them further.
  case Tag::GenericInstance: return std::nullopt;
  case Tag::Error:
  case Tag::Placeholder:
  case Tag::Unit:
  // Listed by name rather than under a default, so the compiler can warn when a new tag is not
  // handled.
  case Tag::Scope: return TyKind::Void;
  }
  return TyKind::Void;
}

} // namespace kestrine::types
