/*
 * Maps class operators to and from two spellings, one for source and one for storage, by
 * forwarding to shared lookup functions; None yields an empty view without reaching them.
 */
#include "kestrine/types/class_operator.h"

namespace kestrine::types {

ClassOperator class_operator_from_source_name(std::string_view name) {
  return operator_names().find(name);
}
ClassOperator class_operator_from_stored_name(std::string_view name) {
  return operator_internal_names().find(name);
}
std::string_view class_operator_source_name(ClassOperator op) {
  return op == ClassOperator::None ? std::string_view() : operator_declared_name(op);
}
std::string_view class_operator_stored_name(ClassOperator op) {
  return op == ClassOperator::None ? std::string_view() : operator_internal_name(op);
}

} // namespace kestrine::types
