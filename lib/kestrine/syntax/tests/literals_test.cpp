/*
 * Runs tables of literal texts through the three parsers and compares the values, with
 * std::nullopt standing for refused text. The rows sit mostly at the edges: the largest 64-bit
 * integer and its successor, misplaced separators, exponents beyond a double's range, and
 * character codes around the surrogates.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "kestrine/syntax/literals.h"

namespace kestrine {
namespace {

TEST(LiteralsTest, Integers) {
  struct Case {
    const char *text;
    // "1__0" passes as decimal because only the two ends must be digits, whereas "$FF_FF" fails
    // because the radix reader takes no separator.
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"1_000", 1000},
      {"1__0", 10},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"+", std::nullopt},
      {"+5", 5},
      {"", std::nullopt},
      {"12a", std::nullopt},
      {"$FF", 255},
      {"$ff", 255},
      {"$+10", 16},
      {"$FFFFFFFFFFFFFFFF", UINT64_MAX},
      {"$1FFFFFFFFFFFFFFFF", std::nullopt},
      {"$FF_FF", std::nullopt},
      {"$", std::nullopt},
      {"%101", 5},
      {"%12", std::nullopt},
      {"%", std::nullopt},
      {"&", std::nullopt},
      {"&17", 17},
      {"&1_7", 17},
  };
  for (const Case &c : cases)
    EXPECT_EQ(parse_int_literal(c.text), c.value) << c.text;
}

TEST(LiteralsTest, Reals) {
  struct Case {
    const char *text;
    // Out-of-range texts still have a value, infinity or zero, while malformed ones have none. A
    // zero mantissa stays zero however large its exponent.
    std::optional<double> value;
  } cases[] = {
      {"1.5", 1.5},
      {"1e3", 1000.0},
      {"1.", 1.0},
      {"1.5e-3", 0.0015},
      {"1E+2", 100.0},
      {"1_000.5", 1000.5},
      {"1.2_5", 1.25},
      {"0.1", 0.1}, // correctly rounded
      {"+2", 2.0},
      {"-2", -2.0},
      {"1e400", INFINITY},
      {"1e-400", 0.0},
      {"0.00000e999", 0.0},
      {"inf", INFINITY},
      {"Infinity", INFINITY},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"1e", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"1_.5", std::nullopt},
      {"1._5", std::nullopt},
      {"1.5x", std::nullopt},
      {"0x10", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
  };
  // The comparison is exact, with no tolerance, so "0.1" must give the very double the compiler
  // makes of 0.1.
  for (const Case &c : cases)
    EXPECT_EQ(parse_real_literal(c.text), c.value) << c.text;
  // NaN is unequal to itself and would fail in the table above, so it is tested on its own.
  auto nan = parse_real_literal("NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(LiteralsTest, Strings) {
  struct Case {
    const char *text;
    // A NUL result is built with std::string(1, '\0'), because a plain "\0" literal would convert
    // to an empty string. The other expected values spell out UTF-8 bytes: code 128 is C2 80, the
    // first that needs two.
    std::optional<std::string> value;
  } cases[] = {
      {"''", ""},
      {"''''", "'"},
      {"'it''s'", "it's"},
      {"#65#66", "AB"},
      {"#$263A", "\xE2\x98\xBA"},
      {"#$e9", "\xC3\xA9"},
      {"#0", std::string(1, '\0')},
      {"#127#128", "\x7F\xC2\x80"},
      {"#65535", "\xEF\xBF\xBF"},
      {"#$D800", std::nullopt},
      {"#57343", std::nullopt}, // 0xDFFF
      {"#70000", std::nullopt},
      {"#$10000", std::nullopt},
      {"#1_0", std::nullopt},
      {"#$4_1", std::nullopt},
      {"'a'#13#10'b'", "a\r\nb"},
      {"'abc", std::nullopt},
      {"'a'x", std::nullopt},
      {"#", std::nullopt},
      {"#$", std::nullopt},
      {"^A", "\x01"},
      {"^m^M", "\r\r"},
      {"^[", "\x1B"},
      {"^@", std::string(1, '\0')},
      {"^1", "q"},
      {"^\xC3", "\xC2\x83"}, // 0xC3 ^ 0x40 = U+0083
      {"^", std::nullopt},
      {"'x'^", std::nullopt},
      {"", std::nullopt},
      {"'\xC3\xA9'", "\xC3\xA9"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(parse_string_literal(c.text), c.value) << c.text;
}

} // namespace
} // namespace kestrine
