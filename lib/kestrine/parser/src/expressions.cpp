// Expressions: operator precedence parsing that hands every complete sub-expression to
// semantic analysis, for code, constant expressions and {$IF} conditions alike.
#include "kestrine/parser/parser.h"
#include "support/log.h"

namespace kestrine {

namespace {
bool is_expr_kind(const CompletionKind &k) { return k.tag == CompletionKind::Tag::Expr; }
} // namespace

// Only looks at the current token; expression() consumes it. None means the operand starts with
// something else and goes to primary().
sema::UnaryOp Parser::unary_operator() const {
  switch (current_.kind) {
  case TokenKind::Plus: return sema::UnaryOp::Plus;
  case TokenKind::Minus: return sema::UnaryOp::Minus;
  case TokenKind::At: return sema::UnaryOp::AddressOf;
  case TokenKind::Not: return sema::UnaryOp::Not;
  default: return sema::UnaryOp::None;
  }
}

// Looks without consuming, so expression() can test for an operator and operator_loop() can test
// again. Peeking is needed for the two-word forms: "is" followed by "not" gives IsNot, and "not"
// counts as a binary operator only when "in" follows.
sema::BinaryOp Parser::binary_operator() {
  switch (current_.kind) {
  case TokenKind::Plus: return sema::BinaryOp::Add;
  case TokenKind::Minus: return sema::BinaryOp::Subtract;
  case TokenKind::Multiply: return sema::BinaryOp::Multiply;
  case TokenKind::Divide: return sema::BinaryOp::Divide;
  case TokenKind::Div: return sema::BinaryOp::Div;
  case TokenKind::Mod: return sema::BinaryOp::Mod;
  case TokenKind::Equal: return sema::BinaryOp::Equal;
  case TokenKind::NotEqual: return sema::BinaryOp::NotEqual;
  case TokenKind::LessThan: return sema::BinaryOp::Less;
  case TokenKind::LessThanOrEqual: return sema::BinaryOp::LessOrEqual;
  case TokenKind::GreaterThan: return sema::BinaryOp::Greater;
  case TokenKind::GreaterThanOrEqual: return sema::BinaryOp::GreaterOrEqual;
  case TokenKind::Is:
    return peek().kind == TokenKind::Not ? sema::BinaryOp::IsNot : sema::BinaryOp::Is;
  case TokenKind::As: return sema::BinaryOp::As;
  case TokenKind::In: return sema::BinaryOp::In;
  case TokenKind::Not:
    return peek().kind == TokenKind::In ? sema::BinaryOp::NotIn : sema::BinaryOp::None;
  case TokenKind::And: return sema::BinaryOp::And;
  case TokenKind::Or: return sema::BinaryOp::Or;
  case TokenKind::Xor: return sema::BinaryOp::Xor;
  case TokenKind::Shl: return sema::BinaryOp::Shl;
  case TokenKind::Shr: return sema::BinaryOp::Shr;
  default: return sema::BinaryOp::None;
  }
}

// A depth equal to kMaxExpressionDepth still passes; the first level above it reports. While
// nesting_overflow_ stays set, further levels answer true silently, so one deeply nested
// expression doesn't produce a diagnostic per level.
bool Parser::ExprDepth::too_deep() {
  if (p_.expr_depth_ <= kMaxExpressionDepth)
    return false;
  if (!p_.nesting_overflow_)
    p_.report_at_current(types::DiagnosticKind::ExpressionsTooDeep(kMaxExpressionDepth));
  p_.nesting_overflow_ = true;
  return true;
}

// Parses one operand with its selectors, then lets operator_loop() absorb the operators that bind
// tighter than min_precedence. A call with 0 therefore takes every operator whose precedence is
// above 0, while a recursive call for a right operand stops earlier.
ParsedExpr Parser::expression(uint8_t min_precedence) {
  ExprDepth depth(*this);
  if (depth.too_deep()) {
    // The error node is built without consuming a token or recursing further, so the levels above
    // unwind normally with an empty value.
    Checkpoint node = start_node(NodeKind::ExprError);
    return {sema::ExprValue{}, finish_node(node)};
  }
  if (completing_here()) {
    // An Expr kind already in the context, such as the Constant or Conditional one set by
    // constant_expression() and eval_if_condition(), is kept. Any other kind is replaced by
    // completion for a normal expression.
    if (!is_expr_kind(sema_.kibitz_context().completion_kind))
      complete(CompletionKind::expr(ExprContext::Normal));
    kibitz_abort();
  }
  ParsedExpr operand;
  sema::UnaryOp op = unary_operator();
  if (op != sema::UnaryOp::None) {
    Checkpoint node = start_node(NodeKind::UnaryExpr);
    bump();
    // With minimum 5, the operand of a sign, "@" or "not" takes in only operators of precedence
    // above 5. Looser ones are left for the code below, which applies them to the finished unary
    // value.
    ParsedExpr inner = expression(5);
    operand.value =
        skip_expr_sema() ? sema::ExprValue{} : sema_.unary_op(op, std::move(inner.value));
    operand.checkpoint = finish_node(node);
  } else {
    // Saved before primary() moves current_ on; the chain test below needs to know how the operand
    // began.
    TokenKind first = current_.kind;
    operand = primary();
    // A conditional expression or an anonymous method takes no selectors here, so a "(", "[", "."
    // or "^" after it is not attached to its value.
    bool chains = !(first == TokenKind::If ||
                    ((first == TokenKind::Procedure || first == TokenKind::Function) &&
                     sema_.in_routine_scope()));
    if (chains && (at(TokenKind::OpenParen) || at(TokenKind::OpenBracket) || at(TokenKind::Dot) ||
                   at(TokenKind::Caret)))
      operand = selector_chain(std::move(operand));
  }
  // Without an operator the operand is the whole result. A cursor at this point can only be asking
  // for what may follow an operand, hence the completion of binary operators.
  if (binary_operator() == sema::BinaryOp::None) {
    if (completing_here())
      complete(CompletionKind::token_class(TokenClass::BinOp));
    return operand;
  }
  return operator_loop(std::move(operand), min_precedence);
}

// Folds operators into left from left to right. For "a - b - c" the right operand is parsed with
// the precedence of "-", so it stops at the second "-" and yields just b; the loop then combines
// (a - b) with c.
ParsedExpr Parser::operator_loop(ParsedExpr left, uint8_t min_precedence) {
  for (;;) {
    sema::BinaryOp op = binary_operator();
    // The comparison includes equality, which is what makes operators of the same precedence group
    // to the left. With a plain "greater than" the right operand would swallow its equals and "a -
    // b - c" would become a - (b - c).
    if (op == sema::BinaryOp::None || min_precedence >= precedence(op))
      return left;
    bump();
    // binary_operator() recognised "is not" and "not in" by peeking, so their second word is still
    // the current token and has to be skipped before the right operand.
    if (op == sema::BinaryOp::IsNot || op == sema::BinaryOp::NotIn)
      bump();
    ParsedExpr right = expression(precedence(op));
    // The node is opened retroactively at the start of the left operand, so it encloses both
    // sides. left.checkpoint stays the same across iterations, so each later operator wraps the
    // node made before it.
    Checkpoint node = start_node_at(left.checkpoint, NodeKind::BinaryExpr);
    finish_node(node);
    left.value = skip_expr_sema()
                     ? sema::ExprValue{}
                     : sema_.binary_op(op, std::move(left.value), std::move(right.value));
  }
}

// Reports a malformed string but leaves the token in place, so literal() still turns it into a
// value.
void Parser::check_string_literal() {
  if (at(TokenKind::StringLiteral) && !StringLiteralToken{current_.sub_kind}.well_formed())
    report_at_current(types::DiagnosticKind::UnterminatedString());
}

// The kind is the number primary() passes: 0 for integer, 1 for float, 2 for string and 3 for nil.
ParsedExpr Parser::literal(uint8_t kind) {
  Checkpoint node = start_node(NodeKind::Literal);
  if (kind == 2)
    check_string_literal();
  // Position and length must be read before bump(), which replaces current_ with the next token.
  SourcePos start = current_.start;
  uint32_t len = current_.len;
  bump();
  sema::ExprValue v = skip_expr_sema() ? sema::ExprValue{} : sema_.literal_value(kind, start, len);
  return {std::move(v), finish_node(node)};
}

ParsedExpr Parser::primary() {
  switch (current_.kind) {
  case TokenKind::OpenParen: {
    Checkpoint node = start_node(NodeKind::ParenExpr);
    expect(TokenKind::OpenParen);
    ParsedExpr inner = expression(0);
    expect(TokenKind::CloseParen);
    // Parentheses leave the value as it is; only the checkpoint changes, so that an enclosing
    // operator or selector node starts at the "(".
    return {std::move(inner.value), finish_node(node)};
  }
  case TokenKind::OpenBracket: return set_constructor();
  case TokenKind::Caret: {
    // A control character such as ^M: scanned again from the caret as a string literal.
    drop_pending_trivia();
    // A token peeked earlier was scanned from the text after the caret in the ordinary mode, so it
    // has to be discarded before the lexer goes back.
    peeked_.kind = kNoToken;
    // Moves the lexer back to the caret. The minimum keeps the start of the window from lying
    // beyond its end.
    lexer_.set_window(std::min(current_.offset, lexer_.window_end()), lexer_.window_end());
    LexMode saved = lex_mode_;
    lex_mode_ = LexMode::CaretChar;
    Token t = scan_classified();
    // The special mode covers this one scan only; the bump() in literal() must read the following
    // token in the earlier mode.
    lex_mode_ = saved;
    current_ = t;
    if (current_.kind != TokenKind::StringLiteral) {
      Checkpoint node = start_node(NodeKind::ExprError);
      error_expected(types::ExpectedItem::Expression);
      return {sema::ExprValue{}, finish_node(node)};
    }
    return literal(2);
  }
  case TokenKind::IntegerLiteral: return literal(0);
  case TokenKind::FloatLiteral: return literal(1);
  case TokenKind::StringLiteral: return literal(2);
  case TokenKind::Nil: return literal(3);
  case TokenKind::File:
  case TokenKind::String: {
    bool file = at(TokenKind::File);
    Checkpoint node = start_node(NodeKind::NameRef);
    bump();
    sema::ExprValue v = file ? sema_.builtin_file_type_expr() : sema_.builtin_string_type_expr();
    return {std::move(v), finish_node(node)};
  }
  case TokenKind::Procedure:
  case TokenKind::Function:
    // Outside a routine scope an anonymous method is not accepted, and the keyword ends in the
    // error node below.
    if (sema_.in_routine_scope())
      return anonymous_method();
    break;
  case TokenKind::If: return conditional_expression();
  case TokenKind::Inherited: return inherited_expression();
  case TokenKind::Ident:
  case TokenKind::EscapedIdent:
  case TokenKind::Directive: return designator(nullptr, false, nullptr, Checkpoint::kNone);
  default: break;
  }
  Checkpoint node = start_node(NodeKind::ExprError);
  error_expected(types::ExpectedItem::Expression);
  return {sema::ExprValue{}, finish_node(node)};
}

// Every node of the chain is opened at c, the start of the first operand, so each selector
// encloses all that came before: "a.b[1]^" becomes a dereference around an index around a member
// access.
ParsedExpr Parser::selector_chain(ParsedExpr v) {
  uint32_t c = v.checkpoint;
  for (;;) {
    switch (current_.kind) {
    case TokenKind::OpenParen: v = call(std::move(v)); break;
    case TokenKind::OpenBracket: {
      Checkpoint node = start_node_at(c, NodeKind::IndexExpr);
      Checkpoint args = start_node(NodeKind::IndexArguments);
      expect(TokenKind::OpenBracket);
      std::vector<sema::ExprValue> list;
      expression_list(TokenKind::Comma, TokenKind::CloseParen, list);
      expect(TokenKind::CloseBracket);
      finish_node(args);
      v.value = skip_expr_sema() ? sema::ExprValue{} : sema_.index_value(std::move(v.value), list);
      finish_node(node);
      break;
    }
    case TokenKind::Dot: {
      Checkpoint node = start_node_at(c, NodeKind::MemberAccess);
      bump();
      if (completing_here()) {
        // The type of the value before the dot is stored first, because completion needs it to
        // know whose members to list. A prefix that names a type asks for Type members, and other
        // values ask for Expr members.
        sema_.kibitz_context().container = v.value.ty.as_u32();
        complete(CompletionKind::member(sema_.is_type_symbol(v.value.sym.as_u32())
                                            ? MemberCompletion::Type
                                            : MemberCompletion::Expr));
      }
      // Moved into a local because designator() reads the prefix through a pointer while v.value
      // is about to be overwritten.
      sema::ExprValue prefix = std::move(v.value);
      // Passing node lets designator() close the member access right after the name, before any
      // argument list; passing c makes a following call node start at the beginning of the chain.
      v.value = designator(&prefix, false, &node, c).value;
      break;
    }
    case TokenKind::Caret: {
      Checkpoint node = start_node_at(c, NodeKind::DerefExpr);
      bump();
      v.value = skip_expr_sema() ? sema::ExprValue{} : sema_.deref_value(std::move(v.value));
      finish_node(node);
      break;
    }
    default: v.checkpoint = c; return v;
    }
    v.checkpoint = c;
  }
}

// Resolves one name with optional type arguments, then applies a call. A prefix makes it a member
// lookup, member is the open node to close after the name, and outer is where a call node should
// start; with kNone the name's own start is used.
ParsedExpr Parser::designator(const sema::ExprValue *prefix, bool inherited, Checkpoint *member,
                              uint32_t outer) {
  // Opened without a kind, since whether this is a plain or a generic name is known only after
  // looking for type arguments.
  Checkpoint node = start_node(NodeKind::None);
  uint32_t own = node.index();
  ParsedIdent name = identifier(prefix ? IdentMode::Member : IdentMode::Plain);
  if (name.at_cursor)
    relex_current();
  std::vector<Ty> type_args;
  NodeKind kind = NodeKind::NamePart;
  // "<" may also be the comparison in "a < b". When is_not_type_args() says so, the token stays
  // unread and operator_loop() picks it up.
  if (at(TokenKind::LessThan) && !is_not_type_args()) {
    type_argument_list(type_args);
    kind = NodeKind::GenericNamePart;
  }
  finish_node_as(node, kind);
  if (member)
    finish_node(*member);
  bool call_follows = at(TokenKind::OpenParen);
  ParsedExpr v;
  v.checkpoint = outer != Checkpoint::kNone ? outer : own;
  v.value = skip_expr_sema()
                ? sema::ExprValue{}
                : sema_.resolve_designator(prefix, name.name.view(), type_args, name.at_cursor,
                                           expr_context_ == 2, inherited);
  // A "(" right after the name means an explicit call. Without one, a callable value is called
  // implicitly, as Pascal lets a routine be called by its bare name.
  if (call_follows) {
    v = call(std::move(v));
  } else if (v.value.callable || sema_.is_implicit_call(v.value)) {
    v.value = skip_expr_sema() ? sema::ExprValue{} : sema_.implicit_call(std::move(v.value));
  }
  if (name.at_cursor && mode_.has_cursor) {
    KibitzMode mode = kibitz_mode();
    // Recorded after the call has been applied, so the target is the final value. Hover lets the
    // parse go on; the other modes stop once a target has been recorded.
    if (sema_.record_cursor_target(v.value, mode) && mode != KibitzMode::Hover)
      kibitz_abort();
  }
  return v;
}

// An ordinary value takes an argument list that is handed to semantic analysis. The other forms
// are intrinsics that parse their own operand between the parentheses and, for Defined and
// Declared, give a Boolean constant.
ParsedExpr Parser::call(ParsedExpr callee) {
  uint32_t c = callee.checkpoint;
  if (callee.value.form == sema::ExprForm::Value) {
    Checkpoint args = start_node(NodeKind::ArgumentList);
    expect(TokenKind::OpenParen);
    std::vector<sema::ExprValue> list;
    expression_list(TokenKind::Comma, TokenKind::CloseParen, list);
    expect(TokenKind::CloseParen);
    finish_node(args);
    sema::ExprValue v =
        skip_expr_sema() ? sema::ExprValue{} : sema_.call_value(std::move(callee.value), list);
    Checkpoint node = start_node_at(c, NodeKind::CallExpr);
    finish_node(node);
    return {std::move(v), c};
  }
  Checkpoint node = start_node_at(c, NodeKind::CallExpr);
  sema::ExprValue v;
  switch (callee.value.form) {
  case sema::ExprForm::Defined: {
    expect(TokenKind::OpenParen);
    ParsedIdent name = identifier(IdentMode::Plain);
    // The name is looked up in defines_ as bare text and not resolved as an expression, so a
    // symbol that is no declared identifier can be tested.
    bool found = defines_.contains(name.name.view());
    expect(TokenKind::CloseParen);
    v = sema_.bool_constant(found);
    break;
  }
  case sema::ExprForm::Declared: {
    expect(TokenKind::OpenParen);
    QualifiedIdent name = qualified_name(CompletionKind::expr(ExprContext::Normal));
    bool declared = sema_.is_declared(name);
    log::trace("kestrine_parser::expr", "Declared({}) => {}", name.value_text.view(), declared);
    expect(TokenKind::CloseParen);
    v = sema_.bool_constant(declared);
    break;
  }
  default: {
    expect(TokenKind::OpenParen);
    ParsedExpr arg = expression(0);
    expect(TokenKind::CloseParen);
    v = sema_.size_of_value(arg.value);
    break;
  }
  }
  finish_node(node);
  return {std::move(v), c};
}

// "[1..3, 5]" gives two elements, the first with low 1 and high 3, the second with 5 and no high
// bound. "[]" leaves the loop at once and gives an empty list.
ParsedExpr Parser::set_constructor() {
  Checkpoint node = start_node(NodeKind::SetConstructor);
  expect(TokenKind::OpenBracket);
  std::vector<SetElement> elements;
  for (;;) {
    unwind_if_cancelled();
    if (at(TokenKind::CloseBracket)) {
      bump();
      break;
    }
    SetElement e{expression(0).value, std::nullopt};
    if (at(TokenKind::DotDot)) {
      bump();
      e.high = expression(0).value;
    }
    elements.push_back(std::move(e));
    if (!list_continues(TokenKind::Comma, TokenKind::CloseBracket))
      break;
  }
  sema::ExprValue v = skip_expr_sema() ? sema::ExprValue{} : sema_.set_constructor_value(elements);
  return {std::move(v), finish_node(node)};
}

ParsedExpr Parser::conditional_expression() {
  Checkpoint node = start_node(NodeKind::IfExpr);
  expect(TokenKind::If);
  // All three parts use minimum 1, so an operator of precedence 1 or lower ends the part instead
  // of being absorbed.
  ParsedExpr cond = expression(1);
  expect(TokenKind::Then);
  ParsedExpr then_value = expression(1);
  expect(TokenKind::Else);
  ParsedExpr else_value = expression(1);
  sema::ExprValue v =
      skip_expr_sema() ? sema::ExprValue{}
                       : sema_.conditional_value(std::move(cond.value), std::move(then_value.value),
                                                 std::move(else_value.value));
  return {std::move(v), finish_node(node)};
}

ParsedExpr Parser::inherited_expression() {
  Checkpoint node = start_node(NodeKind::InheritedExpr);
  bump();
  if (at_cursor())
    sema_.kibitz_context().keyword = KibitzKeyword::Inherited;
  if (completing_here()) {
    // Only the ancestors' members can follow; without an ancestor, nothing.
    Ty base = sema_.inherited_base_type();
    // A base type of 0 means there is no ancestor.
    if (base == 0)
      complete(CompletionKind::of(CompletionKind::Tag::None));
    sema_.kibitz_context().container = base;
    complete(CompletionKind::member(MemberCompletion::MethodName));
  }
  // Remembered before relex_current(), which may replace the token that at_cursor() looks at.
  bool cursor_after = at_cursor();
  if (cursor_after)
    relex_current();
  sema::ExprValue v;
  // A bare "inherited" calls the ancestor's version of the current method; with a name after it,
  // that name is resolved with the inherited flag set.
  if (!current_.is_ident_like())
    v = skip_expr_sema() ? sema::ExprValue{} : sema_.inherited_call();
  else
    v = designator(nullptr, true, nullptr, Checkpoint::kNone).value;
  if (cursor_after && mode_.has_cursor) {
    KibitzMode mode = kibitz_mode();
    if (sema_.record_cursor_target(v, mode) && mode != KibitzMode::Hover)
      kibitz_abort();
  }
  return {std::move(v), finish_node(node)};
}

ParsedExpr Parser::argument(uint8_t index) {
  // For a named argument "Name := value" both the name and ":=" are skipped and the name is not
  // kept; only the value reaches the list. The peek is needed because an identifier alone may just
  // as well start an ordinary expression.
  if (current_.is_ident_like() && peek().kind == TokenKind::Assign) {
    bump();
    bump();
  }
  if (completing_here())
    complete(CompletionKind::of(CompletionKind::Tag::Argument, index));
  ParsedExpr v = expression(0);
  // Format specifiers as in "X:8:2" are parsed so the text is consumed, but width and precision
  // are dropped and X alone is the argument.
  if (at(TokenKind::Colon)) {
    bump();
    (void)expression(0);
    if (at(TokenKind::Colon)) {
      bump();
      (void)expression(0);
    }
  }
  return v;
}

// Stops in front of the terminator without consuming it, so the caller must expect it. An empty
// list returns on the first pass.
void Parser::expression_list(TokenKind separator, TokenKind terminator,
                             std::vector<sema::ExprValue> &list) {
  for (;;) {
    unwind_if_cancelled();
    if (current_.same_as(terminator, 0))
      return;
    // The index is capped at 255 to fit the byte argument() takes: position 300 is passed as 255,
    // where a bare cast would wrap it to 44.
    list.push_back(argument(static_cast<uint8_t>(std::min<size_t>(list.size(), 255))).value);
    if (current_.kind != separator)
      return;
    bump();
  }
}

// Context and completion kind are saved and put back, so a constant expression met inside other
// code does not leave its context behind.
ParsedExpr Parser::constant_expression() {
  uint8_t saved_context = expr_context_;
  CompletionKind saved_kind = sema_.kibitz_context().completion_kind;
  expr_context_ = 1;
  sema_.kibitz_context().completion_kind = CompletionKind::expr(ExprContext::Constant);
  ParsedExpr v = expression(0);
  expr_context_ = saved_context;
  sema_.kibitz_context().completion_kind = saved_kind;
  return v;
}

bool Parser::eval_if_condition() {
  uint8_t saved_context = expr_context_;
  CompletionKind saved_kind = sema_.kibitz_context().completion_kind;
  // Context 2 is what designator() tests when it resolves a name, so names in a condition are
  // looked up differently from those in code.
  expr_context_ = 2;
  sema_.kibitz_context().completion_kind = CompletionKind::expr(ExprContext::Conditional);
  ParsedExpr v = expression(0);
  expr_context_ = saved_context;
  sema_.kibitz_context().completion_kind = saved_kind;
  const auto &value = v.value.value;
  // Only a constant Boolean true enables the branch. A condition without a constant value, or with
  // one of another kind such as the integer 1, counts as false.
  return value && value->kind() == ConstValue::Kind::Boolean && value->as_boolean();
}

} // namespace kestrine
