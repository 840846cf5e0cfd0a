// Member sections of structured types (visibility specifier, fields, methods,
// properties, nested const and type sections, class members) and record variant parts.
#include "kestrine/parser/parser.h"

namespace kestrine {

// `sub_kind` is read as a directive only after the token kind says it is one.
bool is_visibility_directive(const Token &t) {
  if (t.kind != TokenKind::Directive)
    return false;
  switch (static_cast<DirectiveKeyword>(t.sub_kind)) {
  case DirectiveKeyword::Automated:
  case DirectiveKeyword::Private:
  case DirectiveKeyword::Protected:
  case DirectiveKeyword::Public:
  case DirectiveKeyword::Published:
  case DirectiveKeyword::Strict: return true;
  default: return false;
  }
}

namespace {

// `operator` is not among these: it is a directive, and `class_member` accepts it after `class`.
bool is_method_keyword(TokenKind k) {
  return k == TokenKind::Constructor || k == TokenKind::Destructor || k == TokenKind::Function ||
         k == TokenKind::Procedure;
}

// The member's node: the prelude's marker (covering its attributes) or a new one.
Checkpoint take_member_node(Parser &p, DeclPrelude &prelude) {
  // The node starts without a kind. Field sections set theirs afterwards through `set_node_kind`;
  // for methods and properties the open node is handed on to their parser.
  return p.node_at_marker(prelude, NodeKind::None);
}
} // namespace

// Reads an optional visibility specifier and then members until a token that starts none. The
// result is true when either was found, so a bare `private` with no members still counts, while
// false tells the caller that no section stood here.
bool Parser::member_section(ObjectKind kind) {
  Checkpoint section = start_node(NodeKind::MemberSection);
  bool seen = false;
  if (is_visibility_directive(current_)) {
    Checkpoint spec = start_node(NodeKind::VisibilitySpecifier);
    Visibility v = Visibility::Public;
    switch (static_cast<DirectiveKeyword>(current_.sub_kind)) {
    case DirectiveKeyword::Private:
      v = Visibility::Private;
      bump();
      break;
    case DirectiveKeyword::Protected:
      v = Visibility::Protected;
      bump();
      break;
    case DirectiveKeyword::Public:
      v = Visibility::Public;
      bump();
      break;
    case DirectiveKeyword::Published:
      v = Visibility::Published;
      bump();
      break;
    case DirectiveKeyword::Automated:
      v = Visibility::Automated;
      bump();
      break;
    // Only `strict` gets here, since `is_visibility_directive` admits six directives and the other
    // five have cases above. It needs a second word, which is read here as part of the same
    // specifier node.
    default: // strict
      bump();
      if (completing_here())
        complete(CompletionKind::token_class(TokenClass::PrivateOrProtected));
      if (current_.is_directive(DirectiveKeyword::Private)) {
        bump();
        v = Visibility::StrictPrivate;
      } else if (current_.is_directive(DirectiveKeyword::Protected)) {
        bump();
        v = Visibility::StrictProtected;
      } else {
        // After a lone `strict` the current token is left in place, to be tried as the first
        // member, and the section is treated as strict private.
        report_at_current(types::DiagnosticKind::PrivateOrProtectedExpected());
        v = Visibility::StrictPrivate;
      }
      break;
    }
    finish_node(spec);
    // Has to be set before the loop below, which declares the members. Without a specifier the
    // visibility in force is left as it was.
    sema_.set_visibility(v);
    seen = true;
  }
  DeclContext context = member_decl(kind);
  DeclPrelude prelude;
  size_t members = 0;
  // `members` goes up only after a pass that read a member; the breaks skip the increment.
  for (;; ++members) {
    declaration_prelude(prelude);
    // Checked after the prelude, so that the cursor may also stand behind a member's attributes or
    // doc comment.
    if (at_cursor()) {
      if (completing_here())
        complete(CompletionKind::of(CompletionKind::Tag::Decl, static_cast<uint8_t>(context)));
      break;
    }
    if (at(TokenKind::Class)) {
      class_member(kind, prelude);
    } else if (is_method_keyword(current_.kind)) {
      Checkpoint node = take_member_node(*this, prelude);
      // The last argument is the position of a leading `class`; 0 says there was none.
      method_decl(kind, prelude.take_attributes(), std::move(node), 0);
    } else if (at(TokenKind::Property)) {
      Checkpoint node = take_member_node(*this, prelude);
      property_decl(prelude.take_attributes(), std::move(node), 0);
    } else if (at(TokenKind::Const)) {
      const_section(context, prelude);
    } else if (at(TokenKind::Type)) {
      type_section(context, prelude);
    } else if (at(TokenKind::Var)) {
      Checkpoint node = take_member_node(*this, prelude);
      bump();
      if (tree_)
        tree_->set_node_kind(node.index(), NodeKind::FieldSection);
      // The first argument of `field_decl` tells the kinds of field apart: 0 for a plain field, 1
      // after `var`, 2 after `class var`, 3 after `class threadvar` and 4 inside a record variant.
      declaration_list(context, std::move(node), prelude, [this](DeclAttributes a, Checkpoint c) {
        field_decl(1, std::move(a), std::move(c));
      });
    } else if (current_.is_ident_like() && !is_visibility_directive(current_)) {
      // Visibility directives are kept out of this branch because a directive can also serve as a
      // name. `private` thus ends the loop and is left for the next section instead of being read
      // as a field.
      Checkpoint node = take_member_node(*this, prelude);
      if (tree_)
        tree_->set_node_kind(node.index(), NodeKind::FieldSection);
      declaration_list(context, std::move(node), prelude, [this](DeclAttributes a, Checkpoint c) {
        field_decl(0, std::move(a), std::move(c));
      });
    } else {
      break;
    }
  }
  // A marker still set here belongs to attributes that no member followed. They are wrapped in an
  // error node, which must be closed before the section that holds it.
  if (prelude.marker) {
    Checkpoint error = node_at_marker(prelude, NodeKind::Error);
    finish_node(error);
  }
  finish_node(section);
  return members > 0 || seen;
}

// Opens the member's node before consuming `class`, so that the keyword lies inside it, and keeps
// its position for the method and property parsers.
void Parser::class_member(ObjectKind kind, DeclPrelude &prelude) {
  Checkpoint node = take_member_node(*this, prelude);
  SourcePos class_pos = current_.start;
  bump();
  if (is_method_keyword(current_.kind) || current_.is_directive(DirectiveKeyword::Operator)) {
    method_decl(kind, prelude.take_attributes(), std::move(node), class_pos);
  } else if (at(TokenKind::Property)) {
    property_decl(prelude.take_attributes(), std::move(node), class_pos);
  } else if (at(TokenKind::Var) || at(TokenKind::ThreadVar)) {
    // Has to be read before the `bump`, which moves past the keyword it depends on.
    uint8_t field_kind = at(TokenKind::Var) ? 2 : 3;
    bump();
    if (tree_)
      tree_->set_node_kind(node.index(), NodeKind::FieldSection);
    declaration_list(member_decl(kind), std::move(node), prelude,
                     [this, field_kind](DeclAttributes a, Checkpoint c) {
                       field_decl(field_kind, std::move(a), std::move(c));
                     });
  } else {
    // Nothing that may follow `class` stands here. The attributes are taken and dropped so that
    // they do not stick to the next member, and the node turns into an error. As `class` itself is
    // consumed, the caller's loop still moves forward.
    if (completing_here())
      complete(CompletionKind::token_class(TokenClass::ClassMember));
    report_at_current(types::DiagnosticKind::RoutineOrPropertyOrVarExpected());
    (void)prelude.take_attributes();
    finish_node_as(node, NodeKind::Error);
  }
}

// Parses `case [tag:] type of` and its variants. It recurses through `record_variant`, so the
// depth is counted; when the limit refuses entry, it returns without consuming a token.
void Parser::variant_part() {
  if (!enter_type_nesting())
    return;
  // Balances the successful `enter_type_nesting` on every way out, including an unwind by
  // exception from a cancelled parse.
  struct Leave {
    Parser &p;
    ~Leave() { p.leave_type_nesting(); }
  } leave{*this};
  Checkpoint node = start_node(NodeKind::VariantPart);
  expect(TokenKind::Case);
  DeclAttributes prelude;
  if (auto doc = take_doc_block()) {
    prelude.doc_start = doc->first;
    prelude.doc_length = doc->second;
  }
  while (at(TokenKind::OpenBracket)) {
    unwind_if_cancelled();
    attribute_list(prelude);
  }
  std::optional<ParsedIdent> tag;
  // One token of lookahead separates `case Kind: TKind of`, which has a tag field, from `case
  // TKind of`, where the name is already the type.
  if (current_.is_ident_like() && peek().kind == TokenKind::Colon) {
    tag = identifier(IdentMode::Plain);
    expect(TokenKind::Colon);
  }
  Ty tag_type = type_expr(TypeCompletion::of(TypeCompletion::Tag::OrdinalType));
  if (tag) {
    // Only a named tag takes up a field; without one, the type is parsed and no symbol is made.
    Sym sym = sema_.declare(prelude, *tag, DeclKind::Field, 0);
    sema_.set_sym_ty(sym, tag_type);
  }
  expect(TokenKind::Of);
  record_variant();
  while (!at(TokenKind::CloseParen) && !at(TokenKind::End) && !at(TokenKind::EndOfFile) &&
         !at_cursor()) {
    unwind_if_cancelled();
    // On malformed input `record_variant` can return without consuming anything, and this
    // comparison keeps the loop from spinning on the same token.
    uint32_t before = current_.start;
    record_variant();
    if (current_.start == before)
      break; // nothing consumed: leave the rest to the caller
  }
  finish_node(node);
}

void Parser::record_variant() {
  Checkpoint node = start_node(NodeKind::RecordVariant);
  for (size_t commas = 0;; ++commas) {
    unwind_if_cancelled();
    // Allows a comma right before the colon. For `1, 2,:` the third pass has `commas` at 2 and
    // takes the colon instead of asking for another expression. With no label at all `commas` is
    // 0, so an expression is still demanded.
    if (commas > 0 && at(TokenKind::Colon)) {
      bump();
      break;
    }
    (void)constant_expression();
    if (!list_continues(TokenKind::Comma, TokenKind::Colon))
      break;
  }
  expect(TokenKind::OpenParen);
  DeclPrelude prelude;
  for (;;) {
    unwind_if_cancelled();
    declaration_prelude(prelude);
    // `case` is not a name, so it ends the fields; a nested variant part can therefore only come
    // after them, just before the closing parenthesis.
    if (!current_.is_ident_like() || is_visibility_directive(current_))
      break;
    Checkpoint field = take_member_node(*this, prelude);
    field_decl(4, prelude.take_attributes(), std::move(field));
  }
  if (prelude.marker) {
    Checkpoint error = node_at_marker(prelude, NodeKind::Error);
    finish_node(error);
  }
  if (at(TokenKind::Case))
    variant_part();
  expect(TokenKind::CloseParen);
  // Optional, since the last variant may go without it.
  if (at(TokenKind::Semicolon))
    bump();
  finish_node(node);
}

} // namespace kestrine
