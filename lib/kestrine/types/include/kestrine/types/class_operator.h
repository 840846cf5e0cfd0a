// The operators a class or record may declare with `class operator`: codes 0 to 35, each
// with the name written in source and the name the method is stored under; 36 is none.
//
//   class_operator_from_source_name("add")          == ClassOperator::Add (16)
//   class_operator_stored_name(ClassOperator::Add)  == "&op_Addition"
//   class_operator_from_stored_name("Foo")          == ClassOperator::None (36)
//
// The table is the utilities' operator-name table (built once, shared by all threads);
// these are the language model's names for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "kestrine/utils/operator_names.h"

namespace kestrine::types {

using ClassOperator = kestrine::OperatorKind;
inline constexpr uint8_t kClassOperatorCount = 36;

/// The code of a source name, ignoring ASCII case; None when unknown. Does not allocate.
ClassOperator class_operator_from_source_name(std::string_view name);
/// The code of a stored name ("&op_Addition"), ignoring ASCII case; None when unknown.
ClassOperator class_operator_from_stored_name(std::string_view name);
/// "Add"; empty for None.
std::string_view class_operator_source_name(ClassOperator op);
/// "&op_Addition"; empty for None.
std::string_view class_operator_stored_name(ClassOperator op);
/// Implicit and Explicit: their overloads differ by result type.
constexpr bool class_operator_is_conversion(ClassOperator op) {
  return op == ClassOperator::Implicit || op == ClassOperator::Explicit;
}
/// 0 for Implicit, 1 for Explicit, 2 for any other code.
constexpr uint8_t class_operator_conversion_kind(ClassOperator op) {
  return op == ClassOperator::Implicit ? 0 : op == ClassOperator::Explicit ? 1 : 2;
}

} // namespace kestrine::types
