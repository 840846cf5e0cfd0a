// Formal parameter lists: `(` groups separated by `;` `)`, each group attributes,
// modifier, names, type and default value. Property index parameters use the groups
// between `[` and `]`.
#include <string>
#include <string_view>

#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
// Attribute lists before a group or a name; a pending documentation comment is dropped.
void parameter_attributes(Parser &p, DeclAttributes &prelude) {
  (void)p.take_doc_block();
  while (p.at(TokenKind::OpenBracket)) {
    p.unwind_if_cancelled();
    p.attribute_list(prelude);
  }
}

} // namespace

std::vector<ParamDecl> Parser::formal_parameters() {
  Checkpoint node = start_node(NodeKind::FormalParameters);
  expect(TokenKind::OpenParen);
  std::vector<ParamDecl> params;
  for (;;) {
    unwind_if_cancelled();
    if (at(TokenKind::CloseParen)) {
      bump();
      break;
    }
    parameter_group(params, TokenKind::CloseParen);
    if (!list_continues(TokenKind::Semicolon, TokenKind::CloseParen))
      break;
  }
  finish_node(node);
  return params;
}

// Appends one entry per name first and fills in type and default afterwards, because these are
// written after the last name. The closing token is left for the caller.
void Parser::parameter_group(std::vector<ParamDecl> &params, TokenKind closing) {
  Checkpoint node = start_node(NodeKind::ParameterGroup);
  DeclAttributes group;
  parameter_attributes(*this, group);
  ParamModifier modifier = ParamModifier::None;
  if (at(TokenKind::Const)) {
    modifier = ParamModifier::Const;
    bump();
  } else if (at(TokenKind::Var)) {
    modifier = ParamModifier::Var;
    bump();
  } else if (current_.is_directive(DirectiveKeyword::Out)) {
    modifier = ParamModifier::Out;
    bump();
  } else if (completing_here()) {
    complete(CompletionKind::token_class(TokenClass::ParamModifier));
  }
  // Marks where this group begins in the shared list. With two parameters already present, "C, D:
  // Integer" sets it to 2, and the loop at the end touches entries 2 and 3 only.
  size_t first = params.size();
  for (size_t commas = 0;; ++commas) {
    unwind_if_cancelled();
    // A comma directly before the closing token ends the group without adding a nameless
    // parameter.
    if (commas > 0 && at(closing))
      break;
    Checkpoint name_node = start_node(NodeKind::ParameterName);
    DeclAttributes own;
    parameter_attributes(*this, own);
    ParamDecl decl;
    // Attributes written before the modifier go to the first name only; clearing the list keeps
    // later names from receiving them. A name's own attributes follow.
    decl.attributes = std::move(group.list);
    group.list.clear();
    for (AttributeValue &a : own.list)
      decl.attributes.push_back(std::move(a));
    decl.name = identifier(IdentMode::Plain);
    if (decl.name.at_cursor)
      relex_current();
    decl.modifier = modifier;
    finish_node(name_node);
    params.push_back(std::move(decl));
    if (!at(TokenKind::Comma))
      break;
    bump();
  }
  // These values stand for a parameter without a type annotation, as in "const Buf".
  Ty ty = sema_.builtin_type_a();
  Sym type_name = 0;
  if (at(TokenKind::Colon)) {
    // The mark is set before the annotation is parsed, so that the type name can be taken
    // afterwards as it was written.
    TextMark mark = mark_type_name();
    ty = type_annotation(TypeCompletion::of(TypeCompletion::Tag::ParamType));
    type_name = written_type_name(mark);
  }
  std::optional<sema::ExprValue> default_value;
  std::string default_text;
  if (at(TokenKind::Equal)) {
    TextMark mark = text_mark();
    default_value = const_initializer();
    default_text = written_since(mark);
  }
  // Every name in the group gets its own copy of the type and default; earlier groups stay
  // untouched.
  for (size_t i = first; i < params.size(); ++i) {
    params[i].ty = ty;
    params[i].type_name = type_name;
    params[i].default_value = default_value;
    params[i].default_text = default_text;
  }
  finish_node(node);
}

} // namespace kestrine
