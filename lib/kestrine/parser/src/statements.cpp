// Statements.
//
// Until the statement grammar is in place, statements are passed over as balanced token
// runs: `begin`, `case` and `try` open a run that `end` closes, `repeat` one that `until`
// closes, and an `asm` block runs to its `end`.
#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
bool opens_end_block(TokenKind k) { return k == TokenKind::Begin || k == TokenKind::Case || k == TokenKind::Try; }
} // namespace

void Parser::skip_block() {
  // At an opener; consumes through its closer.
  std::vector<TokenKind> closers;
  do {
    unwind_if_cancelled();
    if (at(TokenKind::EndOfFile) || at_cursor()) return;
    TokenKind k = current_.kind;
    if (k == TokenKind::Asm) {
      bump();
      while (!at(TokenKind::End) && !at(TokenKind::EndOfFile) && !at_cursor()) bump();
      if (at(TokenKind::End)) bump();
      continue;
    }
    if (opens_end_block(k)) closers.push_back(TokenKind::End);
    else if (k == TokenKind::Repeat) closers.push_back(TokenKind::Until);
    else if (!closers.empty() && k == closers.back()) closers.pop_back();
    bump();
  } while (!closers.empty());
}

void Parser::statement() {
  for (;;) {
    unwind_if_cancelled();
    if (at(TokenKind::Semicolon) || at(TokenKind::End) || at(TokenKind::Finalization) ||
        at(TokenKind::EndOfFile) || at_cursor())
      return;
    if (opens_end_block(current_.kind) || at(TokenKind::Repeat) || at(TokenKind::Asm))
      skip_block();
    else
      bump();
  }
}

void Parser::compound_statement() {
  if (!at(TokenKind::Begin)) {
    expect(TokenKind::Begin);
    return;
  }
  skip_block();
}

void Parser::asm_statement() { skip_block(); }

ParsedExpr Parser::anonymous_method() {
  Checkpoint node = start_node(NodeKind::AnonymousMethod);
  bump();
  int parens = 0;
  while (!at(TokenKind::EndOfFile) && !at_cursor()) {
    if (parens == 0 && (at(TokenKind::Begin) || at(TokenKind::Asm))) break;
    if (at(TokenKind::OpenParen)) ++parens;
    if (at(TokenKind::CloseParen) && parens > 0) --parens;
    bump();
  }
  skip_block();
  TypedExpr v = skip_expr_sema() ? TypedExpr::unknown() : sema_.anonymous_method_value(0);
  return {std::move(v), finish_node(node)};
}

} // namespace kestrine
