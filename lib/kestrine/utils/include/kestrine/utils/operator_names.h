// The names of Delphi class operators and the operator kind each one stands for.
//
// A `class operator Add` is stored under its internal name "&op_Addition"; both forms
// map to the same kind, ignoring ASCII letter case:
//
//   operator_names().find("ADD")                    -> OperatorKind::Add
//   operator_internal_names().find("&OP_ADDITION")  -> OperatorKind::Add
//   operator_internal_names().find("op_Addition")   -> OperatorKind::None
//
// Both tables are built on first use, once per process, and are read-only afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kestrine {

enum class OperatorKind : uint8_t {
  Implicit,
  Explicit,
  Negative,
  Positive,
  Inc,
  Dec,
  LogicalNot,
  Trunc,
  Round,
  In,
  Equal,
  NotEqual,
  GreaterThan,
  GreaterThanOrEqual,
  LessThan,
  LessThanOrEqual,
  Add,
  Subtract,
  Multiply,
  Divide,
  IntDivide,
  Modulus,
  LeftShift,
  RightShift,
  LogicalAnd,
  LogicalOr,
  LogicalXor,
  BitwiseAnd,
  BitwiseOr,
  BitwiseXor,
  True,
  False,
  OnesComplement,
  Initialize,
  Finalize,
  Assign,
  None, // no operator: what a failed lookup gives
};

constexpr size_t kOperatorKindCount = static_cast<size_t>(OperatorKind::None);

/// A map from operator name to kind; keys compare ignoring ASCII case.
class OperatorNameTable {
public:
  OperatorNameTable();
  ~OperatorNameTable();
  OperatorNameTable(const OperatorNameTable &) = delete;
  OperatorNameTable &operator=(const OperatorNameTable &) = delete;

  /// The kind named `name`, or OperatorKind::None. Does not allocate.
  OperatorKind find(std::string_view name) const;
  size_t size() const;
  /// Adds `name` (copied); a name present already keeps its kind.
  void insert(std::string_view name, OperatorKind kind);

private:
  struct Map;
  std::unique_ptr<Map> map_;
};

/// Declared names ("Implicit" ... "Assign") to kinds.
const OperatorNameTable &operator_names();
/// Internal names ("&op_Implicit" ... "&op_Assign") to kinds.
const OperatorNameTable &operator_internal_names();

/// The declared and the internal name of `kind` (not None), as in the tables.
std::string_view operator_declared_name(OperatorKind kind);
std::string_view operator_internal_name(OperatorKind kind);

} // namespace kestrine
