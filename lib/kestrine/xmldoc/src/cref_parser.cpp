/*
 * Parses a cref by recursive descent over a token list that is complete before parsing starts, so
 * a bad character is reported ahead of any grammar error. The methods share one index that only
 * moves forward, and they choose a branch by looking at the current token. The first error is
 * passed up unchanged and ends the parse. The accepted order is an optional dotted qualifier with
 * a bar, a dotted path, an optional signature, then the end of the tokens.
 */
#include "kestrine/xmldoc/cref_parser.h"

#include <algorithm>

namespace kestrine::xmldoc {

namespace {
// current() returns a reference to this once the tokens run out, so it has to outlive the parser.
const CrefToken kEof{CrefTokenKind::Eof, {}};
bool is(const CrefToken &t, CrefTokenKind k) { return t.kind == k; }
} // namespace

Result<Cref> Cref::parse(std::string_view text) {
  auto tokens = tokenize_cref(text);
  if (!tokens)
    return std::unexpected(std::move(tokens.error()));
  return CrefParser(std::move(*tokens)).parse_cref();
}

const CrefToken &CrefParser::current() const {
  return index_ < tokens_.size() ? tokens_[index_] : kEof;
}

void CrefParser::advance() {
  if (index_ < tokens_.size())
    ++index_;
}

// Callers pass empty text, which matches because the tokenizer leaves the text empty for every
// kind except Ident.
Result<CrefToken> CrefParser::expect(const CrefToken &token) {
  const CrefToken &cur = current();
  if (!(cur == token))
    return fail("Expected {}, got {}", display(token), display(cur));
  CrefToken taken = cur;
  advance();
  return taken;
}

Result<CompactText> CrefParser::expect_ident() {
  const CrefToken &cur = current();
  if (!is(cur, CrefTokenKind::Ident))
    return fail("Expected identifier, got {}", display(cur));
  CompactText text(cur.text);
  advance();
  return text;
}

Result<Cref> CrefParser::parse_cref() {
  Cref cref;
  // A qualifier and a path both start with dotted identifiers, so the tokens are searched for a
  // bar before any is consumed. "System.Classes|TList.Add" gives the qualifier "System.Classes"
  // and the path TList, Add. A bar further along also selects this branch, so "A(B|C)" fails with
  // "Expected Bar, got LParen".
  bool has_bar = std::any_of(tokens_.begin(), tokens_.end(),
                             [](const CrefToken &t) { return is(t, CrefTokenKind::Bar); });
  if (has_bar) {
    auto first = expect_ident();
    if (!first)
      return std::unexpected(std::move(first.error()));
    std::string qualifier(first->view());
    while (is(current(), CrefTokenKind::Dot)) {
      advance();
      auto next = expect_ident();
      if (!next)
        return std::unexpected(std::move(next.error()));
      qualifier += '.';
      qualifier += next->view();
    }
    if (auto bar = expect({CrefTokenKind::Bar, {}}); !bar)
      return std::unexpected(std::move(bar.error()));
    cref.unit_qualifier = std::move(qualifier);
  }

  auto first = parse_simple_name();
  if (!first)
    return std::unexpected(std::move(first.error()));
  cref.path.push_back(std::move(*first));
  while (is(current(), CrefTokenKind::Dot)) {
    advance();
    auto next = parse_simple_name();
    if (!next)
      return std::unexpected(std::move(next.error()));
    cref.path.push_back(std::move(*next));
  }

  // "Foo" leaves the signature unset, while "Foo()" sets one with no parameters. A result type is
  // read only after the closing parenthesis, so "Foo~Integer" fails at the final check with
  // "Expected Eof, got Tilde".
  if (is(current(), CrefTokenKind::LParen)) {
    advance();
    Signature sig;
    if (!is(current(), CrefTokenKind::RParen)) {
      auto param = parse_param_type();
      if (!param)
        return std::unexpected(std::move(param.error()));
      sig.param_types.push_back(std::move(*param));
      while (is(current(), CrefTokenKind::Comma)) {
        // A comma must be followed by another type: "F(A,)" fails with "Expected identifier, got
        // RParen".
        advance();
        auto more = parse_param_type();
        if (!more)
          return std::unexpected(std::move(more.error()));
        sig.param_types.push_back(std::move(*more));
      }
    }
    if (auto close = expect({CrefTokenKind::RParen, {}}); !close)
      return std::unexpected(std::move(close.error()));
    if (is(current(), CrefTokenKind::Tilde)) {
      advance();
      auto result = parse_type_name();
      if (!result)
        return std::unexpected(std::move(result.error()));
      sig.result_type = std::move(*result);
    }
    cref.signature = std::move(sig);
  }

  // Without this check, leftover tokens would be dropped silently; "A)" would parse as plain A.
  if (auto end = expect(kEof); !end)
    return std::unexpected(std::move(end.error()));
  return cref;
}

Result<SimpleName> CrefParser::parse_simple_name() {
  auto ident = expect_ident();
  if (!ident)
    return std::unexpected(std::move(ident.error()));
  SimpleName name{std::move(*ident), std::nullopt};
  // The kind is saved before advancing because the closing token has to match it: "List<T}" fails
  // with "Expected RAngle, got RBrace".
  CrefTokenKind open = current().kind;
  if (open == CrefTokenKind::LAngle || open == CrefTokenKind::LBrace) {
    advance();
    auto params = parse_type_param_names();
    if (!params)
      return std::unexpected(std::move(params.error()));
    bool angle = open == CrefTokenKind::LAngle;
    auto close = expect({angle ? CrefTokenKind::RAngle : CrefTokenKind::RBrace, {}});
    if (!close)
      return std::unexpected(std::move(close.error()));
    name.type_param_list =
        TypeParamList{angle ? TypeParamStyle::Angle : TypeParamStyle::Brace, std::move(*params)};
  }
  return name;
}

// Needs at least one name, so "List<>" is an error. The entries are bare identifiers and cannot
// nest: "List<List<T>>" stops at the second LAngle.
Result<std::vector<CompactText>> CrefParser::parse_type_param_names() {
  std::vector<CompactText> names;
  auto first = expect_ident();
  if (!first)
    return std::unexpected(std::move(first.error()));
  names.push_back(std::move(*first));
  while (is(current(), CrefTokenKind::Comma)) {
    advance();
    auto next = expect_ident();
    if (!next)
      return std::unexpected(std::move(next.error()));
    names.push_back(std::move(*next));
  }
  return names;
}

Result<CrefName> CrefParser::parse_type_name() {
  std::vector<SimpleName> names;
  auto first = parse_simple_name();
  if (!first)
    return std::unexpected(std::move(first.error()));
  names.push_back(std::move(*first));
  while (is(current(), CrefTokenKind::Dot)) {
    advance();
    auto next = parse_simple_name();
    if (!next)
      return std::unexpected(std::move(next.error()));
    names.push_back(std::move(*next));
  }
  // A lone name becomes Simple, so a Qualified built here holds two or more names.
  if (names.size() == 1)
    return CrefName{CrefName::Simple{std::move(names[0])}};
  return CrefName{CrefName::Qualified{std::move(names)}};
}

Result<CrefParamType> CrefParser::parse_param_type() {
  const CrefToken &cur = current();
  if (is(cur, CrefTokenKind::Array)) {
    advance();
    if (auto of = expect({CrefTokenKind::Of, {}}); !of)
      return std::unexpected(std::move(of.error()));
    // "array of const" has no element type and becomes Variant. Otherwise a type name must follow,
    // so "array of array of X" is rejected at the second Array token.
    if (is(current(), CrefTokenKind::Const)) {
      advance();
      return CrefParamType{CrefParamType::Variant{}};
    }
    auto element = parse_type_name();
    if (!element)
      return std::unexpected(std::move(element.error()));
    return CrefParamType{CrefParamType::OpenArray{std::move(*element)}};
  }
  // The tokenizer has no kind for void, so it is recognised here by its spelling, ignoring ASCII
  // case. The size test comes first and keeps the indexing within the four characters. A result
  // type does not go through this test.
  if (is(cur, CrefTokenKind::Ident) && cur.text.size() == 4) {
    bool is_void = true;
    for (size_t i = 0; i < 4; ++i) {
      char c = cur.text[i];
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
      if (c != "void"[i])
        is_void = false;
    }
    if (is_void) {
      advance();
      return CrefParamType{CrefParamType::Void{}};
    }
  }
  auto name = parse_type_name();
  if (!name)
    return std::unexpected(std::move(name.error()));
  return CrefParamType{CrefParamType::Type{std::move(*name)}};
}

} // namespace kestrine::xmldoc
