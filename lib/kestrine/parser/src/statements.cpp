// Statements: the dispatch on the first token and every statement form but the inline
// declarations (inline_declarations.cpp) and the body skip scan (body_skip.cpp).
//
// Syntax errors are reported where a token is missing and nothing is resynchronised: a
// list ends at the first statement not followed by `;`, and the enclosing `end` (or
// `until`, `except`, `finally`) expectation reports a stray token.
#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
ScopeRequest with_scope(Ty ty) { return {ScopeRequest::Kind::With, ty, {}}; }
ScopeRequest routine_scope() { return {ScopeRequest::Kind::Local, 0, {}}; }

/// Tokens after which an arm of a case or an exception handler needs no `;`.
bool ends_arm(TokenKind k) {
  return k == TokenKind::CloseParen || k == TokenKind::Else || k == TokenKind::End ||
         k == TokenKind::Except || k == TokenKind::Finalization || k == TokenKind::Finally ||
         k == TokenKind::Until;
}
} // namespace

// Parses at most one statement and leaves the separator after it to the caller. Lists, arms and
// branches all come back through here, so the depth limit and statement completion apply to each
// of them.
void Parser::statement() {
  // The destructor takes the count back on every return below, including the too-deep one. The
  // count is raised before the test, so a statement at exactly kMaxStatementDepth is still parsed
  // and the next level down is skipped.
  struct DepthGuard {
    Parser &p;
    explicit DepthGuard(Parser &parser) : p(parser) { ++p.stmt_depth_; }
    ~DepthGuard() { --p.stmt_depth_; }
  } guard(*this);
  if (stmt_depth_ > kMaxStatementDepth)
    return skip_too_deep_statement();
  if (completing_here())
    complete(CompletionKind::of(CompletionKind::Tag::Statement));
  switch (current_.kind) {
  // One token of lookahead separates a label from an expression: `done: x := 1` and `10: x := 1`
  // have a colon second, `done := 1` does not. Directive words are in the group because they can
  // also serve as plain names.
  case TokenKind::Ident:
  case TokenKind::EscapedIdent:
  case TokenKind::Directive:
  case TokenKind::IntegerLiteral:
    if (peek().kind == TokenKind::Colon)
      return labeled_statement();
    return simple_statement();
  // The empty statement: nothing is consumed and no node is made. The token belongs to whoever
  // called, which is how `begin ; end` and `if a then else b` parse without an error.
  case TokenKind::Semicolon:
  case TokenKind::Else:
  case TokenKind::End:
  case TokenKind::Except:
  case TokenKind::Finalization:
  case TokenKind::Finally:
  case TokenKind::Until:
  case TokenKind::EndOfFile: return;
  case TokenKind::Begin: return compound_statement();
  case TokenKind::Asm: return asm_statement();
  case TokenKind::If: return if_statement();
  case TokenKind::While: return while_statement();
  case TokenKind::Repeat: return repeat_statement();
  case TokenKind::Case: return case_statement();
  case TokenKind::For: return for_statement();
  case TokenKind::With: return with_statement();
  case TokenKind::Try: return try_statement();
  case TokenKind::Goto: return goto_statement();
  case TokenKind::Raise: return raise_statement();
  case TokenKind::Const: return inline_const_declaration();
  case TokenKind::Var: return inline_var_declaration();
  default: return simple_statement();
  }
}

// Closing words such as `until` or `except` need not be passed as the stop. statement() treats
// them as an empty statement and consumes nothing, and the list then ends because no `;` follows.
void Parser::statement_list() { statements_until(TokenKind::EndOfFile); }

// Each turn either returns or consumes a `;`, so the loop moves forward even over empty
// statements. The stop is tested before each statement, which lets a `;` stand right before it: in
// `a; b; end` the third turn sees `end` and returns. The stop token itself is left for the caller.
void Parser::statements_until(TokenKind stop) {
  for (;;) {
    unwind_if_cancelled();
    if (at(stop) || at(TokenKind::EndOfFile))
      return;
    statement();
    if (!at(TokenKind::Semicolon))
      return;
    bump();
  }
}

void Parser::simple_statement() {
  // The kind stays open until the left side has been read: `x := 1` becomes an assignment,
  // `Foo(1)` an expression statement.
  Checkpoint node = start_node(NodeKind::None);
  (void)expression(0);
  if (at(TokenKind::Assign)) {
    bump();
    (void)expression(0);
    finish_node_as(node, NodeKind::AssignmentStatement);
  } else {
    finish_node_as(node, NodeKind::ExpressionStatement);
  }
}

void Parser::labeled_statement() {
  Checkpoint node = start_node(NodeKind::LabeledStatement);
  (void)identifier(IdentMode::Label);
  expect(TokenKind::Colon);
  // The labelled statement is nested, so `a: b: x` takes three statement levels. It may also be
  // empty, as in `done: end`.
  statement();
  finish_node(node);
}

void Parser::routine_block() {
  // A routine body normally comes with its routine scope; bad input that reaches here
  // without one gets its own rather than stopping the program.
  bool own_scope = !sema_.in_routine_scope();
  if (own_scope)
    sema_.push_scope(routine_scope());
  // Anything but `asm` goes to compound_statement, whose expect reports the missing `begin`.
  if (at(TokenKind::Asm))
    asm_statement();
  else
    compound_statement();
  if (own_scope)
    sema_.pop_scope();
}

void Parser::compound_statement() {
  Checkpoint node = start_node(NodeKind::CompoundStatement);
  // Both values are taken before expect moves past `begin`. The skip scan is given the position of
  // `begin` and is tried just when that word was really there.
  bool opened = at(TokenKind::Begin);
  SourcePos begin = current_.start;
  expect(TokenKind::Begin);
  sema_.push_scope(ScopeRequest::block());
  // Bodies may be skipped when there is a cursor or when the lowest bit of skip_bodies is set. If
  // skip_body_scan returns false the statements are parsed as usual. Both ways meet at the `end`
  // expected below, so a successful scan has to stop on that token.
  bool skip = mode_.has_cursor || (mode_.skip_bodies & 1);
  if (!(opened && skip && skip_body_scan(begin)))
    statements_until(TokenKind::End);
  sema_.pop_scope();
  expect(TokenKind::End);
  finish_node(node);
}

void Parser::asm_statement() {
  Checkpoint node = start_node(NodeKind::AsmStatement);
  // The mode is set before `asm` is consumed, so that the token after it is assembler.
  if (at(TokenKind::Asm))
    lex_mode_ = LexMode::Asm;
  expect(TokenKind::Asm);
  for (;;) {
    if (at(TokenKind::End)) {
      // Reset before the bump for the same reason as above: bump scans the token after `end`,
      // which is ordinary source again.
      lex_mode_ = LexMode::Normal;
      bump();
      break;
    }
    if (at(TokenKind::EndOfFile)) {
      error_expected(TokenKind::End);
      break;
    }
    // Tokens between `asm` and `end` are passed over one at a time, without parsing instructions
    // or operands.
    bump();
  }
  // Covers the way out at the end of the text, where no `end` has reset the mode.
  lex_mode_ = LexMode::Normal;
  finish_node(node);
}

void Parser::if_statement() {
  // An `else if` chain is a sequence: its links are parsed in this loop, at one statement
  // depth and one stack frame however long the chain. The tree keeps each link's `if`
  // inside the `else` branch before it, so the nodes are closed once the chain ends.
  std::vector<Checkpoint> open;
  for (;;) {
    // For `if a then x else if b then y else z` the vector receives if, else, if, else. The second
    // `if` is met by this loop and not by statement(), so stmt_depth_ does not grow along the
    // chain.
    open.push_back(start_node(NodeKind::IfStatement));
    expect(TokenKind::If);
    (void)expression(0);
    expect(TokenKind::Then);
    statement();
    if (!at(TokenKind::Else))
      break;
    open.push_back(start_node(NodeKind::ElseBranch));
    expect(TokenKind::Else);
    // An `if` at the completion point goes through statement() instead, because the statement
    // completion is raised there and this loop would pass it by.
    if (!at(TokenKind::If) || completing_here()) {
      statement();
      break;
    }
    unwind_if_cancelled();
  }
  // The last opened node is the innermost, so closing runs backwards.
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    finish_node(*it);
}

void Parser::while_statement() {
  Checkpoint node = start_node(NodeKind::WhileStatement);
  expect(TokenKind::While);
  (void)expression(0);
  expect(TokenKind::Do);
  statement();
  finish_node(node);
}

void Parser::repeat_statement() {
  Checkpoint node = start_node(NodeKind::RepeatStatement);
  expect(TokenKind::Repeat);
  sema_.push_scope(ScopeRequest::block());
  statement_list();
  // The scope is closed before `until`, so the condition is resolved outside the scope of the loop
  // body.
  sema_.pop_scope();
  expect(TokenKind::Until);
  (void)expression(0);
  finish_node(node);
}

// Each arm consumes its own `;`, so between turns of the loop the current token is the next arm's
// first label, `else` or `end`.
void Parser::case_statement() {
  Checkpoint node = start_node(NodeKind::CaseStatement);
  expect(TokenKind::Case);
  (void)expression(0);
  expect(TokenKind::Of);
  // One arm always, then arms up to `else` or `end`; an arm that consumed nothing ends
  // the list (a stray token would otherwise be met again and again).
  for (;;) {
    SourcePos before = current_.start;
    case_arm();
    if (at(TokenKind::Else) || at(TokenKind::End) || at(TokenKind::EndOfFile) ||
        current_.start == before)
      break;
    unwind_if_cancelled();
  }
  if (at(TokenKind::Else))
    case_else();
  expect(TokenKind::End);
  finish_node(node);
}

// Reads the labels, one statement and its `;`. For `1, 3..5: x;` the first turn reads 1, the
// second reads 3, steps over `..` and reads 5, and then the list ends at the colon.
void Parser::case_arm() {
  Checkpoint node = start_node(NodeKind::CaseArm);
  for (size_t commas = 0;; ++commas) {
    unwind_if_cancelled();
    // Accepts a comma right before the colon, as in `1, 2,: x`. Without a comma before it, a colon
    // goes on to expression(), since an arm needs at least one label.
    if (at(TokenKind::Colon) && commas > 0) {
      bump();
      break;
    }
    (void)expression(0);
    if (at(TokenKind::DotDot)) {
      bump();
      (void)expression(0);
    }
    // statement() follows the loop directly, with no expect for the colon. The colon must be dealt
    // with by then, either by the bump above or by list_continues.
    if (!list_continues(TokenKind::Comma, TokenKind::Colon))
      break;
  }
  statement();
  // The last arm may go without `;` when a token from ends_arm follows, as in `1: x end`. At the
  // cursor kibitz_abort is called ahead of the error report.
  if (at(TokenKind::Semicolon)) {
    bump();
  } else if (!ends_arm(current_.kind)) {
    if (at_cursor())
      kibitz_abort();
    error_expected(TokenKind::Semicolon);
  }
  finish_node(node);
}

// Unlike an arm, which holds one statement, the else part holds a whole list with a scope of its
// own. The closing `end` is left for case_statement.
void Parser::case_else() {
  Checkpoint node = start_node(NodeKind::CaseElse);
  expect(TokenKind::Else);
  sema_.push_scope(ScopeRequest::block());
  statement_list();
  sema_.pop_scope();
  finish_node(node);
}

void Parser::for_statement() {
  Checkpoint node = start_node(NodeKind::None);
  // Opened before the loop variable is read and popped after the body on both paths, so a variable
  // declared by `for var` lives exactly as long as the loop.
  sema_.push_scope(ScopeRequest::block());
  expect(TokenKind::For);
  // Stays 0 when the loop uses an existing variable, which also turns the type inference below
  // off.
  Sym declared = 0; // the `for var` variable
  bool typed = false;
  bool name_at_cursor = false;
  if (at(TokenKind::Var)) {
    Checkpoint decl = start_node(NodeKind::ForVarDeclaration);
    expect(TokenKind::Var);
    DeclAttributes prelude;
    SourcePos start = inline_prelude(prelude);
    ParsedIdent name = identifier(IdentMode::Plain);
    name_at_cursor = name.at_cursor;
    if (name.at_cursor)
      relex_current();
    Ty ty = 0;
    // The annotation is parsed before the variable is declared, so the name cannot refer to itself
    // inside its own type.
    typed = at(TokenKind::Colon);
    if (typed)
      ty = inline_type();
    declared = sema_.declare_local_var(prelude, name);
    if (typed)
      sema_.set_local_var_ty(declared, ty);
    finish_declared_name(decl, declared, start, current_.start, name.range.start,
                         name.range.length);
  } else {
    ParsedIdent name = identifier(IdentMode::Plain);
    name_at_cursor = name.at_cursor;
    (void)sema_.resolve_name(name);
  }
  bool infer = declared != 0 && !typed;
  // With `for var s in Names do` the variable takes the element type of Names. The type is set
  // before the body is parsed, so uses of `s` there already have it. A result of 0 leaves the
  // variable without a type.
  if (at(TokenKind::In)) {
    bump();
    ParsedExpr collection = expression(0);
    if (infer)
      if (Ty ty = sema_.for_in_element_type(collection.value))
        sema_.set_local_var_ty(declared, ty);
    expect(TokenKind::Do);
    statement();
    finish_node_as(node, NodeKind::ForInStatement);
  } else {
    expect(TokenKind::Assign);
    // With `for var i := 0 to 9 do` the type comes from the start value alone; the end value is
    // not consulted.
    ParsedExpr first = expression(0);
    if (infer)
      if (Ty ty = sema_.typed_expr(first.value).ty.as_u32())
        sema_.set_local_var_ty(declared, ty);
    // With the cursor on the loop variable the pass stops here, after the inference, so that an
    // untyped `for var` has had its chance to get a type. Hover carries on through the body.
    if (name_at_cursor && kibitz_mode() != KibitzMode::Hover && kibitz_mode() != KibitzMode::None)
      kibitz_abort();
    if (at(TokenKind::To) || at(TokenKind::DownTo))
      bump();
    (void)expression(0);
    expect(TokenKind::Do);
    statement();
    finish_node_as(node, NodeKind::ForToStatement);
  }
  sema_.pop_scope();
}

void Parser::with_statement() {
  Checkpoint node = start_node(NodeKind::WithStatement);
  expect(TokenKind::With);
  size_t targets = 0;
  for (size_t commas = 0;;) {
    unwind_if_cancelled();
    if (commas > 0 && at(TokenKind::Do))
      break;
    ParsedExpr target = expression(0);
    // The scope is opened as soon as its target is read, so in `with A, B do` the name B is
    // already looked up among the members of A. Two targets give two scopes, both popped after the
    // body.
    sema_.push_scope(with_scope(sema_.expr_type(target.value)));
    ++targets;
    if (!at(TokenKind::Comma))
      break;
    ++commas;
    bump();
  }
  expect(TokenKind::Do);
  statement();
  for (size_t i = 0; i < targets; ++i)
    sema_.pop_scope();
  finish_node(node);
}

void Parser::try_statement() {
  // Whether this is try-except or try-finally is known only after the first list, so the kind is
  // given at the end. When neither word follows, the finally path runs and its expect reports the
  // missing word.
  Checkpoint node = start_node(NodeKind::None);
  expect(TokenKind::Try);
  sema_.push_scope(ScopeRequest::block());
  statement_list();
  sema_.pop_scope();
  if (at(TokenKind::Except)) {
    Checkpoint block = start_node(NodeKind::ExceptBlock);
    expect(TokenKind::Except);
    if (at(TokenKind::End)) {
      // an empty except part
    } else if (at(TokenKind::Else) || current_.is_directive(DirectiveKeyword::On)) {
      (void)repeat([&] { return exception_handler(); });
      if (at(TokenKind::Else))
        except_else();
    } else {
      sema_.push_scope(ScopeRequest::block());
      statement_list();
      sema_.pop_scope();
    }
    // The block is closed before `end` is consumed, so `end` belongs to the try statement and not
    // to the except part.
    finish_node(block);
    expect(TokenKind::End);
    finish_node_as(node, NodeKind::TryExceptStatement);
    return;
  }
  Checkpoint block = start_node(NodeKind::FinallyBlock);
  expect(TokenKind::Finally);
  sema_.push_scope(ScopeRequest::block());
  statement_list();
  sema_.pop_scope();
  finish_node(block);
  expect(TokenKind::End);
  finish_node_as(node, NodeKind::TryFinallyStatement);
}

// Returns false without consuming anything when the token is not `on`, which tells the repeat in
// try_statement that the handlers are over.
bool Parser::exception_handler() {
  if (!current_.is_directive(DirectiveKeyword::On))
    return false;
  bump();
  std::optional<ParsedIdent> name;
  // The colon separates `on E: EFoo do`, which names a variable, from `on EFoo do`, which gives
  // just the type.
  if (current_.is_ident_like() && peek().kind == TokenKind::Colon) {
    name = identifier(IdentMode::Plain);
    expect(TokenKind::Colon);
  }
  Ty type = named_type(TypeRefContext::of(TypeRefContext::Tag::Exception), std::nullopt);
  // One scope per handler, opened after the type is read: E is not visible in its own type, nor in
  // the handler that follows.
  sema_.push_scope(ScopeRequest::block());
  if (name)
    sema_.set_local_var_ty(sema_.declare_local_var(DeclAttributes{}, *name), type);
  expect(TokenKind::Do);
  statement();
  if (at(TokenKind::Semicolon)) {
    bump();
  } else if (!ends_arm(current_.kind)) {
    if (at_cursor())
      kibitz_abort();
    error_expected(TokenKind::Semicolon);
  }
  sema_.pop_scope();
  return true;
}

void Parser::except_else() {
  Checkpoint node = start_node(NodeKind::ExceptElse);
  expect(TokenKind::Else);
  sema_.push_scope(ScopeRequest::block());
  statement_list();
  sema_.pop_scope();
  finish_node(node);
}

void Parser::goto_statement() {
  Checkpoint node = start_node(NodeKind::GotoStatement);
  expect(TokenKind::Goto);
  if (completing_here())
    complete(CompletionKind::of(CompletionKind::Tag::Label));
  (void)identifier(IdentMode::Label);
  finish_node(node);
}

void Parser::raise_statement() {
  Checkpoint node = start_node(NodeKind::None);
  expect(TokenKind::Raise);
  // A `raise` not followed by a name-like token, as in `raise;` or `raise end`, raises the current
  // exception again and has no operand.
  if (!current_.is_ident_like()) {
    finish_node_as(node, NodeKind::ReraiseStatement);
    return;
  }
  (void)expression(0);
  if (current_.is_directive(DirectiveKeyword::At)) {
    Checkpoint at_node = start_node(NodeKind::RaiseAt);
    expect_directive(DirectiveKeyword::At);
    (void)expression(0);
    finish_node(at_node);
  }
  finish_node_as(node, NodeKind::RaiseStatement);
}

// Sym 0 declares a routine without a name. The body is parsed even when skip_expr_sema() holds; in
// that case just the resulting value stays empty.
ParsedExpr Parser::anonymous_method() {
  Checkpoint node = start_node(NodeKind::AnonymousMethod);
  bool is_function = at(TokenKind::Function);
  bump();
  RoutineSignature signature = routine_signature(4, is_function);
  Ty routine = sema_.declare_method(0, signature);
  routine_body(routine);
  sema::ExprValue v = skip_expr_sema() ? sema::ExprValue{} : sema_.anonymous_method_value(routine);
  return {std::move(v), finish_node(node)};
}

} // namespace kestrine
