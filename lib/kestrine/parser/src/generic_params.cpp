// Generic type parameter lists after a declared name: `<K, V>`, `<T: class, constructor;
// U: IComparable<T>>`, read in the lexer mode where ">" never joins a following "=".
#include "kestrine/parser/parser.h"

namespace kestrine {

// Without a "<" nothing is consumed and no node is made, so callers can try this after any name.
std::vector<GenericParamGroupDecl> Parser::type_params() {
  std::vector<GenericParamGroupDecl> groups;
  if (!at(TokenKind::LessThan))
    return groups;
  Checkpoint node = start_node(NodeKind::GenericParamList);
  LexMode saved = lex_mode_;
  // The mode must change before the bump() below, which scans the first token inside the brackets.
  // Directive mode is kept as it is.
  if (lex_mode_ != LexMode::Directive)
    lex_mode_ = LexMode::TypeParams;
  // Counts nested angle brackets, so an inner list does not end the special mode while an outer
  // one is still open.
  ++angle_depth_;
  bump();
  bool closed = false;
  for (size_t semicolons = 0;; ++semicolons) {
    unwind_if_cancelled();
    // A semicolon directly before ">" is accepted as the end of the list; an empty "<>" is not,
    // since the first pass always parses a group.
    if (semicolons > 0 && at(TokenKind::GreaterThan)) {
      closed = true;
      break;
    }
    groups.push_back(type_param_group());
    if (at(TokenKind::Semicolon)) {
      bump();
      continue;
    }
    if (at(TokenKind::GreaterThan)) {
      closed = true;
      break;
    }
    if (at_cursor())
      kibitz_abort();
    error_expected(TokenKind::GreaterThan);
    break;
  }
  --angle_depth_;
  // The mode is reset while ">" is still current, so the bump() that passes it scans the next
  // token, such as "=", in the restored mode.
  if (angle_depth_ == 0)
    lex_mode_ = saved == LexMode::Directive ? saved : LexMode::Normal;
  // After an error the list was not closed, and the unexpected token stays for the caller.
  if (closed)
    bump();
  finish_node(node);
  return groups;
}

// Names joined by commas share one constraint set: "K, V: class" is a single group with two
// parameters and the constraint stored once.
GenericParamGroupDecl Parser::type_param_group() {
  Checkpoint node = start_node(NodeKind::GenericParamGroup);
  GenericParamGroupDecl group;
  for (size_t commas = 0;; ++commas) {
    unwind_if_cancelled();
    // A comma directly before ">" ends the group with no constraints.
    if (commas > 0 && at(TokenKind::GreaterThan)) {
      finish_node(node);
      return group;
    }
    Checkpoint param = start_node(NodeKind::GenericParam);
    GenericParamDecl decl;
    // The documentation comment's start and length are kept with the parameter and must be taken
    // before its attributes are read.
    if (auto doc = take_doc_block()) {
      decl.prelude.doc_start = doc->first;
      decl.prelude.doc_length = doc->second;
    }
    while (at(TokenKind::OpenBracket)) {
      unwind_if_cancelled();
      attribute_list(decl.prelude);
    }
    decl.name = identifier(IdentMode::Plain);
    finish_node(param);
    group.params.push_back(std::move(decl));
    if (!at(TokenKind::Comma))
      break;
    bump();
  }
  if (at(TokenKind::Colon))
    group.constraints = type_param_constraints();
  finish_node(node);
  return group;
}

GenericConstraintSet Parser::type_param_constraints() {
  Checkpoint node = start_node(NodeKind::GenericConstraintList);
  expect(TokenKind::Colon);
  GenericConstraintSet set;
  for (size_t commas = 0;; ++commas) {
    unwind_if_cancelled();
    // A comma directly before ";" ends the constraints; the ";" is left for type_params().
    if (commas > 0 && at(TokenKind::Semicolon))
      break;
    type_param_constraint(set);
    if (!at(TokenKind::Comma))
      break;
    bump();
  }
  finish_node(node);
  return set;
}

// Keyword constraints are stored as the source position of the word, one slot for each, so a
// repeated keyword overwrites the earlier position. Named types are appended to a list instead.
void Parser::type_param_constraint(GenericConstraintSet &set) {
  SourcePos *keyword = nullptr;
  switch (current_.kind) {
  case TokenKind::Class: keyword = &set.class_pos; break;
  case TokenKind::Constructor: keyword = &set.constructor_pos; break;
  case TokenKind::Record: keyword = &set.record_pos; break;
  case TokenKind::Interface: keyword = &set.interface_pos; break;
  default:
    // These words are directives and not reserved words, so they are tested before the identifier
    // branch, where they could be taken for type names.
    if (current_.is_directive(DirectiveKeyword::Unmanaged))
      keyword = &set.unmanaged_pos;
    else if (current_.is_directive(DirectiveKeyword::NonNull))
      keyword = &set.nonnull_pos;
    break;
  }
  if (keyword) {
    *keyword = current_.start;
    Checkpoint node = start_node(NodeKind::GenericConstraint);
    bump();
    finish_node(node);
    return;
  }
  if (current_.is_ident_like()) {
    Checkpoint node = start_node(NodeKind::GenericConstraint);
    set.types.push_back(
        named_type(TypeRefContext::of(TypeRefContext::Tag::TypeConstraint), std::nullopt));
    finish_node(node);
    return;
  }
  if (completing_here())
    complete(CompletionKind::of(CompletionKind::Tag::TypeParamConstraint));
  error_expected(types::ExpectedItem::Identifier);
}

} // namespace kestrine
