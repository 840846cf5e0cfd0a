// Which types a value or a type written at the cursor may have, and the test of a type
// against that. Completion of types builds a set of kinds and keeps the symbols whose
// declared type it accepts:
//
//   ValidType::forms({TyKind::Instance}).accepts(db, tcircle)   == true   (a class)
//   ValidType::forms({TyKind::Instance}).accepts(db, tgeopoint) == false  (a record)
//   ValidType::assignable(integer).accepts(db, double_ty)       == true   (Integer converts to
//   Double)
#pragma once

#include <cstdint>

#include "kestrine/types/ids.h"
#include "kestrine/types/ty.h"

namespace kestrine::db {
class Database;
}

namespace kestrine {

struct ValidType {
  enum class Tag : uint8_t { Any = 0, Type = 1, Assignable = 2, Forms = 3 };
  Tag tag = Tag::Any;
  types::TyId ty;         ///< Type, Assignable
  types::TyKindSet kinds; ///< Forms

  static ValidType any() { return {}; }
  /// That type, or a generic instance that resolves to it.
  static ValidType type(types::TyId t) { return {Tag::Type, t, {}}; }
  /// A type that a value of type `t` can be assigned to.
  static ValidType assignable(types::TyId t) { return {Tag::Assignable, t, {}}; }
  /// A type of one of the kinds.
  static ValidType forms(types::TyKindSet kinds) { return {Tag::Forms, {}, kinds}; }

  /// Whether `ty` is valid; a null type passes `Any` only. Reads the database only.
  bool accepts(db::Database &db, types::TyId ty) const;
  friend bool operator==(const ValidType &, const ValidType &) = default;
};

} // namespace kestrine
