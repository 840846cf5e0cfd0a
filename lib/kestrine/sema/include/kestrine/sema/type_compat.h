// How well a value of one type fits a place of another: a small code per (target,
// source) pair, used to rank overloads and to filter completion by the expected type;
// and whether two routine signatures are interchangeable (procedural values, method
// references). Answers from the type model alone (no conversion operators).
//
//   ty_conversion(db, double_ty, integer_ty)  == Conversion::IntegerToFloat
//   ty_conversion(db, integer_ty, double_ty)  == Conversion::Incompatible
//   ty_conversion(db, string_ty, char_ty)     == Conversion::Convert
//   ty_conversion(db, ancestor, derived)      == Conversion::Compatible
#pragma once

#include <cstdint>
#include <string_view>

#include "kestrine/db/database.h"

namespace kestrine::sema {

/// The fit of a source type to a target type. The numeric codes are fixed; they are not
/// an order (overloads are ranked by `conversion_better`, expr_eval.h).
enum class Conversion : uint8_t {
  IntegerToFloat = 0, ///< an integer ordinal into a floating-point type
  Compatible = 2,     ///< the same kind of value, no conversion
  Convert = 4,        ///< a standard conversion between pointers, characters and strings
  Variant = 5,        ///< through a variant
  Unresolved = 6,     ///< a special type not yet declared: a possible match
  Exact = 7,          ///< the very same type
  Incompatible = 9,   ///< no match
};
std::string_view conversion_name(Conversion c);

/// The fit of a value of type `source` where `target` is expected. A null id counts as
/// the unknown type. Reads the types (and resolves generic instances) through `db`.
Conversion ty_conversion(db::Database &db, types::TyId target, types::TyId source);

/// Whether the signatures agree: same method kind, call byte and parameter count, and
/// the same result and parameter types after generic resolution and substitution of each
/// side's arguments (null args: none). Parameter names, modifiers and defaults are ignored.
bool proc_def_compatible(db::Database &db, types::ProcDefId a, types::TypeArgsId a_args,
                         types::ProcDefId b, types::TypeArgsId b_args);

} // namespace kestrine::sema
