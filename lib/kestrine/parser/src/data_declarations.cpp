// The items of data sections: variables, fields, constants, resource strings and type
// declarations, with their hint directives and initializers.
#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
// Attributes belong to the range of their declaration, so a start recorded in the prelude wins
// over the current token. A prelude start of 0 means that there is none.
SourcePos decl_start(const DeclAttributes &prelude, SourcePos current) {
  SourcePos s = prelude.start();
  return s != 0 ? s : current;
}
} // namespace

// Reads hint directives until hint_directive finds none and returns them as a bit set, which is 0
// when nothing was written. Each result is a bit number: results 0 and 2 give 1 | 4 = 5.
uint16_t Parser::hint_flags() {
  uint16_t flags = 0;
  for (;;) {
    // Asked on each turn, because another hint can be completed after one that is already written.
    if (completing_here())
      complete(CompletionKind::token_class(TokenClass::HintDirective));
    auto bit = hint_directive();
    if (!bit)
      return flags;
    flags |= static_cast<uint16_t>(1u << *bit);
  }
}

// Used for untyped constants and resource strings, whose value the caller stores on the symbol.
// The `=` is part of the Initializer node.
sema::ExprValue Parser::const_initializer() {
  Checkpoint node = start_node(NodeKind::Initializer);
  expect(TokenKind::Equal);
  ParsedExpr v = constant_expression();
  finish_node(node);
  return std::move(v.value);
}

// Only checks the syntax and builds the node here: the result of typed_constant is dropped, and no
// constant value is stored for the symbol.
void Parser::typed_const_initializer() {
  Checkpoint node = start_node(NodeKind::Initializer);
  expect(TokenKind::Equal);
  (void)typed_constant();
  finish_node(node);
}

namespace {
// Several names: each its own name as location range; one name: the declaration range.
void finish_names(Parser &p, Sema &sema, Checkpoint &item, const std::vector<ParsedIdent> &names,
                  const std::vector<Sym> &syms, SourcePos start, SourcePos semicolon,
                  uint16_t flags) {
  // names and syms run in parallel, one symbol for each name, so index i means the same
  // declaration in both.
  if (syms.size() == 1) {
    sema.add_sym_flags(syms[0], flags);
    p.finish_declared_name(item, syms[0], start, semicolon, names[0].range.start,
                           names[0].range.length);
    return;
  }
  for (size_t i = 0; i < syms.size(); ++i) {
    const TextSpan &r = names[i].range;
    // The whole range and the name range are the same here: a name at 10 with length 3 is recorded
    // as 10 to 13, with neither the type nor the semicolon.
    sema.record_sym_location(syms[i], r.start, r.start + r.length, r.start, r.length);
    sema.add_sym_flags(syms[i], flags);
  }
  p.finish_node(item);
}
} // namespace

// Declares the names first and gives them their type afterwards, because `a, b: T` shows the type
// only after the last name. The symbols then share one type and one set of hint flags.
void Parser::var_decl(DeclKind kind, DeclAttributes prelude, Checkpoint item) {
  if (tree_)
    tree_->set_node_kind(item.index(), NodeKind::VarDecl);
  // Has to be read before declared_names moves past the first name.
  SourcePos start = decl_start(prelude, current_.start);
  std::vector<ParsedIdent> names = declared_names();
  std::vector<Sym> syms;
  for (const ParsedIdent &n : names)
    syms.push_back(sema_.declare(prelude, n, kind));
  // The mark is set before the type is parsed and written_type_name uses it afterwards, so these
  // three steps must keep their order.
  TextMark mark = mark_type_name();
  Ty ty = type_annotation(TypeCompletion::of(TypeCompletion::Tag::Type));
  Sym type_name = written_type_name(mark);
  // The expression after `absolute` is parsed for its syntax and its result is dropped.
  if (current_.is_directive(DirectiveKeyword::Absolute)) {
    bump();
    (void)expression(0);
  }
  for (Sym s : syms) {
    sema_.set_sym_ty(s, ty);
    sema_.keep_type_alias(s, type_name, ty);
  }
  // Hints are accepted on both sides of the initializer, and the second call adds its bits to
  // those of the first.
  uint16_t flags = hint_flags();
  if (at(TokenKind::Equal))
    typed_const_initializer();
  flags |= hint_flags();
  SourcePos semicolon = decl_semicolon();
  finish_names(*this, sema_, item, names, syms, start, semicolon, flags);
}

// Works like var_decl, but takes no `absolute` clause and no initializer, and lets member_end
// decide whether a semicolon is required.
void Parser::field_decl(uint8_t field_kind, DeclAttributes prelude, Checkpoint item) {
  if (tree_)
    tree_->set_node_kind(item.index(), NodeKind::FieldDecl);
  SourcePos start = decl_start(prelude, current_.start);
  std::vector<ParsedIdent> names = declared_names();
  std::vector<Sym> syms;
  // Field kinds 2 and 3 are the ones declared with the class field argument set.
  bool class_field = field_kind == 2 || field_kind == 3;
  for (const ParsedIdent &n : names)
    syms.push_back(sema_.declare(prelude, n, DeclKind::Field, class_field));
  TextMark mark = mark_type_name();
  Ty ty = type_annotation(TypeCompletion::of(TypeCompletion::Tag::Type));
  Sym type_name = written_type_name(mark);
  uint16_t flags = hint_flags();
  for (Sym s : syms) {
    sema_.set_sym_ty(s, ty);
    sema_.keep_type_alias(s, type_name, ty);
  }
  // The last field before `end` or `)` may go without a semicolon; the position is then 0.
  SourcePos semicolon = member_end();
  finish_names(*this, sema_, item, names, syms, start, semicolon, flags);
}

// The token after the name picks the form: `A = 1` takes its type from the value, while `A: T = 1`
// takes the written type and stores no value on the symbol.
void Parser::const_decl(DeclAttributes prelude, Checkpoint item) {
  if (tree_)
    tree_->set_node_kind(item.index(), NodeKind::ConstDecl);
  SourcePos start = decl_start(prelude, current_.start);
  ParsedIdent name = identifier(IdentMode::Plain);
  // The current token is read again before it is used to choose between the two forms.
  if (name.at_cursor)
    relex_current();
  Sym sym;
  if (!at(TokenKind::Colon)) {
    // The value is parsed before the name is declared, so the new constant does not exist yet
    // while its own initializer is read.
    sema::ExprValue value = const_initializer();
    sym = sema_.declare(prelude, name, DeclKind::Const);
    sema_.set_sym_ty(sym, sema_.expr_type(value));
    sema_.set_constant_value(sym, value);
  } else {
    // Here the symbol comes first, since the type is set on it before the initializer is parsed.
    sym = sema_.declare(prelude, name, DeclKind::TypedConst);
    sema_.set_sym_ty(sym, type_annotation(TypeCompletion::of(TypeCompletion::Tag::Type)));
    typed_const_initializer();
  }
  sema_.add_sym_flags(sym, hint_flags());
  SourcePos semicolon = decl_semicolon();
  finish_declared_name(item, sym, start, semicolon, name.range.start, name.range.length);
}

// Unlike an untyped constant, the name is declared before its value is parsed, and its type is
// fixed instead of being taken from the expression.
void Parser::resourcestring_decl(DeclAttributes prelude, Checkpoint item) {
  if (tree_)
    tree_->set_node_kind(item.index(), NodeKind::ResourceStringDecl);
  SourcePos start = decl_start(prelude, current_.start);
  ParsedIdent name = identifier(IdentMode::Plain);
  Sym sym = sema_.declare(prelude, name, DeclKind::ResourceString);
  sema::ExprValue value = const_initializer();
  sema_.set_sym_ty(sym, sema_.builtin_type_b());
  sema_.set_constant_value(sym, value);
  sema_.add_sym_flags(sym, hint_flags());
  SourcePos semicolon = decl_semicolon();
  finish_declared_name(item, sym, start, semicolon, name.range.start, name.range.length);
}

// Completes an earlier forward declaration of the same name and arity if complete_forward_type
// finds one, and otherwise declares a new symbol. The symbol exists before the type expression is
// parsed, which lets the body refer to the type being declared.
void Parser::type_decl(DeclContext context, DeclAttributes prelude, Checkpoint item) {
  if (tree_)
    tree_->set_node_kind(item.index(), NodeKind::TypeDecl);
  SourcePos start = decl_start(prelude, current_.start);
  ParsedIdent name = identifier(IdentMode::Plain);
  if (name.at_cursor)
    relex_current();
  std::vector<GenericParamGroupDecl> params = type_params();
  uint32_t arity = generic_arity(params);
  Sym sym = sema_.complete_forward_type(prelude, name, arity);
  bool completed_forward = sym != 0;
  // The arity is capped to fit a uint8_t: 300 parameters are passed as 255, not as the 44 that a
  // plain cast would give.
  if (!completed_forward)
    sym = sema_.declare(prelude, name, DeclKind::Type, static_cast<uint8_t>(std::min(arity, 255u)));
  KibitzContext &kibitz = sema_.kibitz_context();
  if (name.at_cursor)
    kibitz.sym = sym;
  // A type body can hold type declarations of its own, so the outer declaring type is kept here
  // and put back at the end.
  Sym saved_declaring = static_cast<Sym>(kibitz.declaring_type);
  kibitz.declaring_type = sym;
  expect(TokenKind::Equal);
  if (params.empty()) {
    (void)type_expr(TypeCompletion::type_decl(context, sym));
  } else {
    // The scope limits the type parameters to this declaration. It must be popped on the way out,
    // or the parameters would stay visible to the declarations that follow.
    sema_.push_scope({ScopeRequest::Kind::WithTypeParams, 0, {}});
    // A completed forward type is not given its parameters a second time.
    if (!completed_forward)
      sema_.declare_type_params(sym, params);
    (void)type_expr(TypeCompletion::type_decl(context, sym));
    sema_.pop_scope();
  }
  sema_.add_sym_flags(sym, hint_flags());
  SourcePos semicolon = decl_semicolon();
  finish_declared_name(item, sym, start, semicolon, name.range.start, name.range.length);
  // Done last, when the location and flags of the symbol are already recorded. A symbol in a
  // declaration group is only marked, and parsing goes on; otherwise the parse is cut short here,
  // except for hover.
  if (name.at_cursor) {
    if (sema_.decl_group_has(sym))
      sema_.mark_decl_group(sym);
    else if (mode_.has_cursor && kibitz_mode() != KibitzMode::Hover)
      kibitz_abort();
  }
  sema_.kibitz_context().declaring_type = saved_declaring;
}

} // namespace kestrine
