// Values of analysed expressions: a type, a designated symbol and, for constant
// expressions, the folded value.
//
// The parser hands each complete sub-expression to `Sema` and gets an `ExprValue` back;
// {$IF CompilerVersion >= 35} folds to a Boolean constant this way. An empty `ExprValue`
// stands for an expression whose analysis was skipped or failed.
#pragma once

#include <optional>

#include "kestrine/sema/expr_ops.h"
#include "kestrine/types/const_value.h"
#include "kestrine/types/ids.h"

namespace kestrine::sema {

using types::ConstValue;

/// The value of one expression node.
struct ExprValue {
  std::optional<ConstValue> value; ///< the compile-time value; none when not constant
  types::SymId sym;                ///< the symbol the node denotes; null for none
  types::TyId ty;                  ///< the node's type; null = not computed (see `expr_type`)
  types::TypeArgsId type_args;     ///< explicit generic arguments written with the name
  types::TyId container;           ///< the type whose member table held the name
  bool callable = false;           ///< a routine, or a value of procedural type: typed on demand
  bool kibitz = false;             ///< the name carried the completion mark
  ExprForm form = ExprForm::Value;

  /// The value when present, else null.
  const ConstValue *const_value() const { return value ? &*value : nullptr; }
};

} // namespace kestrine::sema
