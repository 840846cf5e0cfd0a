/*
 * Decides whether a type meets an expectation: any type, one given type, one convertible to it, or
 * one of a set of kinds.
 */
#include "kestrine/sema/valid_type.h"

#include "kestrine/db/model.h"
#include "kestrine/sema/type_compat.h"

namespace kestrine {

bool ValidType::accepts(db::Database &db, types::TyId t) const {
  if (!t)
    return tag == Tag::Any; // a type not yet known
  switch (tag) {
  case Tag::Any: return true;
  case Tag::Type:
    // Equal ids answer at once; otherwise both sides are compared after resolving instances.
    return t == ty || db::ty_resolve_instance(db, t) == db::ty_resolve_instance(db, ty);
  case Tag::Assignable:
    return sema::ty_conversion(db, db::ty_resolve_instance(db, t), ty) !=
           sema::Conversion::Incompatible;
  case Tag::Forms: return kinds.contains(db::ty_kind(db, t));
  }
  return false;
}

} // namespace kestrine
