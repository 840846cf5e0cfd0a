// Speculative decisions over raw tokens, on a copy of the lexer.
#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {

class LookaheadScanner {
public:
  LookaheadScanner(const Lexer &lexer, uint32_t from, LexMode mode) : lexer_(lexer), mode_(mode) {
    lexer_.set_window(from, lexer.window_end());
    advance();
  }
  TokenKind kind() const { return kind_; }
  void advance() {
    for (;;) {
      ScannedToken t = lexer_.scan_token(mode_);
      if (t.kind == kNoToken) {
        kind_ = TokenKind::EndOfFile;
        return;
      }
      if (!is_trivia(t.kind)) {
        kind_ = t.kind;
        return;
      }
    }
  }
  bool ident_like() const {
    return kind_ == TokenKind::Ident || kind_ == TokenKind::EscapedIdent ||
           kind_ == TokenKind::Directive;
  }
  /// identifier {. identifier}; false when there is no first identifier. After a dot a
  /// reserved word is a name too (`System.string`).
  bool dotted_name() {
    if (!ident_like())
      return false;
    advance();
    while (kind_ == TokenKind::Dot) {
      advance();
      if (!ident_like() && !is_keyword(kind_))
        return false;
      advance();
    }
    return true;
  }
  /// `<` argument {, argument} `>`.
  bool type_args(int depth = 0) {
    if (kind_ != TokenKind::LessThan || depth > 32)
      return false;
    advance();
    for (;;) {
      if (kind_ == TokenKind::File || kind_ == TokenKind::String) {
        advance();
      } else if (!dotted_name()) {
        return false;
      }
      if (kind_ == TokenKind::LessThan && !type_args(depth + 1))
        return false;
      if (kind_ == TokenKind::Comma) {
        advance();
        continue;
      }
      if (kind_ != TokenKind::GreaterThan)
        return false;
      advance();
      return true;
    }
  }

private:
  Lexer lexer_;
  LexMode mode_;
  TokenKind kind_ = TokenKind::EndOfFile;
};

} // namespace

// The scanners start at the current token, which lies in the file the lexer reads unless
// a peek crossed into an include; then they give the plain answer.
bool Parser::is_not_subrange() {
  if (current_.offset > lexer_.window_end())
    return true;
  LookaheadScanner s(lexer_, current_.offset, LexMode::Normal);
  switch (s.kind()) {
  case TokenKind::DotDot:
  case TokenKind::Plus:
  case TokenKind::Minus:
  case TokenKind::IntegerLiteral:
  case TokenKind::StringLiteral: return false;
  default: break;
  }
  if (!s.dotted_name())
    return true;
  return s.kind() != TokenKind::OpenParen && s.kind() != TokenKind::DotDot;
}

bool Parser::is_not_field_label() {
  if (current_.offset > lexer_.window_end())
    return true;
  LookaheadScanner s(lexer_, current_.offset, LexMode::Normal);
  return !(s.dotted_name() && s.kind() == TokenKind::Colon);
}

bool Parser::is_not_type_args() {
  if (current_.offset > lexer_.window_end())
    return true;
  LookaheadScanner s(lexer_, current_.offset, LexMode::TypeParams);
  return !s.type_args();
}

} // namespace kestrine

namespace kestrine {

bool Parser::type_args_then_dot() {
  if (current_.offset > lexer_.window_end())
    return false;
  LookaheadScanner s(lexer_, current_.offset, LexMode::TypeParams);
  return s.type_args() && s.kind() == TokenKind::Dot;
}

} // namespace kestrine
