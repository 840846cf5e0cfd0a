// Values of analysed expressions: a type, a designated symbol and, for constant
// expressions, the folded value.
//
// The parser hands each complete sub-expression to `Sema` and gets a `TypedExpr` back;
// {$IF CompilerVersion >= 35} folds to a Boolean constant this way. `TypedExpr::unknown()`
// stands for an expression whose analysis was skipped or failed.
#pragma once

#include <cstdint>
#include <optional>

#include "kestrine/sema/expr_ops.h"
#include "kestrine/types/const_value.h"

namespace kestrine {

using Sym = uint32_t; ///< symbol id; 0 = none
using Ty = uint32_t;  ///< type id; 0 = unknown

/// A folded constant: the value records hold.
using types::ConstValue;

struct TypedExpr {
  std::optional<ConstValue> value;
  Sym sym = 0;
  Ty ty = 0;
  bool callable = false;
  sema::ExprForm form = sema::ExprForm::Value;

  static TypedExpr unknown() { return {}; }
  static TypedExpr constant(ConstValue v, Ty ty) { return {std::move(v), 0, ty, false, sema::ExprForm::Value}; }
};

} // namespace kestrine
