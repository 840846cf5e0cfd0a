// The attributes written in square brackets before a declaration, as the value of the
// query `Sym_attrs` of the declared symbol.
//
//   [Serializable, Range(1, 10)] TFoo = class ... end;
//   -> SymAttributes{{AttributeUse{target: SerializableAttribute, args: []},
//                     AttributeUse{target: RangeAttribute, args: [{1, Integer}, {10, Integer}]}}}
//
// Declarations store the list once, when it is not empty; a symbol without attributes
// answers null.
#pragma once

#include <vector>

#include "kestrine/types/const_value.h"
#include "kestrine/types/ids.h"

namespace kestrine::db {

/// One argument of an attribute application.
struct AttributeArg {
  types::ConstValue value; ///< `Error` when the argument is no constant
  types::TyId ty;          ///< the argument's type; null when it has none
  friend bool operator==(const AttributeArg &a, const AttributeArg &b) {
    return identical(a.value, b.value) && a.ty == b.ty;
  }
};

/// One attribute application: the attribute class and its arguments in source order.
struct AttributeUse {
  std::vector<AttributeArg> args;
  types::TyId target; ///< the attribute's type as the name resolved; null when unresolved
  friend bool operator==(const AttributeUse &, const AttributeUse &) = default;
};

/// The attributes of one symbol, in source order.
struct SymAttributes {
  std::vector<AttributeUse> list;
  friend bool operator==(const SymAttributes &, const SymAttributes &) = default;
};

} // namespace kestrine::db
