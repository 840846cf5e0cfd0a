// Declaration parts and their sections: label, const, resourcestring, type, var,
// threadvar and exports; the prelude (documentation comment and attributes) before a
// declaration; the loop over a section's items; declared name lists.
#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {

// Attribute lists that no declaration followed become an Error node and are dropped.
void drop_pending(Parser &p, DeclPrelude &prelude) {
  // Without a marker no list was read, and an Error node would be empty.
  if (prelude.marker) {
    Checkpoint node = p.node_at_marker(prelude, NodeKind::Error);
    p.finish_node(node);
  }
  (void)prelude.take_attributes();
}
} // namespace

// Collects what stands before a declaration without knowing yet which declaration follows. The
// marker remembers the tree position before the first `[`, from which node_at_marker later opens a
// node that encloses the lists.
void Parser::declaration_prelude(DeclPrelude &prelude) {
  if (auto doc = take_doc_block()) {
    prelude.doc_start = doc->first;
    prelude.doc_length = doc->second;
  }
  if (!at(TokenKind::OpenBracket))
    return;
  // A pending marker must have been taken before new lists are read. declaration_list can return
  // with one still pending, but the current token is then no longer `[`, so the return above is
  // used.
  KESTRINE_ASSERT(!prelude.marker.has_value(), "assertion failed: attrs.marker.is_none()");
  // One marker serves all the lists in a row, so that `[A] [B]` ends up inside the same node.
  prelude.marker.emplace(tree_checkpoint());
  while (at(TokenKind::OpenBracket)) {
    unwind_if_cancelled();
    attribute_list(prelude);
  }
}

// Parses sections and routines in any order until a token starts neither. One prelude lives
// through the whole loop, so attributes that the end of one section left over go to the section or
// routine that follows.
void Parser::declarations(DeclContext context) {
  KESTRINE_ASSERT(!is_member_decl(context), "assertion failed: !context.is_member_decl()");
  DeclPrelude prelude;
  for (;;) {
    unwind_if_cancelled();
    declaration_prelude(prelude);
    switch (current_.kind) {
    case TokenKind::Type: type_section(context, prelude); continue;
    case TokenKind::Const: const_section(context, prelude); continue;
    case TokenKind::ResourceString:
    case TokenKind::Var:
    case TokenKind::ThreadVar: {
      // Copied because current_ moves on with bump() while the choice below and the lambda still
      // need the keyword.
      TokenKind k = current_.kind;
      NodeKind kind = k == TokenKind::Var         ? NodeKind::VarSection
                      : k == TokenKind::ThreadVar ? NodeKind::ThreadVarSection
                                                  : NodeKind::ResourceStringSection;
      // Opened before the keyword is consumed, so that the keyword lies inside the section node.
      Checkpoint section = node_at_marker(prelude, kind);
      bump();
      if (k == TokenKind::ResourceString)
        declaration_list(context, std::move(section), prelude,
                         [this](DeclAttributes a, Checkpoint c) {
                           resourcestring_decl(std::move(a), std::move(c));
                         });
      else
        declaration_list(context, std::move(section), prelude,
                         [this, k](DeclAttributes a, Checkpoint c) {
                           var_decl(k == TokenKind::Var ? DeclKind::Var : DeclKind::ThreadVar,
                                    std::move(a), std::move(c));
                         });
      continue;
    }
    case TokenKind::Label:
    case TokenKind::Exports: {
      bool label = at(TokenKind::Label);
      Checkpoint section = start_node(label ? NodeKind::LabelSection : NodeKind::ExportsSection);
      bump();
      for (size_t count = 0;; ++count) {
        unwind_if_cancelled();
        // The semicolon ends the list only after a first entry: `label a, ;` stops here, while
        // `label ;` still goes to label_decl.
        if (count > 0 && at(TokenKind::Semicolon)) {
          bump();
          break;
        }
        if (label)
          label_decl();
        else
          exports_entry();
        if (!list_continues(TokenKind::Comma, TokenKind::Semicolon))
          break;
      }
      finish_node(section);
      continue;
    }
    // `class` is here because it can precede a routine, as in `class function`.
    case TokenKind::Procedure:
    case TokenKind::Function:
    case TokenKind::Constructor:
    case TokenKind::Destructor:
    case TokenKind::Class: routine_decl(context, prelude); continue;
    case TokenKind::Kibitz:
      if (completing_here())
        complete(CompletionKind::of(CompletionKind::Tag::Decl, static_cast<uint8_t>(context)));
      break;
    default: break;
    }
    // Reached only when the switch was left by a break. Cases that parsed something use continue,
    // which starts the next turn of the loop.
    break;
  }
  drop_pending(*this, prelude);
}

void Parser::const_section(DeclContext context, DeclPrelude &prelude) {
  Checkpoint section = node_at_marker(prelude, NodeKind::ConstSection);
  expect(TokenKind::Const);
  declaration_list(context, std::move(section), prelude, [this](DeclAttributes a, Checkpoint c) {
    const_decl(std::move(a), std::move(c));
  });
}

// Brackets its declarations with begin_type_section and end_type_section, so that Sema can treat
// the types of one section as a group.
void Parser::type_section(DeclContext context, DeclPrelude &prelude) {
  Checkpoint section = node_at_marker(prelude, NodeKind::TypeSection);
  if (!at(TokenKind::Type)) {
    error_expected(TokenKind::Type);
    fatal("Expect `type` keyword");
  }
  // Taken before bump, so that the section is identified by the position of its `type` keyword.
  SourcePos start = current_.start;
  bump();
  sema_.begin_type_section(start);
  declaration_list(context, std::move(section), prelude,
                   [this, context](DeclAttributes a, Checkpoint c) {
                     type_decl(context, std::move(a), std::move(c));
                   });
  // end_type_section stands first in the condition because it has to run in every case; the tests
  // after it only decide whether to stop at the cursor.
  if (sema_.end_type_section() && kibitz_mode() != KibitzMode::Hover && mode_.has_cursor)
    kibitz_abort();
}

// Calls item once for each declaration and finishes the section node itself. It ends at the first
// token that cannot start an item and leaves that token to the caller.
void Parser::declaration_list(DeclContext context, Checkpoint section, DeclPrelude &prelude,
                              const DeclItem &item) {
  uint32_t before = tree_checkpoint();
  for (;;) {
    unwind_if_cancelled();
    // Taken anew before each prelude, so that it marks the end of the last complete item.
    before = tree_checkpoint();
    declaration_prelude(prelude);
    if (at_cursor()) {
      if (completing_here())
        complete(CompletionKind::of(CompletionKind::Tag::Decl, static_cast<uint8_t>(context)));
      break;
    }
    if (!current_.is_ident_like())
      break;
    // Words such as `private` also look like identifiers, so inside a class they have to be told
    // apart from the name of a next item.
    if (is_member_decl(context) && is_visibility_directive(current_))
      break;
    // The kind is still open here; each item sets it through the handle as its first step.
    Checkpoint node = node_at_marker(prelude, NodeKind::None);
    item(prelude.take_attributes(), std::move(node));
  }
  // The node is finished directly on the tree below, so the handle must not act on it any more.
  section.defuse();
  if (!tree_)
    return;
  // In `var x: T; [A] const ...` the list `[A]` was read here but belongs to the next section. The
  // node is therefore closed at the position before the list, and the marker stays in the prelude.
  if (prelude.marker)
    tree_->finish_node_at(before);
  else
    tree_->finish_node();
}

// Opens a node that starts at the pending attribute lists, or an ordinary one when there are none.
// The marker is used up in both cases, which is what declaration_prelude relies on.
Checkpoint Parser::node_at_marker(DeclPrelude &prelude, NodeKind kind) {
  auto marker = prelude.take_marker();
  if (!marker)
    return start_node(kind);
  uint32_t index = marker->index();
  marker->defuse();
  // With no tree being built there is nothing to wrap, and the caller gets an empty handle.
  if (!tree_ || index == Checkpoint::kNone)
    return Checkpoint(Checkpoint::kNone);
  Checkpoint wrap = start_node_at(index, kind);
  wrap.defuse();
  // The handle of the wrapping node itself, so that its kind can still be given.
  return Checkpoint(tree_checkpoint() - 1);
}

// The first turn reads a name without a condition, so the result holds at least one entry, on
// which finish_names relies.
std::vector<ParsedIdent> Parser::declared_names() {
  Checkpoint node = start_node(NodeKind::DeclNameList);
  std::vector<ParsedIdent> names;
  for (size_t count = 0;; ++count) {
    unwind_if_cancelled();
    // In `a, : T` the colon after the comma ends the list, and no second name is made up.
    if (count > 0 && at(TokenKind::Colon))
      break;
    names.push_back(identifier(IdentMode::Plain));
    if (names.back().at_cursor)
      relex_current();
    if (!at(TokenKind::Comma))
      break;
    bump();
  }
  finish_node(node);
  return names;
}

void Parser::label_decl() {
  Checkpoint node = start_node(NodeKind::LabelDecl);
  SourcePos start = current_.start;
  ParsedIdent name = identifier(IdentMode::Label);
  Sym sym = sema_.declare({}, name, DeclKind::Label);
  if (at_cursor() && kibitz_mode() == KibitzMode::Definition) {
    sema_.kibitz_context().sym = sym;
    kibitz_abort();
  }
  // A label has no semicolon of its own, so the position of its last character is passed instead:
  // a name at 10 with length 3 gives 12. The test for 0 keeps the subtraction from going below
  // zero.
  SourcePos last = name.range.start + name.range.length;
  finish_declared_name(node, sym, start, last > 0 ? last - 1 : 0, name.range.start,
                       name.range.length);
}

// Consumes `A.B(params)` and its clauses for the tree only; no symbol is declared for an entry.
void Parser::exports_entry() {
  Checkpoint node = start_node(NodeKind::ExportsEntry);
  (void)identifier(IdentMode::Plain);
  while (at(TokenKind::Dot)) {
    bump();
    (void)identifier(IdentMode::Member);
  }
  if (at(TokenKind::OpenParen))
    (void)formal_parameters();
  // The clauses are optional and accepted in any order, until a token is none of the three.
  for (;;) {
    if (current_.is_directive(DirectiveKeyword::Index))
      index_clause();
    else if (current_.is_directive(DirectiveKeyword::Name))
      name_clause();
    else if (current_.is_directive(DirectiveKeyword::Resident))
      bump();
    else
      break;
  }
  finish_node(node);
}

// Returns the position of the semicolon, or 0 when it is missing, and lets the caller finish its
// declaration either way. At the cursor the missing semicolon is not reported, since the text may
// simply not be written yet.
SourcePos Parser::decl_semicolon() {
  if (at(TokenKind::Semicolon)) {
    SourcePos pos = current_.start;
    bump();
    return pos;
  }
  if (at_cursor())
    kibitz_abort();
  error_expected(TokenKind::Semicolon);
  return 0;
}

// A token that closes the surrounding construct stands in for the semicolon, as in `record x: T
// end`. It is not consumed, because the enclosing rule needs it.
SourcePos Parser::member_end() {
  switch (current_.kind) {
  case TokenKind::CloseParen:
  case TokenKind::Else:
  case TokenKind::End:
  case TokenKind::Except:
  case TokenKind::Finalization:
  case TokenKind::Finally:
  case TokenKind::Until: return 0;
  default: return decl_semicolon();
  }
}

} // namespace kestrine
