// Values of analysed expressions: a type, a designated symbol and, for constant
// expressions, the folded value.
//
// The parser hands each complete sub-expression to `Sema` and gets a `TypedExpr` back;
// {$IF CompilerVersion >= 35} folds to a Boolean constant this way. `TypedExpr::unknown()`
// stands for an expression whose analysis was skipped or failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrine {

using Sym = uint32_t; ///< symbol id; 0 = none
using Ty = uint32_t;  ///< type id; 0 = unknown

/// A folded constant.
struct ConstValue {
  enum class Kind : uint8_t { Error, Boolean, Integer, Int64, Extended, String };
  Kind kind = Kind::Error;
  int64_t i = 0;      ///< Boolean (0/1), Integer, Int64
  double f = 0;       ///< Extended
  std::string s;      ///< String; the message of an Error

  static ConstValue error(std::string message = {}) { return {Kind::Error, 0, 0, std::move(message)}; }
  static ConstValue boolean(bool b) { return {Kind::Boolean, b ? 1 : 0, 0, {}}; }
  /// Integer when the value fits in 32 bits, else Int64.
  static ConstValue integer(int64_t v);
  static ConstValue extended(double v) { return {Kind::Extended, 0, v, {}}; }
  static ConstValue string(std::string v) { return {Kind::String, 0, 0, std::move(v)}; }

  bool is_ordinal() const { return kind == Kind::Integer || kind == Kind::Int64 || kind == Kind::Boolean; }
  bool is_numeric() const { return kind == Kind::Integer || kind == Kind::Int64 || kind == Kind::Extended; }
  double as_double() const { return kind == Kind::Extended ? f : static_cast<double>(i); }
  friend bool operator==(const ConstValue&, const ConstValue&) = default;
};

/// Special routines of {$IF} conditions.
enum class SpecialRoutine : uint8_t { Defined = 0, Declared = 1, SizeOf = 2, None = 3 };

struct TypedExpr {
  std::optional<ConstValue> value;
  Sym sym = 0;
  Ty ty = 0;
  bool callable = false;
  SpecialRoutine special = SpecialRoutine::None;

  static TypedExpr unknown() { return {}; }
  static TypedExpr constant(ConstValue v, Ty ty) { return {std::move(v), 0, ty, false, SpecialRoutine::None}; }
};

enum class BinOp : uint8_t {
  Add, Subtract, Multiply, Divide, Div, Mod, Equal, NotEqual, Less, LessEqual, Greater,
  GreaterEqual, Is, IsNot, As, In, NotIn, And, Or, Xor, Shl, Shr, None
};
enum class UnaryOp : uint8_t { Plus, Minus, AddressOf, Not, None };

/// Binding strength of a binary operator; higher binds tighter, 0 for None.
uint8_t precedence(BinOp op);

} // namespace kestrine
