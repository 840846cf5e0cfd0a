// MSBuild `Condition` expressions: tokens, the expression tree and its parser.
//
// The language is the subset Delphi projects use: quoted strings, $(Name), integers,
// == != < <= > >=, !, and, or, parentheses, and the calls Exists() and
// HasTrailingSlash():
//
//   ('$(Platform)'=='Win32' and '$(Base)'=='true') or '$(Base_Win32)'!=''
//
// Evaluation against a property map is in `condition_eval.h`.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine::msbuild {

enum class ConditionTokenKind : unsigned char {
  Ident,
  Property,
  Str,
  Number,
  Not,
  And,
  Or,
  Eq,
  NotEq,
  Greater,
  GreaterEq,
  Less,
  LessEq,
  LParen,
  RParen,
  Comma,
  Other,
};

struct ConditionToken {
  ConditionTokenKind kind;
  /// Ident: the word; Property: the name, trimmed; Str: the text between the quotes;
  /// Number: the digits as written; Other: the character(s). Views into the condition.
  std::string_view text;
  bool closed = true;            // Str: whether the closing quote was there
  std::optional<int64_t> number; // Number: the value, none when it does not fit or is "-"
};

enum class InfixOp : unsigned char { Eq, NotEq, Less, LessEq, Greater, GreaterEq, And, Or };

/// A condition expression; children are owned.
struct MsbuildCondition {
  enum class Kind : unsigned char { String, Number, Property, Infix, Not, Call };
  Kind kind;
  std::string text;         // String: the quoted text; Property: the name; Call: the function name
  int64_t number = 0;       // Number
  InfixOp op = InfixOp::Eq; // Infix
  std::vector<MsbuildCondition> operands; // Infix: left, right; Not: one; Call: arguments
};

/// A parse failure; it carries no details.
struct ConditionParseError {};

/// Nesting deeper than this (parentheses, "!", call arguments) fails to parse.
inline constexpr int kMaxConditionDepth = 64;
/// Conditions of more tokens fail to parse; this bounds the depth of operator chains.
inline constexpr size_t kMaxConditionTokens = 1024;

namespace condition::lex {
/// The tokens of `text`; stops after `max_tokens` tokens.
std::vector<ConditionToken> tokenize(std::string_view text, size_t max_tokens = SIZE_MAX);
} // namespace condition::lex

namespace condition::parse {
/// Parses a whole condition; an empty text, a missing operand or closing parenthesis, a
/// bad number, too deep nesting or too many tokens, and tokens left over after a complete
/// expression all fail.
std::expected<MsbuildCondition, ConditionParseError> parse_condition(std::string_view text);
} // namespace condition::parse

} // namespace kestrine::msbuild
