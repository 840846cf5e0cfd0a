/*
 * Tests constant folding values: how they print, compare, convert to ordinals and behave in
 * arithmetic. Operations report trouble through their result, either an error value or an empty
 * optional, and the tests cover wrapping, widening and division edge cases on that basis. Most
 * arithmetic checks use expect_same(), because operator== treats equal numbers of different kinds
 * as equal and would hide a wrong result kind.
 */
#include "kestrine/types/const_value.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kestrine::types {
namespace {

using CV = ConstValue;

CV I(int32_t v) { return CV::integer(v); }
CV L(int64_t v) { return CV::int64(v); }
CV F(double v) { return CV::extended(v); }
CV S(std::string v) { return CV::string(std::move(v)); }
CV B(bool v) { return CV::boolean(v); }
// Produces NaN through the division under test, since 0/0 is NaN in floating point.
CV nan() { return divide(F(0), F(0)); }

// Compares kind and payload exactly (operator== would call 1 and 1.0 equal).
void expect_same(const CV &got, const CV &want) {
  EXPECT_EQ(got.kind(), want.kind()) << got.debug() << " vs " << want.debug();
  // Comparing the debug text also works for NaN, where comparing the raw doubles would fail.
  EXPECT_EQ(got.debug(), want.debug());
}

// Floats print without an exponent and without a trailing ".0": 1.5e-7 becomes 0.00000015. In
// strings a quote is doubled, and a control character leaves the quotes as a # code.
TEST(ConstValueDisplay, Table) {
  struct Case {
    CV value;
    std::string_view display;
  } cases[] = {
      {CV::error(), "ERROR"},
      {B(true), "True"},
      {B(false), "False"},
      {I(-5), "-5"},
      {L(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {F(3.0), "3"},
      {F(15.0), "15"},
      {F(0.5), "0.5"},
      {F(0.1), "0.1"},
      {F(1e21), "1000000000000000000000"},
      {F(1.5e-7), "0.00000015"},
      {F(-2.5e22), "-25000000000000000000000"},
      {nan(), "NaN"},
      {divide(I(1), I(0)), "inf"},
      {divide(I(-1), I(0)), "-inf"},
      {S("it's"), "'it''s'"},
      {S("a\nb"), "'a'#$0A'b'"},
      {S(""), "''"},
      {S("abc"), "'abc'"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.value.display(), c.display) << c.value.debug();
}

TEST(ConstValueDisplay, DebugForms) {
  EXPECT_EQ(CV::error().debug(), "Error");
  EXPECT_EQ(B(true).debug(), "Boolean(true)");
  EXPECT_EQ(I(5).debug(), "Integer(5)");
  EXPECT_EQ(L(-7).debug(), "Int64(-7)");
  // The debug form escapes a quote with a backslash, unlike display(), which uses Pascal quoting.
  EXPECT_EQ(S("a\"b").debug(), "String(\"a\\\"b\")");
}

TEST(ConstValueCompare, Equality) {
  // Numbers compare by value across kinds, but the following checks show that strings and booleans
  // never equal a number.
  EXPECT_TRUE(I(1) == F(1.0));
  EXPECT_TRUE(I(-1) == L(-1));
  EXPECT_FALSE(I(1) == S("1"));
  EXPECT_FALSE(B(true) == I(1));
  EXPECT_TRUE(CV::error() == CV::error());
  EXPECT_FALSE(CV::error() == I(0));
  EXPECT_FALSE(S("abc") == S("ABC"));
  // Unlike IEEE comparison, NaN equals itself here.
  EXPECT_TRUE(nan() == nan());
  EXPECT_FALSE(nan() == F(1));
}

TEST(ConstValueCompare, Ordering) {
  EXPECT_TRUE(S("abc") < S("abd"));
  // A string that is a prefix of another sorts before it.
  EXPECT_TRUE(S("ab") < S("abc"));
  EXPECT_TRUE(S("\xC3\xA9") > S("z")); // bytes compare unsigned
  // Booleans have no order even between themselves, and neither do values of unrelated kinds.
  EXPECT_EQ(partial_cmp(B(true), B(false)), std::partial_ordering::unordered);
  EXPECT_EQ(partial_cmp(I(1), S("1")), std::partial_ordering::unordered);
  EXPECT_TRUE(I(-1) < L(0));
  EXPECT_TRUE(L(std::numeric_limits<int64_t>::max()) > I(0));
  // NaN on the left is greatest; an integer against NaN is unordered.
  EXPECT_TRUE(nan() > I(1));
  EXPECT_EQ(partial_cmp(nan(), nan()), std::partial_ordering::equivalent);
  CV one = I(1), n = nan();
  // With NaN on the right, all four relations must be false, so !(a < b) may not be read as a >=
  // b.
  EXPECT_FALSE(one < n);
  EXPECT_FALSE(one > n);
  EXPECT_FALSE(one <= n);
  EXPECT_FALSE(one >= n);
  EXPECT_TRUE(F(0.5) < I(1));
}

TEST(ConstValueArith, WrapsAndWidens) {
  // Two 32-bit operands wrap at 32 bits; in the next two checks a single 64-bit operand on either
  // side is enough to widen the result.
  expect_same(add(I(2147483647), I(1)), I(-2147483648));
  expect_same(add(I(2147483647), L(1)), L(2147483648));
  expect_same(add(L(1), I(2147483647)), L(2147483648));
  expect_same(sub(I(std::numeric_limits<int32_t>::min()), I(1)), I(2147483647));
  // Twice the maximum is 2^64 - 2, which wraps to -2.
  expect_same(mul(L(std::numeric_limits<int64_t>::max()), I(2)), L(-2));
  // The product is 2^32, whose low 32 bits are all zero.
  expect_same(mul(I(65536), I(65536)), I(0));
  expect_same(add(I(1), F(0.5)), F(1.5));
  expect_same(add(S("ab"), S("cd")), S("abcd"));
  // Strings support addition only, and mixing a string or boolean with a number gives an error
  // value.
  expect_same(sub(S("ab"), S("cd")), CV::error());
  expect_same(add(B(true), I(1)), CV::error());
  expect_same(add(S("a"), I(1)), CV::error());
}

TEST(ConstValueArith, DivisionNeverTraps) {
  // Division gives a floating-point result even for two integers.
  expect_same(divide(I(1), I(2)), F(0.5));
  EXPECT_TRUE(std::isinf(divide(I(1), I(0)).as_extended()));
  expect_same(divide(S("a"), I(1)), CV::error());
  // The remainder takes the sign of the left operand: 7 by -2 gives 1, and -7 by 2 gives -1.
  expect_same(*checked_rem(I(7), I(-2)), I(1));
  expect_same(*checked_rem(I(-7), I(2)), I(-1));
  expect_same(*checked_rem(L(-7), I(2)), L(-1));
  EXPECT_FALSE(checked_rem(I(5), I(0)).has_value());
  // The quotient of the minimum and -1 does not fit the type, and C++ leaves that remainder
  // undefined, so an empty optional is returned.
  EXPECT_FALSE(checked_rem(I(std::numeric_limits<int32_t>::min()), I(-1)).has_value());
  EXPECT_FALSE(checked_rem(L(std::numeric_limits<int64_t>::min()), I(-1)).has_value());
  expect_same(*checked_rem(I(std::numeric_limits<int32_t>::min()), L(-1)), L(0)); // 64-bit width
  // An empty optional marks a remainder that cannot be computed; operands of the wrong kind give a
  // present error value instead.
  expect_same(*checked_rem(F(5), I(2)), CV::error());
}

TEST(ConstValueArith, LogicAndShifts) {
  expect_same(logical_not(I(0)), I(-1));
  expect_same(logical_not(L(0)), L(-1));
  expect_same(logical_not(B(true)), B(false));
  expect_same(logical_not(S("x")), CV::error());
  // On integers these work bit by bit: 6 is 110 and 3 is 011, so the result is 010. On booleans
  // they are logical, and the two may not be mixed.
  expect_same(logical_and(I(6), I(3)), I(2));
  expect_same(logical_or(I(-1), L(0)), L(-1)); // sign-extended
  expect_same(logical_xor(B(true), B(true)), B(false));
  expect_same(logical_and(B(true), I(1)), CV::error());
  // The count is taken modulo the width of the left operand: 33 mod 32 is 1, and for the 64-bit
  // case below 65 mod 64 is 1.
  expect_same(shl(I(1), I(33)), I(2));
  expect_same(shl(L(1), I(65)), L(2));
  expect_same(shl(I(1), L(-1)), I(std::numeric_limits<int32_t>::min())); // -1 mod 32 = 31
  // shr is logical, as the compiler's.
  expect_same(shr(I(-8), I(1)), I(2147483644));
  expect_same(shr(L(-8), I(1)), L(std::numeric_limits<int64_t>::max() - 3));
  expect_same(shr(I(8), I(1)), I(4));
  expect_same(shr(F(8), I(1)), CV::error());
  expect_same(shl(I(8), F(1)), CV::error());
}

TEST(ConstValueOrdinal, Conversions) {
  EXPECT_EQ(to_ordinal32(I(-3)), -3);
  EXPECT_EQ(to_ordinal32(L(1)), 1);
  // A 64-bit value converts to 32 bits only if it fits; it is refused, not cut down.
  EXPECT_EQ(to_ordinal32(L(int64_t{1} << 40)), std::nullopt);
  EXPECT_EQ(to_ordinal64(L(int64_t{1} << 40)), int64_t{1} << 40);
  // A string counts as an ordinal only when it is exactly one character, so the empty string and
  // "ab" are refused below.
  EXPECT_EQ(to_ordinal32(S("A")), 65);
  EXPECT_EQ(to_ordinal32(S("\xE2\x82\xAC")), 0x20AC);           // one character, three bytes
  EXPECT_EQ(to_ordinal32(S("\xF0\x9F\x98\x80")), std::nullopt); // above 0xFFFF
  EXPECT_EQ(to_ordinal32(S("ab")), std::nullopt);
  EXPECT_EQ(to_ordinal32(S("")), std::nullopt);
  EXPECT_EQ(to_ordinal32(B(true)), std::nullopt);
  EXPECT_EQ(to_ordinal64(F(1)), std::nullopt);
}

// Narrower than to_ordinal64() for strings, since "A" is refused, but wider for booleans, which
// count as 0 and 1.
TEST(ConstValueOrdinal, IntegralValueOfBooleansAndIntegersOnly) {
  EXPECT_EQ(integral_value(B(true)), 1);
  EXPECT_EQ(integral_value(B(false)), 0);
  EXPECT_EQ(integral_value(I(-3)), -3);
  EXPECT_EQ(integral_value(L(int64_t{1} << 40)), int64_t{1} << 40);
  EXPECT_EQ(integral_value(S("A")), std::nullopt);
  EXPECT_EQ(integral_value(F(1)), std::nullopt);
  EXPECT_EQ(integral_value(ConstValue::error()), std::nullopt);
}

} // namespace
} // namespace kestrine::types
