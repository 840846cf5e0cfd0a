#include "kestrine/sema/typed_expr.h"

namespace kestrine {

uint8_t precedence(BinOp op) {
  switch (op) {
  case BinOp::Add: case BinOp::Subtract: case BinOp::Or: case BinOp::Xor: return 3;
  case BinOp::Multiply: case BinOp::Divide: case BinOp::Div: case BinOp::Mod: case BinOp::As:
  case BinOp::And: case BinOp::Shl: case BinOp::Shr: return 4;
  case BinOp::None: return 0;
  default: return 2; // comparisons, is, in
  }
}

} // namespace kestrine
