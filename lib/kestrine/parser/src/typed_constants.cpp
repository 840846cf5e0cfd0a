// Typed constant values: array constants `(1, 2)`, record constants `(X: 1; Y: 2)`,
// nested to any depth, and plain constant expressions, `(A + B) * 2` among them.
#include "kestrine/parser/parser.h"

namespace kestrine {

// Returns true for a plain expression and false for an empty, record or array constant. The
// enclosing call relies on this: `(1)` becomes a parenthesised expression, but `((1, 2))` an array
// with one element.
bool Parser::typed_constant() {
  if (!at(TokenKind::OpenParen)) {
    (void)constant_expression();
    return true;
  }
  ExprDepth depth(*this);
  // Nested parentheses recurse, so this guard bounds the stack; it consumes no token.
  if (depth.too_deep()) {
    Checkpoint node = start_node(NodeKind::ExprError);
    finish_node(node);
    return true;
  }
  // The kind stays open because `(` alone does not tell which of the four forms follows.
  Checkpoint node = start_node(NodeKind::None);
  uint32_t index = node.index();
  bump();
  if (at(TokenKind::CloseParen)) {
    bump();
    finish_node_as(node, NodeKind::EmptyConstant);
    return false;
  }
  // An identifier before a dot may start a qualified label or an expression, so one token of
  // lookahead cannot settle that case.
  bool record =
      at(TokenKind::Colon) ||
      (current_.is_ident_like() && (peek().kind == TokenKind::Colon ||
                                    (peek().kind == TokenKind::Dot && !is_not_field_label())));
  if (record) {
    while (current_.is_ident_like()) {
      record_constant_field();
      unwind_if_cancelled();
    }
    expect(TokenKind::CloseParen);
    finish_node_as(node, NodeKind::RecordConstant);
    return false;
  }
  bool plain = typed_constant();
  if (plain && at(TokenKind::CloseParen)) {
    bump();
    finish_node_as(node, NodeKind::ParenExpr);
    // The parenthesis may be just the first operand: in `(A + B) * 2` the finished node, named by
    // index, goes to operator_loop() as the left side.
    ParsedExpr operand{sema::ExprValue{}, index};
    if (at(TokenKind::OpenParen) || at(TokenKind::OpenBracket) || at(TokenKind::Dot) ||
        at(TokenKind::Caret))
      operand = selector_chain(std::move(operand));
    if (binary_operator() != sema::BinaryOp::None)
      (void)operator_loop(std::move(operand), 0);
    return true;
  }
  while (at(TokenKind::Comma)) {
    unwind_if_cancelled();
    bump();
    (void)typed_constant();
  }
  expect(TokenKind::CloseParen);
  finish_node_as(node, NodeKind::ArrayConstant);
  return false;
}

void Parser::record_constant_field() {
  Checkpoint node = start_node(NodeKind::RecordConstantField);
  (void)qualified_name(CompletionKind::member(MemberCompletion::FieldName));
  expect(TokenKind::Colon);
  (void)typed_constant();
  // The last field needs no semicolon; block-ending keywords are left for the callers to handle.
  switch (current_.kind) {
  case TokenKind::CloseParen:
  case TokenKind::Else:
  case TokenKind::End:
  case TokenKind::Except:
  case TokenKind::Finalization:
  case TokenKind::Finally:
  case TokenKind::Until: break;
  case TokenKind::Semicolon: bump(); break;
  default:
    if (at_cursor())
      kibitz_abort();
    error_expected(TokenKind::Semicolon);
    break;
  }
  finish_node(node);
}

} // namespace kestrine
