// Arithmetic, comparison and containment on values, as Python defines them for the
// kinds templates use.
//
//   binary_op(BinOp::Add, Value(1), Value(2.5))      // 3.5
//   binary_op(BinOp::Div, Value(7), Value(2))        // 3.5 (true division)
//   binary_op(BinOp::Mod, Value(-7), Value(3))       // 2 (sign of the divisor)
//   binary_op(BinOp::Add, Value(1), Value("a"))      // error "unsupported operand ..."
//   contains(Value("abc"), Value("b"))               // true
#pragma once

#include "ast.h"
#include "template_jinja/value.h"

namespace template_jinja::detail {

/// Largest text (in bytes) or list that "*" builds from a text or a list, so that a
/// template cannot exhaust memory with 'x' * 10 ** 12.
inline constexpr uint64_t kMaxRepeatedSize = uint64_t(1) << 26;

/// `autoescape` decides how "~" and "+" treat a safe operand: under automatic escaping
/// the other operand is escaped and the result is safe.
Result<Value> binary_op(BinOp op, const Value &a, const Value &b, bool autoescape);
Result<Value> negate(const Value &v);
Result<bool> compare(CmpOp op, const Value &a, const Value &b);
/// `needle in haystack`: substring, list element or map key.
Result<bool> contains(const Value &haystack, const Value &needle);
/// Total order for sorting: numbers before strings; fails for kinds without an order.
Result<int> order(const Value &a, const Value &b, bool case_sensitive);
/// The Python type name error texts use ("int", "str", "dict", "NoneType", "Undefined").
std::string_view type_name(const Value &v);

} // namespace template_jinja::detail
