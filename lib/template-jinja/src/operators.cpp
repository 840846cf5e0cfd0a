/*
 * Evaluates the operators of template expressions on values whose kind is known only at run time.
 * binary_op picks a path from the kinds of both operands: "~" first, then numbers through int_op
 * or float_op, then joining and repeating of strings and lists. compare sends membership tests to
 * contains and the four ordering operators to order, which calls itself for nested lists. Nothing
 * here keeps state; a failure comes back as an error value that the caller has to check.
 */
#include "operators.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "template_jinja/escape.h"

namespace template_jinja::detail {

std::string_view type_name(const Value &v) {
  switch (v.kind()) {
  case Kind::Undefined: return "Undefined";
  case Kind::None: return "NoneType";
  case Kind::Bool: return "bool";
  case Kind::Int: return "int";
  case Kind::Float: return "float";
  case Kind::String: return "str";
  case Kind::List: return "list";
  case Kind::Map: return "dict";
  case Kind::Callable: return "function";
  }
  return "object";
}

namespace {

std::string_view op_text(BinOp op) {
  switch (op) {
  case BinOp::Add: return "+";
  case BinOp::Sub: return "-";
  case BinOp::Mul: return "*";
  case BinOp::Div: return "/";
  case BinOp::FloorDiv: return "//";
  case BinOp::Mod: return "%";
  case BinOp::Pow: return "**";
  case BinOp::Concat: return "~";
  }
  return "?";
}

// Bool counts as a number, as in Python, so true + 1 goes through int_op and gives 2.
bool numeric(const Value &v) {
  return v.kind() == Kind::Int || v.kind() == Kind::Float || v.kind() == Kind::Bool;
}
bool integral(const Value &v) { return v.kind() == Kind::Int || v.kind() == Kind::Bool; }
// Call this only once integral() has accepted the value, since anything but a Bool goes straight
// to as_int().
int64_t to_int(const Value &v) {
  return v.kind() == Kind::Bool ? int64_t(v.as_bool()) : v.as_int();
}
// Relies on as_float() accepting an Int: in 1 + 2.5 the left operand arrives here as an Int.
double to_float(const Value &v) {
  return v.kind() == Kind::Bool ? double(v.as_bool()) : v.as_float();
}

std::unexpected<Error> unsupported(BinOp op, const Value &a, const Value &b) {
  return kestrine::fail("unsupported operand type(s) for {}: '{}' and '{}'", op_text(op),
                        type_name(a), type_name(b));
}

// The safe branch copies a safe operand as it is and escapes the other, so a safe "<b>" joined
// with "<" keeps its tag. In the plain branch both are appended unchanged and the result carries
// no safe mark.
Value joined(const Value &a, const Value &b, bool autoescape) {
  std::string s;
  if (autoescape && (a.is_safe() || b.is_safe())) {
    for (const Value *v : {&a, &b}) {
      if (v->is_safe())
        s += v->as_string();
      else
        html_escape(s, v->to_string());
    }
    return Value::safe_string(std::move(s));
  }
  a.append_to(s);
  b.append_to(s);
  return Value(std::move(s));
}

// A case that cannot represent its result breaks out of the switch and ends at the shared overflow
// error, which prints the untouched x and y.
Result<Value> int_op(BinOp op, int64_t x, int64_t y) {
  int64_t r = 0;
  switch (op) {
  case BinOp::Add:
    // The builtin reports overflow instead of running into undefined signed arithmetic.
    if (__builtin_add_overflow(x, y, &r))
      break;
    return Value(r);
  case BinOp::Sub:
    if (__builtin_sub_overflow(x, y, &r))
      break;
    return Value(r);
  case BinOp::Mul:
    if (__builtin_mul_overflow(x, y, &r))
      break;
    return Value(r);
  case BinOp::Div:
    if (y == 0)
      return kestrine::fail("division by zero");
    // Both sides become doubles even when the division is exact, so 6 / 2 is 3.0, and integers
    // beyond 2^53 may be rounded.
    return Value(double(x) / double(y));
  case BinOp::FloorDiv:
  case BinOp::Mod: {
    if (y == 0)
      return std::unexpected(
          Error(op == BinOp::Mod ? "integer modulo by zero" : "integer division by zero"));
    // The quotient would be 2^63, one more than int64_t holds, and C++ leaves both "/" and "%"
    // undefined here, so this must come before the next line.
    if (x == INT64_MIN && y == -1)
      break;
    int64_t q = x / y, m = x % y;
    // C++ truncates towards zero while Python rounds down. For -7 and 3 the machine gives q = -2
    // and m = -1; the signs of m and y differ, so they become -3 and 2.
    if (m != 0 && ((m < 0) != (y < 0))) {
      --q;
      m += y;
    }
    return Value(op == BinOp::Mod ? m : q);
  }
  case BinOp::Pow: {
    // A negative exponent gives a float: 2 ** -1 is 0.5.
    if (y < 0)
      return Value(std::pow(double(x), double(y)));
    int64_t acc = 1, base = x;
    bool overflow = false;
    // Squares the base once per bit of the exponent. For 3 ** 5, acc is 3 after the first bit,
    // base grows to 9 and then 81, and the last bit makes acc 243.
    for (int64_t e = y; e > 0 && !overflow; e >>= 1) {
      if (e & 1)
        overflow |= __builtin_mul_overflow(acc, base, &acc);
      // The squaring after the last bit is skipped because nobody uses it and it could overflow: 2
      // ** 62 fits, but its final base 2^32 squared would not.
      if (e > 1)
        overflow |= __builtin_mul_overflow(base, base, &base);
    }
    if (overflow)
      break;
    return Value(acc);
  }
  case BinOp::Concat: break;
  }
  return kestrine::fail("integer overflow in {} {} {}", x, op_text(op), y);
}

Result<Value> float_op(BinOp op, double x, double y) {
  switch (op) {
  case BinOp::Add: return Value(x + y);
  case BinOp::Sub: return Value(x - y);
  case BinOp::Mul: return Value(x * y);
  case BinOp::Div:
    if (y == 0)
      return kestrine::fail("float division by zero");
    return Value(x / y);
  case BinOp::FloorDiv:
    if (y == 0)
      return kestrine::fail("float floor division by zero");
    // Rounds down, not towards zero: -7.5 // 2 is floor(-3.75), that is -4.
    return Value(std::floor(x / y));
  case BinOp::Mod: {
    if (y == 0)
      return kestrine::fail("float modulo");
    // fmod takes the sign of x, so the next step moves the remainder to the sign of y: -7.5 % 2 is
    // first -1.5, then 0.5.
    double m = std::fmod(x, y);
    if (m != 0 && ((m < 0) != (y < 0)))
      m += y;
    return Value(m);
  }
  case BinOp::Pow: return Value(std::pow(x, y));
  case BinOp::Concat: break;
  }
  return kestrine::fail("bad operator");
}

// Expects a string or a list, and a count that binary_op has already checked against the size
// limit. Copies of a safe string stay safe.
Result<Value> repeat(const Value &seq, int64_t n) {
  if (seq.is_string()) {
    std::string s;
    for (int64_t i = 0; i < n; ++i)
      s += seq.as_string();
    return seq.is_safe() ? Value::safe_string(std::move(s)) : Value(std::move(s));
  }
  ValueList out;
  for (int64_t i = 0; i < n; ++i)
    out.insert(out.end(), seq.as_list().begin(), seq.as_list().end());
  return Value::list(std::move(out));
}

} // namespace

// The order of the checks matters: "~" takes operands of any kind, so it must come before the
// numeric test, or 1 ~ 2 would reach int_op and fail.
Result<Value> binary_op(BinOp op, const Value &a, const Value &b, bool autoescape) {
  if (op == BinOp::Concat)
    return joined(a, b, autoescape);
  if (numeric(a) && numeric(b)) {
    if (integral(a) && integral(b))
      return int_op(op, to_int(a), to_int(b));
    return float_op(op, to_float(a), to_float(b));
  }
  if (op == BinOp::Add) {
    if (a.is_string() && b.is_string()) {
      // For "+" a safe operand alone triggers escaping, whatever `autoescape` says.
      if (a.is_safe() || b.is_safe())
        return joined(a, b, true);
      return Value(a.as_string() + b.as_string());
    }
    if (a.is_list() && b.is_list()) {
      ValueList out = a.as_list();
      out.insert(out.end(), b.as_list().begin(), b.as_list().end());
      return Value::list(std::move(out));
    }
  }
  if (op == BinOp::Mul) {
    // The sequence may stand on either side, so 3 * "ab" works like "ab" * 3. With two sequences
    // the count is not integral and the call ends as unsupported.
    const Value *seq = a.is_string() || a.is_list()   ? &a
                       : b.is_string() || b.is_list() ? &b
                                                      : nullptr;
    const Value &count = seq == &a ? b : a;
    if (seq && integral(count)) {
      // A negative count acts like zero and gives an empty result.
      const int64_t n = std::max<int64_t>(0, to_int(count));
      const size_t unit = seq->is_string() ? seq->as_string().size() : seq->as_list().size();
      // Dividing the limit avoids overflow in n * unit. With 3 bytes the largest count is 67108864
      // / 3 = 22369621. An empty sequence skips the test, which would divide by zero.
      if (unit != 0 && uint64_t(n) > kMaxRepeatedSize / unit)
        return kestrine::fail("repetition would make more than {} elements", kMaxRepeatedSize);
      return repeat(*seq, n);
    }
  }
  return unsupported(op, a, b);
}

Result<Value> negate(const Value &v) {
  if (v.kind() == Kind::Float)
    return Value(-v.as_float());
  if (integral(v)) {
    // The lowest int64_t has no positive counterpart, so negating it would overflow.
    if (to_int(v) == INT64_MIN)
      return kestrine::fail("integer overflow in -{}", to_int(v));
    return Value(-to_int(v));
  }
  return kestrine::fail("bad operand type for unary -: '{}'", type_name(v));
}

// Returns -1, 0 or 1. Numbers compare with numbers, strings with strings and lists with lists; any
// other pairing, such as a number with a string, is an error.
Result<int> order(const Value &a, const Value &b, bool case_sensitive) {
  if (numeric(a) && numeric(b)) {
    if (integral(a) && integral(b))
      return to_int(a) < to_int(b) ? -1 : to_int(a) > to_int(b) ? 1 : 0;
    const double x = to_float(a), y = to_float(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.is_string() && b.is_string()) {
    if (case_sensitive) {
      const int c = a.as_string().compare(b.as_string());
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const std::string &x = a.as_string();
    const std::string &y = b.as_string();
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
      // Folds only ASCII letters. The unsigned type makes bytes from 0x80 up, as in UTF-8 text,
      // sort after ASCII.
      const unsigned char cx = (x[i] >= 'A' && x[i] <= 'Z') ? x[i] + 32 : x[i];
      const unsigned char cy = (y[i] >= 'A' && y[i] <= 'Z') ? y[i] + 32 : y[i];
      if (cx != cy)
        return cx < cy ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
  }
  if (a.is_list() && b.is_list()) {
    const auto &x = a.as_list();
    const auto &y = b.as_list();
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
      // The first unequal pair decides and later elements are not looked at: [1, "a"] against [2,
      // 3] gives -1 without comparing "a" with 3. An error also ends the loop.
      auto c = order(x[i], y[i], case_sensitive);
      if (!c || *c != 0)
        return c;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
  }
  return kestrine::fail("'<' not supported between instances of '{}' and '{}'", type_name(a),
                        type_name(b));
}

// An empty needle is found in every string. A needle that is not a string is an error for a string
// haystack but simply absent from a map.
Result<bool> contains(const Value &haystack, const Value &needle) {
  switch (haystack.kind()) {
  case Kind::String:
    if (!needle.is_string())
      return kestrine::fail("'in <string>' requires string as left operand, not {}",
                            type_name(needle));
    return haystack.as_string().find(needle.as_string()) != std::string::npos;
  case Kind::List:
    for (const Value &v : haystack.as_list())
      if (v == needle)
        return true;
    return false;
  case Kind::Map:
    return needle.is_string() && haystack.as_map().find(needle.as_string()) != nullptr;
  case Kind::Undefined: return false;
  default: return kestrine::fail("argument of type '{}' is not iterable", type_name(haystack));
  }
}

Result<bool> compare(CmpOp op, const Value &a, const Value &b) {
  switch (op) {
  case CmpOp::Eq: return a == b;
  case CmpOp::Ne: return !(a == b);
  // "a in b" searches b, hence the swapped arguments.
  case CmpOp::In: return contains(b, a);
  case CmpOp::NotIn: {
    auto r = contains(b, a);
    if (!r)
      return r;
    return !*r;
  }
  default: break;
  }
  // Checked before order() so that the message names the operator used; order() itself only ever
  // writes "<".
  const bool comparable = (numeric(a) && numeric(b)) || (a.is_string() && b.is_string()) ||
                          (a.is_list() && b.is_list());
  if (!comparable) {
    // Indexed by the enum value, so the texts must stay in the order in which CmpOp declares its
    // first six operators.
    static constexpr std::string_view kText[] = {"==", "!=", "<", "<=", ">", ">="};
    return kestrine::fail("'{}' not supported between instances of '{}' and '{}'", kText[int(op)],
                          type_name(a), type_name(b));
  }
  auto c = order(a, b, true);
  if (!c)
    return std::unexpected(c.error());
  switch (op) {
  case CmpOp::Lt: return *c < 0;
  case CmpOp::Le: return *c <= 0;
  case CmpOp::Gt: return *c > 0;
  case CmpOp::Ge: return *c >= 0;
  default: return false;
  }
}

} // namespace template_jinja::detail
