// Attribute lists: `[Name]`, `[Name(Arg, Key = Value)]`, `[Target: Name, Other]`.
#include "kestrine/parser/parser.h"

namespace kestrine {

// Reads one bracketed list into the prelude, from the opening bracket on. Both declaration_prelude
// and this method leave earlier entries in place, so several lists in a row add up in the order
// they are written.
void Parser::attribute_list(DeclAttributes &prelude) {
  Checkpoint node = start_node(NodeKind::AttributeList);
  if (!at(TokenKind::OpenBracket)) {
    if (at_cursor())
      kibitz_abort();
    error_expected(TokenKind::OpenBracket);
    fatal("Expect open bracket token");
  }
  // Zero means not yet set, so with `[A][B]` the position of `[A]` is kept when the second list
  // arrives.
  if (prelude.first_bracket == 0)
    prelude.first_bracket = current_.start;
  bump();
  // A plain attribute also begins with a name, so only the colon after it shows that the name is a
  // target.
  if (current_.is_ident_like() && peek().kind == TokenKind::Colon) {
    Checkpoint target = start_node(NodeKind::AttributeTarget);
    (void)identifier(IdentMode::Plain);
    expect(TokenKind::Colon);
    finish_node(target);
  }
  for (;;) {
    unwind_if_cancelled();
    // Tested before an attribute is read, so that `[]` closes without adding an entry.
    if (at(TokenKind::CloseBracket)) {
      bump();
      break;
    }
    prelude.list.push_back(attribute());
    if (!list_continues(TokenKind::Comma, TokenKind::CloseBracket))
      break;
  }
  finish_node(node);
}

AttributeValue Parser::attribute() {
  if (completing_here())
    complete(CompletionKind::of(CompletionKind::Tag::Type,
                                static_cast<uint8_t>(TypeCompletion::Tag::TypeRef),
                                static_cast<uint8_t>(TypeRefContext::Tag::Attribute)));
  Checkpoint node = start_node(NodeKind::Attribute);
  Ty ty = named_type(TypeRefContext::of(TypeRefContext::Tag::Attribute), std::nullopt);
  std::vector<AttributeArg> args;
  // The parentheses are optional: `[Name]` is passed on with an empty argument list.
  if (at(TokenKind::OpenParen))
    args = attribute_args();
  finish_node(node);
  return sema_.make_attribute(ty, std::move(args));
}

std::vector<AttributeArg> Parser::attribute_args() {
  std::vector<AttributeArg> args;
  expect(TokenKind::OpenParen);
  for (;;) {
    unwind_if_cancelled();
    if (at(TokenKind::CloseParen)) {
      bump();
      break;
    }
    // The index is a uint8_t and is capped: after 256 arguments the next one gets 255, where a
    // plain cast would wrap to 0.
    args.push_back(attribute_arg(static_cast<uint8_t>(std::min<size_t>(args.size(), 255))));
    if (!list_continues(TokenKind::Comma, TokenKind::CloseParen))
      break;
  }
  return args;
}

AttributeArg Parser::attribute_arg(uint8_t index) {
  // In `Key = Value` the key is consumed for the tree and only the value reaches
  // make_attribute_arg. A name without `=` after it is left for the expression.
  if (current_.is_ident_like() && peek().kind == TokenKind::Equal) {
    (void)identifier(IdentMode::Plain);
    expect(TokenKind::Equal);
  }
  if (completing_here())
    complete(CompletionKind::of(CompletionKind::Tag::Argument, index));
  ParsedExpr v = constant_expression();
  return sema_.make_attribute_arg(v.value);
}

} // namespace kestrine
