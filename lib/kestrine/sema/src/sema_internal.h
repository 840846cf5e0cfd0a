// The private records of `Sema` shared by its source files.
#pragma once

#include <vector>

#include "kestrine/sema/sema.h"
#include "kestrine/types/sym_table.h"

namespace kestrine {

/// The type a scope record stands for: the unit's type, the object, enumeration or
/// container type, or a routine body's procedural type; null for a type-parameter list.
types::TyId scope_record_ty(db::Database& db, const sema::SemaScope& scope);

/// Conversions between the folding values and the records' values.
types::ConstValue to_record_value(const ConstValue& v);
ConstValue to_folding_value(const types::ConstValue& v);

} // namespace kestrine
