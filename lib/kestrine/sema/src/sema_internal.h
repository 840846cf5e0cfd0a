// The private records of `Sema` shared by its source files.
#pragma once

#include <vector>

#include "kestrine/sema/sema.h"
#include "kestrine/types/sym_table.h"

namespace kestrine {

/// The type a scope record stands for: the unit's type, the object, enumeration or
/// container type, or a routine body's procedural type; null for a type-parameter list.
types::TyId scope_record_ty(db::Database &db, const sema::SemaScope &scope);

} // namespace kestrine
