// Property declarations in structured types: index parameters, type, specifiers (kept as
// written for the documentation) and the default-array-property marker; redeclarations
// without a type.
#include "kestrine/parser/parser.h"

namespace kestrine {

// Parses a property from its keyword to the closing semicolon and enters it in the semantic model
// as it goes. The symbol is declared right after the name, so the specifiers that follow can refer
// to it; the type or indexed signature is set next, then the specifier text is kept. property_decl
// runs property_specifier until it returns false, and that calls property_accessor for the path
// after read or write. The recorded range reaches to the last semicolon.
void Parser::property_decl(DeclAttributes prelude, Checkpoint item, SourcePos class_pos) {
  // Position 0 means "not present": the range starts at the attributes if there are any, else at
  // the class keyword, else at the property keyword.
  SourcePos start = prelude.start() != 0 ? prelude.start()
                    : class_pos != 0     ? class_pos
                                         : current_.start;
  if (tree_)
    tree_->set_node_kind(item.index(), NodeKind::PropertyDecl);
  expect(TokenKind::Property);
  ParsedIdent name = identifier(IdentMode::Plain);
  if (name.at_cursor)
    relex_current();
  Sym sym = sema_.declare(prelude, name, DeclKind::Property, class_pos != 0 ? 1 : 0);
  std::vector<ParamDecl> params;
  bool indexed = at(TokenKind::OpenBracket);
  if (indexed) {
    Checkpoint node = start_node(NodeKind::PropertyIndexParams);
    bump();
    for (;;) {
      unwind_if_cancelled();
      // Checked before each group, so empty brackets and a semicolon just before the closing
      // bracket are accepted.
      if (at(TokenKind::CloseBracket)) {
        bump();
        break;
      }
      parameter_group(params, TokenKind::CloseBracket);
      if (!list_continues(TokenKind::Semicolon, TokenKind::CloseBracket))
        break;
    }
    finish_node(node);
  }
  Ty ty;
  Sym type_name = 0;
  if (at(TokenKind::Colon)) {
    // Marked before the annotation is parsed so that the type's spelling can be cut from the
    // source and kept beside the resolved type.
    TextMark mark = mark_type_name();
    ty = type_annotation(
        TypeCompletion::type_ref(TypeRefContext::of(TypeRefContext::Tag::Unspecified)));
    type_name = written_type_name(mark);
  } else {
    // No type is written, so the symbol is flagged and gets builtin_type_a. When the definition is
    // asked for on such a name, the context is pointed at what the current type's lookup finds, if
    // anything.
    sema_.add_sym_flags(sym, 1u << 2);
    if (name.at_cursor && kibitz_mode() == KibitzMode::Definition)
      if (Sym inherited = sema_.lookup_in_current_type(name.name.view()))
        sema_.kibitz_context().sym = inherited;
    ty = sema_.builtin_type_a();
  }
  if (indexed)
    sema_.set_property_signature(sym, params, ty);
  else
    sema_.set_sym_ty(sym, ty);
  sema_.keep_type_alias(sym, type_name, ty);
  TextMark specifiers = mark_current_token();
  // An index clause is taken only here, ahead of the other specifiers; property_specifier does not
  // know it and would end the list.
  if (current_.is_directive(DirectiveKeyword::Index))
    index_clause();
  repeat([&] { return property_specifier(sym); });
  sema_.keep_property_specifiers(sym, written_since(specifiers));
  SourcePos semicolon = at(TokenKind::Semicolon) ? current_.start : 0;
  expect(TokenKind::Semicolon);
  // After the semicolon this word marks the default property, as in "property Items[I: Integer]: T
  // read Get; default;". Before it, property_specifier reads the word as a default value. The end
  // then moves to the second semicolon.
  if (current_.is_directive(DirectiveKeyword::Default)) {
    bump();
    sema_.set_default_property(sym);
    semicolon = at(TokenKind::Semicolon) ? current_.start : 0;
    expect(TokenKind::Semicolon);
  }
  finish_declared_name(item, sym, start, semicolon, name.range.start, name.range.length);
}

// Returns true when it consumed a specifier and false to end the list, leaving the token in place.
bool Parser::property_specifier(Sym property) {
  if (at_cursor()) {
    if (completing_here())
      complete(CompletionKind::token_class(TokenClass::PropertySpecifier));
    return false;
  }
  if (!at(TokenKind::Directive))
    return false;
  using D = DirectiveKeyword;
  auto d = static_cast<D>(current_.sub_kind);
  if (d == D::DispId) {
    dispid_clause();
    return true;
  }
  NodeKind kind;
  // The kind is settled before a node is opened or a token consumed, so an unknown directive
  // leaves both tree and stream untouched.
  switch (d) {
  case D::Read: kind = NodeKind::PropertyRead; break;
  case D::Write: kind = NodeKind::PropertyWrite; break;
  case D::Stored: kind = NodeKind::PropertyStored; break;
  case D::Default: kind = NodeKind::PropertyDefault; break;
  case D::NoDefault: kind = NodeKind::PropertyNoDefault; break;
  case D::ReadOnly: kind = NodeKind::PropertyReadOnly; break;
  case D::WriteOnly: kind = NodeKind::PropertyWriteOnly; break;
  case D::Implements: kind = NodeKind::PropertyImplements; break;
  default: return false;
  }
  Checkpoint node = start_node(kind);
  bump();
  switch (d) {
  case D::Read:
  case D::Write: property_accessor(property); break;
  case D::Stored: (void)expression(0); break;
  case D::Default: (void)constant_expression(); break;
  case D::Implements:
    for (size_t count = 0;; ++count) {
      unwind_if_cancelled();
      // A comma right before the semicolon is accepted, but the first pass always parses a type.
      if (count > 0 && at(TokenKind::Semicolon))
        break;
      (void)named_type(TypeRefContext::of(TypeRefContext::Tag::Interface), std::nullopt);
      if (!at(TokenKind::Comma))
        break;
      bump();
    }
    break;
  default: break;
  }
  finish_node(node);
  return true;
}

// Reads a path such as FData.Items[0].X. Only the first name is looked up here, in the current
// type.
void Parser::property_accessor(Sym property) {
  auto accessor_completion = [&] {
    return CompletionKind::member(MemberCompletion::Accessor, property);
  };
  if (completing_here()) {
    sema_.kibitz_context().container = sema_.current_type();
    complete(accessor_completion());
  }
  Checkpoint node = start_node(NodeKind::NamePart);
  ParsedIdent name = identifier(IdentMode::Plain);
  if (name.at_cursor) {
    Sym accessor = sema_.lookup_in_current_type(name.name.view());
    if (accessor != 0)
      sema_.kibitz_context().sym = accessor;
    // Methods enter the seen set when declared and leave it after their body is parsed, so for one
    // still in it the parse goes on. Otherwise it stops here, except for hover.
    if (accessor != 0 && sema_.is_seen_id(accessor))
      relex_current();
    else if (mode_.has_cursor && kibitz_mode() != KibitzMode::Hover)
      kibitz_abort();
    else
      relex_current();
  }
  auto index_argument = [&] {
    if (!at(TokenKind::OpenBracket))
      return;
    bump();
    std::vector<sema::ExprValue> list;
    expression_list(TokenKind::Comma, TokenKind::CloseBracket, list);
    expect(TokenKind::CloseBracket);
  };
  index_argument();
  while (at(TokenKind::Dot)) {
    bump();
    if (completing_here())
      complete(accessor_completion());
    (void)identifier(IdentMode::Plain);
    index_argument();
  }
  finish_node(node);
}

} // namespace kestrine
