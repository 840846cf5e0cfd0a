/*
 * Folds constants: arithmetic, bit operations, shifts, comparisons, ordinal conversions and text
 * forms over values tagged with a kind. Most binary operators pass their operands and small
 * lambdas to the shared helpers arith, bitwise and shift, which check the kinds, choose the result
 * width and work on unsigned integers so that overflow wraps. Unsuitable kinds give an error
 * value, and as an error is neither number, string nor Boolean, it carries through later
 * operations. Payloads are read only after the kind is known, an order new operations must keep.
 */
#include "kestrine/types/const_value.h"

#include <bit>
#include <cmath>
#include <limits>

#include "kestrine/utils/pascal_literal.h"

namespace kestrine::types {

namespace {

using Kind = ConstValue::Kind;

bool is_int(Kind k) { return k == Kind::Integer || k == Kind::Int64; }
bool is_number(Kind k) { return is_int(k) || k == Kind::Extended; }

// Needs is_int to hold: whatever is not Integer is read as Int64. An Integer is sign-extended, so
// -1 stays -1 at the wider width.
int64_t int_value(const ConstValue &v) {
  return v.kind() == Kind::Integer ? v.as_integer() : v.as_int64();
}
// The default case takes the value for Extended, so callers check is_number first. An Int64 beyond
// 2^53 may round: 9007199254740993 becomes 9007199254740992.
double float_value(const ConstValue &v) {
  switch (v.kind()) {
  case Kind::Integer: return static_cast<double>(v.as_integer());
  case Kind::Int64: return static_cast<double>(v.as_int64());
  default: return v.as_extended();
  }
}

// The result width of an integer pair: both Integer stays 32-bit.
bool both_integer(const ConstValue &a, const ConstValue &b) {
  return a.kind() == Kind::Integer && b.kind() == Kind::Integer;
}

// The conversion keeps the bit pattern, so 0xFFFFFFFF becomes -1.
int32_t wrap32(uint32_t v) { return static_cast<int32_t>(v); }
int64_t wrap64(uint64_t v) { return static_cast<int64_t>(v); }

// Applies a wrapping integer operation on unsigned types, or a float one.
template <class IntOp, class FloatOp>
ConstValue arith(const ConstValue &a, const ConstValue &b, IntOp int_op, FloatOp float_op) {
  Kind ka = a.kind(), kb = b.kind();
  if (!is_number(ka) || !is_number(kb))
    return ConstValue::error();
  // A single Extended operand turns the whole operation into a floating one, so this test comes
  // before the integer paths.
  if (ka == Kind::Extended || kb == Kind::Extended)
    return ConstValue::extended(float_op(float_value(a), float_value(b)));
  // Operands are zero-extended to 64 bits and the result is cut back to 32. The low half of a sum,
  // difference or product depends only on the low halves of the operands, so the sign bits lost
  // don't matter: 2147483647 + 1 gives 0x80000000, which is -2147483648.
  if (both_integer(a, b))
    return ConstValue::integer(wrap32(static_cast<uint32_t>(
        int_op(static_cast<uint64_t>(static_cast<uint32_t>(a.as_integer())),
               static_cast<uint64_t>(static_cast<uint32_t>(b.as_integer()))))));
  return ConstValue::int64(
      wrap64(int_op(static_cast<uint64_t>(int_value(a)), static_cast<uint64_t>(int_value(b)))));
}

template <class IntOp>
ConstValue bitwise(const ConstValue &a, const ConstValue &b, IntOp op,
                   bool (*bool_op)(bool, bool)) {
  Kind ka = a.kind(), kb = b.kind();
  // Booleans combine only with Booleans; a Boolean beside an integer falls through to the error
  // below.
  if (ka == Kind::Boolean && kb == Kind::Boolean)
    return ConstValue::boolean(bool_op(a.as_boolean(), b.as_boolean()));
  if (!is_int(ka) || !is_int(kb))
    return ConstValue::error();
  if (both_integer(a, b))
    return ConstValue::integer(
        wrap32(op(static_cast<uint32_t>(a.as_integer()), static_cast<uint32_t>(b.as_integer()))));
  // In a mixed pair the Integer is sign-extended first, so Integer -1 acts as a mask of 64 ones
  // and leaves an Int64 unchanged under `and`.
  return ConstValue::int64(
      wrap64(op(static_cast<uint64_t>(int_value(a)), static_cast<uint64_t>(int_value(b)))));
}

// The left operand alone decides the result width; an Int64 count does not widen an Integer. The
// count is masked to 5 or 6 bits because C++ leaves a shift by the full width or more undefined.
// Shifting Integer 1 left by 33 therefore shifts by 1 and gives 2, and a count of -1 means 31.
template <class Op32, class Op64>
ConstValue shift(const ConstValue &a, const ConstValue &count, Op32 op32, Op64 op64) {
  if (!is_int(count.kind()))
    return ConstValue::error();
  uint64_t n = static_cast<uint64_t>(int_value(count));
  if (a.kind() == Kind::Integer)
    return ConstValue::integer(
        wrap32(op32(static_cast<uint32_t>(a.as_integer()), static_cast<unsigned>(n & 31))));
  if (a.kind() == Kind::Int64)
    return ConstValue::int64(
        wrap64(op64(static_cast<uint64_t>(a.as_int64()), static_cast<unsigned>(n & 63))));
  return ConstValue::error();
}

// Decodes `text` as exactly one UTF-8 character; none otherwise.
std::optional<uint32_t> single_char(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  auto b0 = static_cast<unsigned char>(text[0]);
  // The lead byte gives the length; a continuation byte or one from 0xF8 up gives 0 and is
  // refused. Comparing with the text's size also refuses a second character or a cut-off sequence.
  size_t len = b0 < 0x80           ? 1
               : (b0 >> 5) == 0x6  ? 2
               : (b0 >> 4) == 0xE  ? 3
               : (b0 >> 3) == 0x1E ? 4
                                   : 0;
  if (len == 0 || text.size() != len)
    return std::nullopt;
  uint32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (size_t i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if ((b >> 6) != 0x2)
      return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

} // namespace

// Numbers compare by value across kinds, so Integer 1, Int64 1 and Extended 1.0 are equal, and NaN
// equals NaN. Other values must share a kind, and two errors are equal. Use identical where the
// kind matters.
bool operator==(const ConstValue &a, const ConstValue &b) {
  Kind ka = a.kind(), kb = b.kind();
  if (is_number(ka) && is_number(kb)) {
    if (ka == Kind::Extended || kb == Kind::Extended) {
      double x = float_value(a), y = float_value(b);
      return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    return int_value(a) == int_value(b);
  }
  if (ka != kb)
    return false;
  switch (ka) {
  case Kind::Error: return true;
  case Kind::Boolean: return a.as_boolean() == b.as_boolean();
  case Kind::String: return a.as_string() == b.as_string();
  default: return false;
  }
}

bool identical(const ConstValue &a, const ConstValue &b) {
  if (a.kind() != b.kind())
    return false;
  // Comparing bits keeps 0.0 apart from -0.0 and lets a NaN match its own bit pattern, neither of
  // which a plain double comparison would do.
  if (a.kind() == Kind::Extended)
    return std::bit_cast<uint64_t>(a.as_extended()) == std::bit_cast<uint64_t>(b.as_extended());
  return a.payload_ == b.payload_;
}

// Strings order by their bytes and numbers by value; other pairs, two Booleans included, are
// unordered even when operator== finds them equal. Operands can't be swapped freely: Extended NaN
// against Integer 1 is greater, but Integer 1 against that NaN is unordered.
std::partial_ordering partial_cmp(const ConstValue &a, const ConstValue &b) {
  Kind ka = a.kind(), kb = b.kind();
  if (ka == Kind::String && kb == Kind::String)
    return std::string_view(a.as_string()).compare(b.as_string()) <=> 0;
  if (!is_number(ka) || !is_number(kb))
    return std::partial_ordering::unordered;
  if (ka == Kind::Extended) {
    // A total order with NaN above everything and equal to itself.
    double x = a.as_extended(), y = float_value(b);
    bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx || ny)
      return nx && ny ? std::partial_ordering::equivalent
                      : (nx ? std::partial_ordering::greater : std::partial_ordering::less);
    return x <=> y;
  }
  if (kb == Kind::Extended)
    return float_value(a) <=> b.as_extended(); // IEEE: NaN on the right is unordered
  return int_value(a) <=> int_value(b);
}

// Gives the shortest digits that read back as the same double, without an exponent. NaN and the
// infinities return early, as they have no digits to rearrange.
std::string format_extended(double v) {
  if (std::isnan(v))
    return "NaN";
  if (std::isinf(v))
    return v < 0 ? "-inf" : "inf";
  std::string s = fmt::format("{}", v);
  size_t e = s.find('e');
  if (e == std::string::npos)
    return s;
  // Rewrite "d.ddde±x" without the exponent.
  std::string mantissa = s.substr(0, e);
  // stoi accepts the sign and leading zeros that follow the e, as in +20 or -07.
  int exp = std::stoi(s.substr(e + 1));
  bool negative = !mantissa.empty() && mantissa[0] == '-';
  // The sign is set aside so that int_len counts digits only; it is put back when out is started.
  if (negative)
    mantissa.erase(0, 1);
  size_t dot = mantissa.find('.');
  int int_len = static_cast<int>(dot == std::string::npos ? mantissa.size() : dot);
  std::string digits = mantissa;
  if (dot != std::string::npos)
    digits.erase(dot, 1);
  // For 1.5e-07 the digits are 15 and point is 1 - 7 = -6, giving 0. then six zeros then 15. For
  // 1e+20 point is 21, so twenty zeros follow the single digit. A point inside the digits splits
  // them.
  int point = int_len + exp; // digits before the decimal point
  std::string out = negative ? "-" : "";
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (point >= static_cast<int>(digits.size())) {
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
  return out;
}

std::string ConstValue::display() const {
  switch (kind()) {
  case Kind::Error: return "ERROR";
  case Kind::Boolean: return as_boolean() ? "True" : "False";
  case Kind::Integer: return fmt::format("{}", as_integer());
  case Kind::Int64: return fmt::format("{}", as_int64());
  case Kind::Extended: return format_extended(as_extended());
  case Kind::String: {
    std::string out;
    write_pascal_string_literal(as_string(), out);
    return out;
  }
  }
  return {};
}

std::string ConstValue::debug() const {
  switch (kind()) {
  case Kind::Error: return "Error";
  case Kind::Boolean: return fmt::format("Boolean({})", as_boolean());
  case Kind::Integer: return fmt::format("Integer({})", as_integer());
  case Kind::Int64: return fmt::format("Int64({})", as_int64());
  // Keeps fmt's own form, exponent included, where display expands it.
  case Kind::Extended: return fmt::format("Extended({})", as_extended());
  case Kind::String: return fmt::format("String({:?})", as_string());
  }
  return {};
}

// Two strings are joined before arith is tried, since arith rejects strings; a string with a
// number is an error.
ConstValue add(const ConstValue &a, const ConstValue &b) {
  if (a.kind() == Kind::String && b.kind() == Kind::String)
    return ConstValue::string(a.as_string() + b.as_string());
  return arith(
      a, b, [](uint64_t x, uint64_t y) { return x + y; }, [](double x, double y) { return x + y; });
}
ConstValue sub(const ConstValue &a, const ConstValue &b) {
  return arith(
      a, b, [](uint64_t x, uint64_t y) { return x - y; }, [](double x, double y) { return x - y; });
}
ConstValue mul(const ConstValue &a, const ConstValue &b) {
  return arith(
      a, b, [](uint64_t x, uint64_t y) { return x * y; }, [](double x, double y) { return x * y; });
}

// The result is Extended even for two integers: 7 / 2 gives 3.5. A zero divisor is not refused,
// and IEEE rules give an infinity or NaN.
ConstValue divide(const ConstValue &a, const ConstValue &b) {
  if (!is_number(a.kind()) || !is_number(b.kind()))
    return ConstValue::error();
  return ConstValue::extended(float_value(a) / float_value(b));
}

// There are two kinds of failure: operands that aren't integers give an error value, while
// integers with no computable remainder give nullopt. The sign follows the dividend, so -7 and 3
// give -1.
std::optional<ConstValue> checked_rem(const ConstValue &a, const ConstValue &b) {
  if (!is_int(a.kind()) || !is_int(b.kind()))
    return ConstValue::error();
  if (both_integer(a, b)) {
    int32_t x = a.as_integer(), y = b.as_integer();
    // The lowest value with -1 is refused along with zero, because the quotient would overflow and
    // C++ leaves the remainder undefined.
    if (y == 0 || (x == std::numeric_limits<int32_t>::min() && y == -1))
      return std::nullopt;
    return ConstValue::integer(x % y);
  }
  int64_t x = int_value(a), y = int_value(b);
  if (y == 0 || (x == std::numeric_limits<int64_t>::min() && y == -1))
    return std::nullopt;
  return ConstValue::int64(x % y);
}

// Integers are complemented bit by bit, so 5 becomes -6, while Booleans are negated.
ConstValue logical_not(const ConstValue &a) {
  switch (a.kind()) {
  case Kind::Integer: return ConstValue::integer(~a.as_integer());
  case Kind::Int64: return ConstValue::int64(~a.as_int64());
  case Kind::Boolean: return ConstValue::boolean(!a.as_boolean());
  default: return ConstValue::error();
  }
}

ConstValue logical_and(const ConstValue &a, const ConstValue &b) {
  return bitwise(
      a, b, [](auto x, auto y) { return x & y; }, [](bool x, bool y) { return x && y; });
}
ConstValue logical_or(const ConstValue &a, const ConstValue &b) {
  return bitwise(
      a, b, [](auto x, auto y) { return x | y; }, [](bool x, bool y) { return x || y; });
}
ConstValue logical_xor(const ConstValue &a, const ConstValue &b) {
  return bitwise(
      a, b, [](auto x, auto y) { return x ^ y; }, [](bool x, bool y) { return x != y; });
}

ConstValue shl(const ConstValue &a, const ConstValue &count) {
  return shift(
      a, count, [](uint32_t x, unsigned n) { return x << n; },
      [](uint64_t x, unsigned n) { return x << n; });
}
// Zeros come in from the left, as the operand is shifted unsigned: Integer -1 shifted right by 28
// gives 15.
ConstValue shr(const ConstValue &a, const ConstValue &count) {
  return shift(
      a, count, [](uint32_t x, unsigned n) { return x >> n; },
      [](uint64_t x, unsigned n) { return x >> n; });
}

// A string counts when it is exactly one character up to 0xFFFF, so 'A' gives 65. An Int64 outside
// the 32-bit range gives none instead of being cut, and Booleans give none too.
std::optional<int32_t> to_ordinal32(const ConstValue &a) {
  switch (a.kind()) {
  case Kind::Integer: return a.as_integer();
  case Kind::Int64:
    if (a.as_int64() < std::numeric_limits<int32_t>::min() ||
        a.as_int64() > std::numeric_limits<int32_t>::max())
      return std::nullopt;
    return static_cast<int32_t>(a.as_int64());
  case Kind::String:
    if (auto c = single_char(a.as_string()); c && *c <= 0xFFFF)
      return static_cast<int32_t>(*c);
    return std::nullopt;
  default: return std::nullopt;
  }
}

std::optional<int64_t> to_ordinal64(const ConstValue &a) {
  // Only Int64 needs its full width here; the other kinds take the narrower rules and the result
  // is widened.
  if (a.kind() == Kind::Int64)
    return a.as_int64();
  return to_ordinal32(a);
}

// Accepts Booleans, as 0 or 1, but not one-character strings, the reverse of to_ordinal64.
std::optional<int64_t> integral_value(const ConstValue &a) {
  switch (a.kind()) {
  case Kind::Boolean: return a.as_boolean() ? 1 : 0;
  case Kind::Integer: return a.as_integer();
  case Kind::Int64: return a.as_int64();
  default: return std::nullopt;
  }
}

} // namespace kestrine::types
