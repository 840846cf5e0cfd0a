// Type-argument lists after a name in an expression: `TList<Integer>.Create`.
//
// Each argument is a (possibly dotted, possibly generic) type name or `string`/`file`,
// until the type grammar takes this over.
#include "kestrine/parser/parser.h"

namespace kestrine {

void Parser::type_argument_list(std::vector<Ty>& args) {
  Checkpoint node = start_node(NodeKind::TypeArgumentList);
  LexMode saved = lex_mode_;
  // Inside the brackets ">" never joins a following "="; a directive body keeps its mode.
  if (lex_mode_ != LexMode::Directive) lex_mode_ = LexMode::TypeParams;
  ++angle_depth_;
  expect(TokenKind::LessThan);
  for (;;) {
    unwind_if_cancelled();
    if (at(TokenKind::String) || at(TokenKind::File)) {
      bump();
    } else {
      Checkpoint name = start_node(NodeKind::NamePart);
      (void)identifier(IdentMode::Plain);
      while (at(TokenKind::Dot)) {
        bump();
        (void)identifier(IdentMode::Plain);
      }
      if (at(TokenKind::LessThan)) {
        std::vector<Ty> nested;
        type_argument_list(nested);
      }
      finish_node(name);
    }
    args.push_back(0);
    if (!at(TokenKind::Comma)) break;
    bump();
  }
  --angle_depth_;
  // The token after the closing ">" is scanned in the enclosing mode.
  if (angle_depth_ == 0) lex_mode_ = saved;
  expect(TokenKind::GreaterThan);
  finish_node(node);
}

} // namespace kestrine
