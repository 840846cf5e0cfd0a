// Constant folding of unary and binary operators, by the expression evaluator.
#include "expr_bridge.h"

namespace kestrine {

TypedExpr Sema::binary_op(sema::BinaryOp op, TypedExpr left, TypedExpr right) {
  ExprBridge ctx(*this);
  return ctx.out(sema::binary_expr(ctx, op, ctx.in(left), ctx.in(right)));
}

TypedExpr Sema::unary_op(sema::UnaryOp op, TypedExpr operand) {
  ExprBridge ctx(*this);
  return ctx.out(sema::unary_expr(ctx, op, ctx.in(operand)));
}

} // namespace kestrine
