// The operator codes and intrinsic forms of expressions, shared by the parser (which
// reads them off the tokens) and the expression evaluator (which applies them):
//
//   precedence(BinaryOp::Multiply) > precedence(BinaryOp::Add)   // 4 > 3
//   precedence(BinaryOp::None) == 0                              // ends an operator chain
#pragma once

#include <cstdint>

namespace kestrine::sema {

/// The three intrinsic names of conditional mode, recognised before lookup; `Value` for
/// every other node.
enum class ExprForm : uint8_t { Defined = 0, Declared = 1, SizeOf = 2, Value = 3 };

/// The binary operators; `None` ends an operator chain.
enum class BinaryOp : uint8_t {
  Add,
  Subtract,
  Multiply,
  Divide,
  Div,
  Mod,
  Equal,
  NotEqual,
  Less,
  LessOrEqual,
  Greater,
  GreaterOrEqual,
  Is,
  IsNot,
  As,
  In,
  NotIn,
  And,
  Or,
  Xor,
  Shl,
  Shr,
  None,
};

enum class UnaryOp : uint8_t { Plus = 0, Minus = 1, AddressOf = 2, Not = 3, None = 4 };

/// Binding strength of a binary operator for precedence climbing; higher binds tighter,
/// 0 for None.
uint8_t precedence(BinaryOp op);

} // namespace kestrine::sema
