// Compile-time values: the value of a constant, a parameter default, a literal, a constant
// expression or the condition of an {$IF} directive.
//
// A `ConstValue` is one of six variants; operations never trap (wrapping integer
// arithmetic, no fault on division by zero or oversized shift counts) and give `Error`
// for operands they do not accept:
//
//   add(ConstValue::integer(2147483647), ConstValue::integer(1)) == Integer(-2147483648)
//   add(ConstValue::integer(2147483647), ConstValue::int64(1))   == Int64(2147483648)
//   fmt::format("{}", ConstValue::string("it's")) == "'it''s'"
//   shr(ConstValue::integer(-8), ConstValue::integer(1)) == Integer(2147483644)  // logical
//
// An absent value (`std::optional<ConstValue>` empty) means "not constant"; `Error` means
// constant but failed.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

namespace kestrine::types {

class ConstValue {
public:
  /// The variants in their fixed order (the index of the payload variant).
  enum class Kind : uint8_t {
    Error = 0,
    Boolean = 1,
    Integer = 2,
    Int64 = 3,
    Extended = 4,
    String = 5
  };

  /// `Error`.
  ConstValue() = default;
  static ConstValue error() { return ConstValue(); }
  static ConstValue boolean(bool v) { return ConstValue(Payload(std::in_place_index<1>, v)); }
  static ConstValue integer(int32_t v) { return ConstValue(Payload(std::in_place_index<2>, v)); }
  static ConstValue int64(int64_t v) { return ConstValue(Payload(std::in_place_index<3>, v)); }
  static ConstValue extended(double v) { return ConstValue(Payload(std::in_place_index<4>, v)); }
  static ConstValue string(std::string v) {
    return ConstValue(Payload(std::in_place_index<5>, std::move(v)));
  }

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  bool is_error() const { return kind() == Kind::Error; }
  /// The payload of the variant the value holds; undefined for another variant.
  bool as_boolean() const { return std::get<1>(payload_); }
  int32_t as_integer() const { return std::get<2>(payload_); }
  int64_t as_int64() const { return std::get<3>(payload_); }
  double as_extended() const { return std::get<4>(payload_); }
  const std::string &as_string() const { return std::get<5>(payload_); }

  /// Value equality across numeric variants (1 = 1.0; NaN equals only NaN); strings by
  /// bytes; every other mixed pairing is unequal.
  friend bool operator==(const ConstValue &a, const ConstValue &b);
  /// Numbers and strings only; `unordered` for everything else (see `partial_cmp`).
  friend std::partial_ordering operator<=>(const ConstValue &a, const ConstValue &b) {
    return partial_cmp(a, b);
  }
  friend std::partial_ordering partial_cmp(const ConstValue &a, const ConstValue &b);

  /// Same variant and same payload (floats bit for bit): the equality of records that
  /// hold values, where 1 and 1.0 must differ.
  friend bool identical(const ConstValue &a, const ConstValue &b);

  /// The display form ("ERROR", "True", "-5", "0.5", "'it''s'"); does not fail.
  std::string display() const;
  /// The debug form: "Error", "Boolean(true)", "Integer(5)", "Extended(0.5)", "String(\"a\")".
  std::string debug() const;

private:
  using Payload = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string>;
  explicit ConstValue(Payload p) : payload_(std::move(p)) {}
  Payload payload_;
};

// Arithmetic, as the constant evaluator applies it. Integer with Integer stays 32-bit,
// a mix with Int64 widens, a mix with Extended gives Extended; unsupported pairs give Error.
ConstValue add(const ConstValue &a, const ConstValue &b); ///< also concatenates strings
ConstValue sub(const ConstValue &a, const ConstValue &b);
ConstValue mul(const ConstValue &a, const ConstValue &b);
/// The / operator: always an Extended quotient of two numbers (1 / 0 is an infinity).
ConstValue divide(const ConstValue &a, const ConstValue &b);
/// mod: none for a zero divisor and for the smallest value mod -1; Error for non-integers.
std::optional<ConstValue> checked_rem(const ConstValue &a, const ConstValue &b);
/// Bitwise complement of integers, negation of Booleans.
ConstValue logical_not(const ConstValue &a);
ConstValue logical_and(const ConstValue &a, const ConstValue &b);
ConstValue logical_or(const ConstValue &a, const ConstValue &b);
ConstValue logical_xor(const ConstValue &a, const ConstValue &b);
/// Shifts of an Integer (count modulo 32) or an Int64 (count modulo 64) by an integer
/// count. `shr` is a logical shift, as the compiler's: -8 shr 1 = 2147483644.
ConstValue shl(const ConstValue &a, const ConstValue &count);
ConstValue shr(const ConstValue &a, const ConstValue &count);

/// The ordinal code of an Integer, an Int64 that fits 32 bits, or a one-character string
/// whose code is at most 0xFFFF.
std::optional<int32_t> to_ordinal32(const ConstValue &a);
/// As `to_ordinal32`, every Int64 accepted.
std::optional<int64_t> to_ordinal64(const ConstValue &a);
/// The number a Boolean (0 or 1), an Integer or an Int64 holds; none for every other
/// variant (unlike `to_ordinal64`, a one-character string has none).
std::optional<int64_t> integral_value(const ConstValue &a);

/// The shortest decimal text that reads back as `v`, never with an exponent ("15",
/// "0.5", "1000000000000000000000", "NaN", "inf", "-inf").
std::string format_extended(double v);

} // namespace kestrine::types

template <> struct fmt::formatter<kestrine::types::ConstValue> : fmt::formatter<std::string_view> {
  auto format(const kestrine::types::ConstValue &v, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(v.display(), ctx);
  }
};
