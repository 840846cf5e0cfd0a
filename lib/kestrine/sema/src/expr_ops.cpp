/*
 * Ranks binary operators by how tightly they bind: 4 for the multiplying group, 3 for the adding
 * group, 2 for operators not listed, 0 for None.
 */
#include "kestrine/sema/expr_ops.h"

namespace kestrine::sema {

uint8_t precedence(BinaryOp op) {
  switch (op) {
  case BinaryOp::Add:
  case BinaryOp::Subtract:
  case BinaryOp::Or:
  case BinaryOp::Xor: return 3;
  case BinaryOp::Multiply:
  case BinaryOp::Divide:
  case BinaryOp::Div:
  case BinaryOp::Mod:
  case BinaryOp::As:
  case BinaryOp::And:
  case BinaryOp::Shl:
  case BinaryOp::Shr: return 4;
  case BinaryOp::None: return 0;
  default: return 2; // comparisons, is, in
  }
}

} // namespace kestrine::sema
