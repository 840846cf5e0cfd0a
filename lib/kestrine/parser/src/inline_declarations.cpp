// Inline `var` and `const` declarations inside statement lists, and the type of an
// inline declaration:
//
//   var a, b := F;          // two variables of the type of F
//   var c: Integer;
//   const K = 5;            // a variable symbol of the type of 5
#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
/// A written type: `TypeRef(Unspecified)`, with the `:` before it.
TypeCompletion inline_type_context() {
  return TypeCompletion::type_ref(TypeRefContext::of(TypeRefContext::Tag::Unspecified));
}
} // namespace

Ty Parser::inline_type() { return type_annotation(inline_type_context()); }

// Gathers the doc block, then each `[...]` attribute list, into `prelude`. Both callers have
// consumed `const` or `var` by now, so the returned start lies after the keyword: that of the
// prelude, or of the current token when `prelude.start()` is 0.
SourcePos Parser::inline_prelude(DeclAttributes &prelude) {
  if (auto doc = take_doc_block()) {
    prelude.doc_start = doc->first;
    prelude.doc_length = doc->second;
  }
  while (at(TokenKind::OpenBracket)) {
    unwind_if_cancelled();
    attribute_list(prelude);
  }
  return prelude.start() != 0 ? prelude.start() : current_.start;
}

void Parser::inline_const_declaration() {
  Checkpoint node = start_node(NodeKind::InlineConstDeclaration);
  expect(TokenKind::Const);
  DeclAttributes prelude;
  SourcePos start = inline_prelude(prelude);
  ParsedIdent name = identifier(IdentMode::Plain);
  if (name.at_cursor)
    relex_current();
  Ty ty = 0;
  bool typed = at(TokenKind::Colon);
  if (typed)
    ty = inline_type();
  expect(TokenKind::Equal);
  // The value is parsed before the name is declared, so in `const K = K + 1` the K on the right is
  // looked up while the new K does not exist yet. Keep this order.
  sema::ExprValue value = sema_.typed_expr(expression(0).value);
  Sym sym = sema_.declare_local_var(prelude, name);
  // A written type wins: the value of `const K: Byte = 5` is still parsed, but its type is
  // dropped.
  if (!typed)
    ty = value.ty.as_u32();
  // A type of 0 means none was found; the symbol is then left without one.
  if (ty != 0)
    sema_.set_local_var_ty(sym, ty);
  finish_declared_name(node, sym, start, current_.start, name.range.start, name.range.length);
}

void Parser::inline_var_declaration() {
  Checkpoint node = start_node(NodeKind::InlineVarDeclaration);
  expect(TokenKind::Var);
  DeclAttributes prelude;
  SourcePos start = inline_prelude(prelude);
  std::vector<ParsedIdent> names = ident_list(TokenKind::Comma, TokenKind::Colon);
  std::vector<Sym> syms;
  syms.reserve(names.size());
  // Unlike a constant, the variables are declared before their type and initializer are read, one
  // symbol per name and in the same order, which lets `names[i]` and `syms[i]` be paired below.
  for (const ParsedIdent &name : names)
    syms.push_back(sema_.declare_local_var(prelude, name));
  Ty ty = 0;
  bool typed = at(TokenKind::Colon);
  if (typed)
    ty = inline_type();
  if (at(TokenKind::Assign)) {
    expect(TokenKind::Assign);
    sema::ExprValue value = sema_.typed_expr(expression(0).value);
    if (!typed)
      ty = value.ty.as_u32();
  }
  if (ty != 0)
    for (Sym sym : syms)
      sema_.set_local_var_ty(sym, ty);
  // A single name closes its node through `finish_declared_name`. If it is the symbol the cursor
  // asked about, the context also gets the type, which was not yet known when the symbol was
  // declared.
  if (syms.size() == 1) {
    if (sema_.kibitz_context().sym == syms[0])
      sema_.kibitz_context().expr_ty = ty;
    finish_declared_name(node, syms[0], start, current_.start, names[0].range.start,
                         names[0].range.length);
    return;
  }
  // Several names share one node, so each gets its own location: a name of length 3 at 10 is
  // recorded as 10 to 13. The node is then closed once for them all.
  for (size_t i = 0; i < syms.size(); ++i) {
    SourcePos at = names[i].range.start;
    sema_.record_sym_location(syms[i], at, at + names[i].range.length, at, names[i].range.length);
  }
  finish_node(node);
}

} // namespace kestrine
