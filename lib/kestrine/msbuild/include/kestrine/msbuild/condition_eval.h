// Evaluating MSBuild conditions against the properties of an evaluation.
//
//   eval_condition("'$(Config)'=='debug'", evaluator)  // true when Config is "Debug"
//
// Failures never escape `eval_condition`: it logs one warning on target
// "kestrine_msbuild::property::eval" and answers false.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "kestrine/msbuild/condition.h"
#include "kestrine/msbuild/property_eval.h"

namespace kestrine::msbuild {

struct ConditionEvalError {
  enum class Kind : unsigned char { TypeError, UnknownFunction };
  Kind kind;
  std::string text; // the message, or the function name as written

  /// `TypeError("Expect boolean condition")`, `UnknownFunction("Nope")`.
  std::string debug() const;
};

namespace property::eval {

std::expected<bool, ConditionEvalError> eval_bool(const MsbuildCondition &condition,
                                                  const PropertyEvaluator &evaluator);
std::expected<std::string, ConditionEvalError> eval_scalar(const MsbuildCondition &condition,
                                                           const PropertyEvaluator &evaluator);
/// Parses and evaluates; false (with a warning) on any failure.
bool eval_condition(std::string_view text, const PropertyEvaluator &evaluator);

} // namespace property::eval
} // namespace kestrine::msbuild
