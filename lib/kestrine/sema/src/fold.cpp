// Constant folding of unary and binary operations.
#include <cmath>

#include "builtin_names.h"
#include "kestrine/sema/sema.h"

namespace kestrine {

using namespace sema_builtins;
using K = ConstValue::Kind;

namespace {

TypedExpr boolean(bool b) { return TypedExpr::constant(ConstValue::boolean(b), kBoolean); }
TypedExpr error(std::string why, Ty ty) { return TypedExpr::constant(ConstValue::error(std::move(why)), ty); }
TypedExpr integer(int64_t v) {
  ConstValue c = ConstValue::integer(v);
  return TypedExpr::constant(c, c.kind == K::Integer ? kInteger : kInt64);
}

template <class T>
std::optional<TypedExpr> compare(BinOp op, const T& a, const T& b) {
  switch (op) {
  case BinOp::Equal: return boolean(a == b);
  case BinOp::NotEqual: return boolean(a != b);
  case BinOp::Less: return boolean(a < b);
  case BinOp::LessEqual: return boolean(a <= b);
  case BinOp::Greater: return boolean(a > b);
  case BinOp::GreaterEqual: return boolean(a >= b);
  default: return std::nullopt;
  }
}

std::optional<TypedExpr> fold_integers(BinOp op, int64_t a, int64_t b) {
  int64_t r = 0;
  switch (op) {
  case BinOp::Add: if (__builtin_add_overflow(a, b, &r)) return error("overflow", kInt64); return integer(r);
  case BinOp::Subtract: if (__builtin_sub_overflow(a, b, &r)) return error("overflow", kInt64); return integer(r);
  case BinOp::Multiply: if (__builtin_mul_overflow(a, b, &r)) return error("overflow", kInt64); return integer(r);
  case BinOp::Div:
  case BinOp::Mod:
    if (b == 0) return error("division by zero", kInteger);
    if (a == INT64_MIN && b == -1) return error("overflow", kInt64);
    return integer(op == BinOp::Div ? a / b : a % b);
  case BinOp::Divide:
    if (b == 0) return error("division by zero", kExtended);
    return TypedExpr::constant(ConstValue::extended(static_cast<double>(a) / static_cast<double>(b)), kExtended);
  case BinOp::And: return integer(a & b);
  case BinOp::Or: return integer(a | b);
  case BinOp::Xor: return integer(a ^ b);
  case BinOp::Shl: return integer(b < 0 || b > 63 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << b));
  case BinOp::Shr: return integer(b < 0 || b > 63 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) >> b));
  default: return compare(op, a, b);
  }
}

std::optional<TypedExpr> fold_reals(BinOp op, double a, double b) {
  auto real = [](double v) { return TypedExpr::constant(ConstValue::extended(v), kExtended); };
  switch (op) {
  case BinOp::Add: return real(a + b);
  case BinOp::Subtract: return real(a - b);
  case BinOp::Multiply: return real(a * b);
  case BinOp::Divide:
    if (b == 0) return error("division by zero", kExtended);
    return real(a / b);
  default: return compare(op, a, b);
  }
}

std::optional<TypedExpr> fold(BinOp op, const ConstValue& a, const ConstValue& b) {
  if (a.kind == K::Error) return TypedExpr::constant(a, 0);
  if (b.kind == K::Error) return TypedExpr::constant(b, 0);
  if (a.kind == K::Boolean && b.kind == K::Boolean) {
    bool x = a.i != 0, y = b.i != 0;
    switch (op) {
    case BinOp::And: return boolean(x && y);
    case BinOp::Or: return boolean(x || y);
    case BinOp::Xor: return boolean(x != y);
    default: return compare(op, a.i, b.i);
    }
  }
  if ((a.kind == K::Integer || a.kind == K::Int64) && (b.kind == K::Integer || b.kind == K::Int64))
    return fold_integers(op, a.i, b.i);
  if (a.is_numeric() && b.is_numeric()) return fold_reals(op, a.as_double(), b.as_double());
  if (a.kind == K::String && b.kind == K::String) {
    if (op == BinOp::Add) return TypedExpr::constant(ConstValue::string(a.s + b.s), kString);
    return compare(op, a.s, b.s);
  }
  return std::nullopt;
}

} // namespace

TypedExpr Sema::binary_op(BinOp op, TypedExpr left, TypedExpr right) {
  if (left.value && right.value)
    if (auto folded = fold(op, *left.value, *right.value)) return *folded;
  return TypedExpr::unknown();
}

TypedExpr Sema::unary_op(UnaryOp op, TypedExpr operand) {
  if (!operand.value) return TypedExpr::unknown();
  const ConstValue& v = *operand.value;
  if (v.kind == K::Error) return operand;
  switch (op) {
  case UnaryOp::Plus:
    if (v.is_numeric()) return operand;
    break;
  case UnaryOp::Minus:
    if (v.kind == K::Extended) return TypedExpr::constant(ConstValue::extended(-v.f), kExtended);
    if (v.kind == K::Integer || v.kind == K::Int64) {
      if (v.i == INT64_MIN) return error("overflow", kInt64);
      return integer(-v.i);
    }
    break;
  case UnaryOp::Not:
    if (v.kind == K::Boolean) return boolean(v.i == 0);
    if (v.kind == K::Integer || v.kind == K::Int64) return integer(~v.i);
    break;
  default: break;
  }
  return TypedExpr::unknown();
}

} // namespace kestrine
