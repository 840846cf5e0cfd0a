// Values of analysed expressions: a type, a designated symbol and, for constant
// expressions, the folded value.
//
// The parser hands each complete sub-expression to `Sema` and gets a `TypedExpr` back;
// {$IF CompilerVersion >= 35} folds to a Boolean constant this way. `TypedExpr::unknown()`
// stands for an expression whose analysis was skipped or failed.
#pragma once

#include <cstdint>
#include <optional>

#include "kestrine/types/const_value.h"

namespace kestrine {

using Sym = uint32_t; ///< symbol id; 0 = none
using Ty = uint32_t;  ///< type id; 0 = unknown

/// A folded constant: the value records hold.
using types::ConstValue;

/// Special routines of {$IF} conditions.
enum class SpecialRoutine : uint8_t { Defined = 0, Declared = 1, SizeOf = 2, None = 3 };

struct TypedExpr {
  std::optional<ConstValue> value;
  Sym sym = 0;
  Ty ty = 0;
  bool callable = false;
  SpecialRoutine special = SpecialRoutine::None;

  static TypedExpr unknown() { return {}; }
  static TypedExpr constant(ConstValue v, Ty ty) { return {std::move(v), 0, ty, false, SpecialRoutine::None}; }
};

enum class BinOp : uint8_t {
  Add, Subtract, Multiply, Divide, Div, Mod, Equal, NotEqual, Less, LessEqual, Greater,
  GreaterEqual, Is, IsNot, As, In, NotIn, And, Or, Xor, Shl, Shr, None
};
enum class UnaryOp : uint8_t { Plus, Minus, AddressOf, Not, None };

/// Binding strength of a binary operator; higher binds tighter, 0 for None.
uint8_t precedence(BinOp op);

} // namespace kestrine
