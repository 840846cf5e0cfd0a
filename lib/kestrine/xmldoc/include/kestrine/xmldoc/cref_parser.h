// The recursive-descent parser from cref tokens to a `Cref`.
//
//   CrefParser p(*tokenize_cref("TList<T>.Add(T)"));
//   p.parse_cref()  // path [TList<T>, Add], signature (Type(T))
//
// Each step returns its value or a one-line message and moves past the tokens it used;
// the first failure ends the parse.
#pragma once

#include <cstddef>
#include <vector>

#include "kestrine/xmldoc/cref.h"
#include "kestrine/xmldoc/cref_token.h"

namespace kestrine::xmldoc {

class CrefParser {
public:
  /// Takes the tokens (ending with Eof) and starts on the first.
  explicit CrefParser(std::vector<CrefToken> tokens) : tokens_(std::move(tokens)) {}

  /// The whole token list as a Cref.
  Result<Cref> parse_cref();

  /// Takes the current token when it equals `token`; otherwise fails with
  /// "Expected <token>, got <current>".
  Result<CrefToken> expect(const CrefToken &token);
  Result<SimpleName> parse_simple_name();
  Result<std::vector<CompactText>> parse_type_param_names();
  Result<CrefName> parse_type_name();
  Result<CrefParamType> parse_param_type();

private:
  const CrefToken &current() const;
  void advance();
  Result<CompactText> expect_ident();

  std::vector<CrefToken> tokens_;
  size_t index_ = 0;
};

} // namespace kestrine::xmldoc
