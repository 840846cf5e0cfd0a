/*
 * Turns the text of a condition into a yes or no against a set of properties. eval_condition
 * parses the text into a tree, eval_bool walks the nodes that yield true or false, and eval_scalar
 * yields the strings that comparisons and function arguments work on. Errors travel up as
 * std::expected values and end in eval_condition, which logs a warning and answers false, so its
 * callers see a plain bool.
 */
#include "kestrine/msbuild/condition_eval.h"

#include "support/ascii.h"
#include "support/debug_quoted.h"
#include "support/log.h"

namespace kestrine::msbuild {

namespace {

constexpr std::string_view kLogTarget = "kestrine_msbuild::property::eval";

std::unexpected<ConditionEvalError> type_error(std::string message) {
  return std::unexpected(
      ConditionEvalError{ConditionEvalError::Kind::TypeError, std::move(message)});
}

// An optional sign and one or more digits, nothing else.
std::optional<int64_t> read_integer(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty())
    return std::nullopt;
  int64_t value = 0; // accumulated negatively so that the minimum fits
  for (char c : s) {
    if (c < '0' || c > '9')
      return std::nullopt;
    int d = c - '0';
    // Tests before multiplying, since signed overflow is undefined. For a last digit 8 the bound
    // is -922337203685477580, which still lets 9223372036854775808 accumulate; for a last digit 9
    // it is -922337203685477579, so that value is refused.
    if (value < (INT64_MIN + d) / 10)
      return std::nullopt;
    value = value * 10 - d;
  }
  if (negative)
    return value;
  // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign is out of
  // range.
  if (value == INT64_MIN)
    return std::nullopt;
  return -value;
}

} // namespace

std::string ConditionEvalError::debug() const {
  return fmt::format("{}({})", kind == Kind::TypeError ? "TypeError" : "UnknownFunction",
                     debug_quoted(text));
}

namespace property::eval {

using Kind = MsbuildCondition::Kind;

std::expected<std::string, ConditionEvalError> eval_scalar(const MsbuildCondition &c,
                                                           const PropertyEvaluator &ev) {
  switch (c.kind) {
  case Kind::String: return ev.expand(c.text);
  // Hexadecimal literals come out in decimal here, which makes `0x10 == '16'` true.
  case Kind::Number: return fmt::format("{}", c.number);
  case Kind::Property: {
    const std::string *value = ev.lookup(c.text);
    return value ? *value : std::string();
  }
  default: return type_error("expected scalar operand");
  }
}

std::expected<bool, ConditionEvalError> eval_bool(const MsbuildCondition &c,
                                                  const PropertyEvaluator &ev) {
  switch (c.kind) {
  case Kind::Infix: {
    const MsbuildCondition &left = c.operands[0];
    const MsbuildCondition &right = c.operands[1];
    switch (c.op) {
    case InfixOp::And: {
      auto l = eval_bool(left, ev);
      // A false or failed left side ends the evaluation, so an error to the right of a false `and`
      // goes unreported.
      if (!l || !*l)
        return l;
      return eval_bool(right, ev);
    }
    case InfixOp::Or: {
      auto l = eval_bool(left, ev);
      if (!l || *l)
        return l;
      return eval_bool(right, ev);
    }
    case InfixOp::Eq:
    case InfixOp::NotEq: {
      auto l = eval_scalar(left, ev);
      if (!l)
        return std::unexpected(l.error());
      auto r = eval_scalar(right, ev);
      if (!r)
        return std::unexpected(r.error());
      // Comparing the outcome with the operator inverts it for `!=`. Numbers are compared as text
      // too, so '01' and 1 differ.
      return ascii_iequals(*l, *r) == (c.op == InfixOp::Eq);
    }
    // The ordering operators need both sides to read as integers: '10' < '9' is false because 10
    // is compared with 9, and ' 5' is an error because spaces are not trimmed.
    default: {
      auto l = eval_scalar(left, ev);
      if (!l)
        return std::unexpected(l.error());
      auto r = eval_scalar(right, ev);
      if (!r)
        return std::unexpected(r.error());
      auto a = read_integer(*l), b = read_integer(*r);
      if (!a || !b)
        return type_error("expected numeric operand");
      switch (c.op) {
      case InfixOp::Less: return *a < *b;
      case InfixOp::LessEq: return *a <= *b;
      case InfixOp::Greater: return *a > *b;
      default: return *a >= *b;
      }
    }
    }
  }
  case Kind::Not: {
    auto v = eval_bool(c.operands[0], ev);
    if (!v)
      return v;
    return !*v;
  }
  case Kind::Call: {
    if (ascii_iequals(c.text, "HasTrailingSlash")) {
      if (c.operands.size() != 1)
        return type_error("HasTrailingSlash expects single argument.");
      auto arg = eval_scalar(c.operands[0], ev);
      if (!arg)
        return std::unexpected(arg.error());
      return !arg->empty() && (arg->back() == '\\' || arg->back() == '/');
    }
    if (ascii_iequals(c.text, "Exists")) {
      if (c.operands.size() != 1)
        return type_error("Exists expects single argument.");
      auto arg = eval_scalar(c.operands[0], ev);
      if (!arg)
        return std::unexpected(arg.error());
      return ev.file_system().exists(ev.resolve_path(*arg));
    }
    // Arguments of an unknown function are not evaluated, and the error surfaces only if
    // evaluation gets this far: a true left side of `or` hides it.
    return std::unexpected(ConditionEvalError{ConditionEvalError::Kind::UnknownFunction, c.text});
  }
  default: return type_error("Expect boolean condition");
  }
}

bool eval_condition(std::string_view text, const PropertyEvaluator &ev) {
  auto parsed = condition::parse::parse_condition(text);
  if (!parsed) {
    log::warn(kLogTarget, "Failed to parse condition `{}` in {}", text, ev.current_file());
    return false;
  }
  auto value = eval_bool(*parsed, ev);
  if (!value) {
    if (log_enabled(Level::Warn, kLogTarget))
      log::event(Level::Warn, kLogTarget,
                 "Failed to evaluate the condition. " + value.error().debug(),
                 {{"condition", std::string(text)}});
    return false;
  }
  return *value;
}

} // namespace property::eval
} // namespace kestrine::msbuild
