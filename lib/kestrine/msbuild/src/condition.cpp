/*
 * Turns the text of an MSBuild condition into an owned expression tree in two passes. `tokenize`
 * cuts the text into views and reports no errors: stray characters become `Other`, and unusable
 * numbers carry no value. `parse_condition` then runs a precedence-climbing parser over the
 * tokens, which rejects both, and copies the text it keeps, so the tree does not depend on the
 * input staying alive. A failure travels up as an empty optional and ends the whole parse.
 */
#include "kestrine/msbuild/condition.h"

#include "support/unicode.h"
#include "support/ascii.h"

namespace kestrine::msbuild {

using K = ConditionTokenKind;

namespace condition::lex {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_word_start(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(char c) { return is_word_start(c) || is_digit(c) || c == '-'; }

// Gives none for an empty `digits` or a value outside int64_t. The caller strips sign and prefix
// and passes only digits valid in `base`.
std::optional<int64_t> number_value(std::string_view digits, int base, bool negative) {
  if (digits.empty())
    return std::nullopt;
  // Accumulate negatively so that the minimum value fits.
  int64_t value = 0;
  for (char c : digits) {
    int d = is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    // Tested before multiplying, since signed overflow is undefined. Division truncates toward
    // zero, which rounds this negative limit up: in base 10 with `value` at -922337203685477580, a
    // digit 8 still fits, while 9 moves the limit to -922337203685477579 and is refused.
    if (value < (INT64_MIN + d) / base)
      return std::nullopt;
    value = value * base - d;
  }
  if (negative)
    return value;
  // The minimum has no positive counterpart, so 9223372036854775808 is accepted only with a minus
  // sign.
  if (value == INT64_MIN)
    return std::nullopt;
  return -value;
}

ConditionToken token_of(K kind, std::string_view text, bool closed = true) {
  return ConditionToken{kind, text, closed, std::nullopt};
}

} // namespace

std::vector<ConditionToken> tokenize(std::string_view text, size_t max_tokens) {
  std::vector<ConditionToken> tokens;
  size_t pos = 0;
  // Past the end this gives a NUL, which matches none of the characters looked for, so look-ahead
  // needs no bounds check.
  auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  while (pos < text.size() && tokens.size() < max_tokens) {
    size_t next = pos;
    if (platform::is_unicode_space(platform::decode_utf8(text, next))) {
      pos = next;
      continue;
    }
    size_t start = pos;
    char c = text[pos];
    auto simple = [&](K kind, size_t len) {
      tokens.push_back(token_of(kind, text.substr(start, len)));
      pos += len;
    };
    switch (c) {
    case '!': at(pos + 1) == '=' ? simple(K::NotEq, 2) : simple(K::Not, 1); continue;
    case '<': at(pos + 1) == '=' ? simple(K::LessEq, 2) : simple(K::Less, 1); continue;
    case '>': at(pos + 1) == '=' ? simple(K::GreaterEq, 2) : simple(K::Greater, 1); continue;
    // A lone "=" is no operator; as `Other` it makes the parse fail.
    case '=': at(pos + 1) == '=' ? simple(K::Eq, 2) : simple(K::Other, 1); continue;
    case '(': simple(K::LParen, 1); continue;
    case ')': simple(K::RParen, 1); continue;
    case ',': simple(K::Comma, 1); continue;
    default: break;
    }
    if (c == '$') {
      if (at(pos + 1) != '(') {
        // "$" takes the character after it along.
        size_t end = pos + 1;
        if (end < text.size())
          platform::decode_utf8(text, end);
        simple(K::Other, end - pos);
        continue;
      }
      size_t close = text.find(')', pos + 2);
      size_t end = close == std::string_view::npos ? text.size() : close;
      tokens.push_back(
          token_of(K::Property, platform::trim_unicode_space(text.substr(pos + 2, end - pos - 2))));
      pos = close == std::string_view::npos ? text.size() : close + 1;
      continue;
    }
    if (c == '\'') {
      size_t close = text.find('\'', pos + 1);
      size_t end = close == std::string_view::npos ? text.size() : close;
      tokens.push_back(
          token_of(K::Str, text.substr(pos + 1, end - pos - 1), close != std::string_view::npos));
      pos = close == std::string_view::npos ? text.size() : close + 1;
      continue;
    }
    if (c == '-' || is_digit(c)) {
      ConditionToken token = token_of(K::Number, {});
      // Hex takes no sign: "-0x10" reads as the number "-0" followed by the word "x10".
      if (c == '0' && (at(pos + 1) == 'x' || at(pos + 1) == 'X')) {
        size_t end = pos + 2;
        while (end < text.size() && is_hex(text[end]))
          ++end;
        token.number = number_value(text.substr(pos + 2, end - pos - 2), 16, false);
        pos = end;
      } else {
        size_t end = pos + 1;
        while (end < text.size() && is_digit(text[end]))
          ++end;
        bool negative = c == '-';
        // `negative` counts as 1 in the length and so drops the sign: for "-12", `end - pos` is 3
        // and two digits are passed. A lone "-" passes none and gets no value.
        token.number =
            number_value(text.substr(negative ? pos + 1 : pos, end - pos - negative), 10, negative);
        pos = end;
      }
      token.text = text.substr(start, pos - start);
      tokens.push_back(token);
      continue;
    }
    if (is_word_start(c)) {
      size_t end = pos + 1;
      while (end < text.size() && is_word_char(text[end]))
        ++end;
      std::string_view word = text.substr(pos, end - pos);
      // The whole word is compared, so "order" stays an identifier, and so does "and-x", because
      // "-" continues a word.
      K kind = ascii_iequals(word, "and") ? K::And : ascii_iequals(word, "or") ? K::Or : K::Ident;
      simple(kind, end - pos);
      continue;
    }
    size_t end = pos;
    platform::decode_utf8(text, end);
    simple(K::Other, end - pos);
  }
  return tokens;
}

} // namespace condition::lex

namespace condition::parse {
namespace {

// The number is the binding strength, higher being tighter; none means the token cannot continue
// an expression.
std::optional<std::pair<InfixOp, int>> infix(K kind) {
  switch (kind) {
  case K::Eq: return std::pair{InfixOp::Eq, 3};
  case K::NotEq: return std::pair{InfixOp::NotEq, 3};
  case K::Less: return std::pair{InfixOp::Less, 3};
  case K::LessEq: return std::pair{InfixOp::LessEq, 3};
  case K::Greater: return std::pair{InfixOp::Greater, 3};
  case K::GreaterEq: return std::pair{InfixOp::GreaterEq, 3};
  case K::And: return std::pair{InfixOp::And, 2};
  case K::Or: return std::pair{InfixOp::Or, 1};
  default: return std::nullopt;
  }
}

// Higher than the infix operators, so "!" takes just the primary after it: !$(A) == 'x' groups as
// (!$(A)) == 'x'.
constexpr int kNotPrecedence = 4;

MsbuildCondition node_of(MsbuildCondition::Kind kind, std::string text = {}, int64_t number = 0) {
  return MsbuildCondition{kind, std::move(text), number, InfixOp::Eq, {}};
}

struct Parser {
  const std::vector<ConditionToken> &tokens;
  size_t pos = 0;
  int depth = 0;

  const ConditionToken *peek() const { return pos < tokens.size() ? &tokens[pos] : nullptr; }
  bool eat(K kind) {
    if (!peek() || peek()->kind != kind)
      return false;
    ++pos;
    return true;
  }

  std::optional<MsbuildCondition> expression(int min_precedence) {
    // Right operands count as well as parentheses. The outermost call is level 1, so a string
    // inside 63 parentheses parses and one inside 64 does not. Failing paths leave `depth` raised,
    // which is harmless only because nothing is parsed after a failure.
    if (++depth > kMaxConditionDepth)
      return std::nullopt;
    auto left = primary();
    if (!left)
      return std::nullopt;
    while (const ConditionToken *t = peek()) {
      auto op = infix(t->kind);
      if (!op || op->second < min_precedence)
        break;
      ++pos;
      // Asking for one level more leaves an equal operator to this loop, so 1 and 2 and 3 groups
      // as (1 and 2) and 3 without nesting deeper. In 1 or 2 and 3, the right side of "or" asks
      // for 2 and therefore takes the whole "and".
      auto right = expression(op->second + 1);
      if (!right)
        return std::nullopt;
      MsbuildCondition node = node_of(MsbuildCondition::Kind::Infix);
      node.op = op->first;
      node.operands.push_back(std::move(*left));
      node.operands.push_back(std::move(*right));
      left = std::move(node);
    }
    --depth;
    return left;
  }

  std::optional<MsbuildCondition> primary() {
    const ConditionToken *t = peek();
    if (!t)
      return std::nullopt;
    ++pos;
    using Kind = MsbuildCondition::Kind;
    switch (t->kind) {
    case K::Str: return node_of(Kind::String, std::string(t->text));
    case K::Property: return node_of(Kind::Property, std::string(t->text));
    case K::Number:
      if (!t->number)
        return std::nullopt;
      return node_of(Kind::Number, {}, *t->number);
    case K::Not: {
      auto operand = expression(kNotPrecedence);
      if (!operand)
        return std::nullopt;
      MsbuildCondition node = node_of(Kind::Not);
      node.operands.push_back(std::move(*operand));
      return node;
    }
    case K::LParen: {
      auto inner = expression(0);
      if (!inner || !eat(K::RParen))
        return std::nullopt;
      return inner;
    }
    // A bare word is not a value and needs "(" after it. The function name is kept as written and
    // not checked here.
    case K::Ident: {
      if (!eat(K::LParen))
        return std::nullopt;
      MsbuildCondition call = node_of(Kind::Call, std::string(t->text));
      if (eat(K::RParen))
        return call;
      // Each comma must be followed by another argument, so Exists('a',) fails in `expression`.
      for (;;) {
        auto arg = expression(0);
        if (!arg)
          return std::nullopt;
        call.operands.push_back(std::move(*arg));
        if (eat(K::RParen))
          return call;
        if (!eat(K::Comma))
          return std::nullopt;
      }
    }
    default: return std::nullopt;
    }
  }
};

} // namespace

std::expected<MsbuildCondition, ConditionParseError> parse_condition(std::string_view text) {
  // One token over the limit is enough to tell exactly 1024, which is accepted, from more, without
  // tokenizing the rest of a long text.
  std::vector<ConditionToken> tokens = lex::tokenize(text, kMaxConditionTokens + 1);
  if (tokens.size() > kMaxConditionTokens)
    return std::unexpected(ConditionParseError{});
  Parser parser{tokens};
  auto expr = parser.expression(0);
  // `expression` stops quietly at a token that is no infix operator, so 'a' 'b' yields a tree for
  // 'a' alone; the position check turns that into a failure.
  if (!expr || parser.pos != tokens.size())
    return std::unexpected(ConditionParseError{});
  return std::move(*expr);
}

} // namespace condition::parse
} // namespace kestrine::msbuild
