/*
 * Turns a template's source into a Program tree by recursive descent over the token list. parse()
 * runs the lexer and then Parser, whose statement methods call parse_body for nested content and
 * whose expression methods form one chain, from parse_expr for the loosest binding down to
 * parse_primary. They all share one position in the tokens. The first failure is stored and the
 * position jumps to the end token, so methods keep returning normally with half-built nodes.
 * parse() therefore has to look at the stored error before it hands out the tree.
 */
#include "parser.h"

#include <initializer_list>

#include <fmt/format.h>

#include "builtins.h"

namespace template_jinja::detail {
namespace {

// Borrows the template name and the Lexed, so both must outlive the parser, as must the source
// that the token texts point into. Once a failure is stored, nodes may hold null expressions and
// must not be used.
class Parser {
public:
  Parser(std::string_view name, Lexed &lexed) : name_(name), lexed_(lexed) {}

  // With no closing tags to look for, the body runs to the end of the template and `end` is never
  // written.
  Body parse_template() {
    std::string_view end;
    Body body = parse_body({}, &end, 0);
    return body;
  }

  /// The first failure of the parse, if any.
  std::optional<Error> &error() { return error_; }

private:
  // --- token helpers -------------------------------------------------------------------
  const Token &cur() const { return lexed_.tokens[pos_]; }
  // Clamped to the last token, so looking ahead near the end yields that token instead of reading
  // past the vector.
  const Token &peek(size_t n = 1) const {
    return lexed_.tokens[std::min(pos_ + n, lexed_.tokens.size() - 1)];
  }
  // Never steps past the end token. This keeps cur() in range and lets callers advance after a
  // failure without checking.
  void advance() {
    if (cur().kind != Tok::End)
      ++pos_;
  }
  bool is_op(std::string_view op) const { return cur().kind == Tok::Op && cur().text == op; }
  // Keywords arrive as ordinary Name tokens and become keywords only where a parser method asks
  // for them.
  bool is_name(std::string_view n) const { return cur().kind == Tok::Name && cur().text == n; }
  bool accept_op(std::string_view op) {
    if (!is_op(op))
      return false;
    advance();
    return true;
  }
  bool accept_name(std::string_view n) {
    if (!is_name(n))
      return false;
    advance();
    return true;
  }

  // Keeps the first failure and moves to the end of the template, where every loop of
  // the parser stops; what was built after it is dropped with the parse.
  void fail(int line, std::string_view message) {
    // Later failures are mostly consequences of the jump below, such as a missing "%}", and must
    // not replace the real cause.
    if (!error_)
      error_.emplace(located_error(name_, line, message));
    pos_ = lexed_.tokens.size() - 1;
  }
  bool failed() const { return error_.has_value(); }

  std::string describe(const Token &t) const {
    switch (t.kind) {
    case Tok::Text: return "text";
    case Tok::VarBegin: return "'{{'";
    case Tok::VarEnd: return "'}}'";
    case Tok::BlockBegin: return "'{%'";
    case Tok::BlockEnd: return "'%}'";
    case Tok::String: return "string";
    case Tok::End: return "end of template";
    default: return fmt::format("'{}'", t.text);
    }
  }

  void unexpected(std::string_view expected) {
    fail(cur().line, fmt::format("unexpected {}, expected {}", describe(cur()), expected));
  }

  void expect_op(std::string_view op) {
    if (!accept_op(op))
      unexpected(fmt::format("'{}'", op));
  }
  void expect_block_end() {
    if (cur().kind != Tok::BlockEnd)
      unexpected("'%}'");
    // Harmless after a failure, because the position is then at the end token and stays there.
    advance();
  }
  // Takes any Name token, keywords included. After a failure the returned text belongs to the end
  // token and means nothing.
  std::string expect_identifier() {
    if (cur().kind != Tok::Name)
      unexpected("a name");
    std::string n(cur().text);
    advance();
    return n;
  }

  // Callers pass their own by-value copy of depth, so a level ends by itself when the method
  // returns and siblings do not add up. Bodies, expressions, unary operands and "not" each cost a
  // level: "{{ 1 }}" at the top reaches 3 and "{{ (1) }}" reaches 5. The limit keeps deep input
  // from exhausting the call stack.
  void enter(int &depth) {
    if (++depth > kMaxNestingDepth)
      fail(cur().line, fmt::format("nesting deeper than {} levels", kMaxNestingDepth));
  }

  // --- statements ----------------------------------------------------------------------

  // Parses nodes up to one of the block tags `ends` (left unconsumed after its name) or
  // the end of the template when `ends` is empty.
  Body parse_body(std::initializer_list<std::string_view> ends, std::string_view *which,
                  int depth) {
    enter(depth);
    // Line of the first token inside the body, kept for the message about a missing closing tag.
    const int open_line = cur().line;
    Body body;
    while (true) {
      // The token vector does not change during the parse, so this reference still names the same
      // token after advance(), and t.line stays the line where the node began.
      const Token &t = cur();
      switch (t.kind) {
      case Tok::Text:
        body.push_back(Node{NodeKind::Text, t.line, std::string(t.text)});
        advance();
        break;
      case Tok::VarBegin: {
        advance();
        Node n{NodeKind::Output, t.line};
        // "{{ a, b }}" is accepted and outputs a list.
        n.expr = parse_tuple_or_expr(expr_depth_base(depth));
        if (cur().kind != Tok::VarEnd)
          unexpected("'}}'");
        advance();
        body.push_back(std::move(n));
        break;
      }
      case Tok::BlockBegin: {
        advance();
        if (cur().kind != Tok::Name) {
          unexpected("a tag name");
          return body;
        }
        const std::string_view keyword = cur().text;
        // The enclosing block's own closing tags are matched first. Any other closing tag, such as
        // "endfor" inside an open "if", goes on to parse_statement and is rejected there.
        for (std::string_view e : ends) {
          if (keyword == e) {
            *which = e;
            // Only the name is consumed. The caller reads the rest of the tag, since "elif" has a
            // condition and "endmacro" may have a name before "%}".
            advance();
            return body;
          }
        }
        body.push_back(parse_statement(depth));
        break;
      }
      case Tok::End:
        // An earlier failure also leads here through its jump to the end, but fail() then keeps
        // the first message. `which` is left as the caller had it.
        if (ends.size() != 0) {
          std::string list;
          for (std::string_view e : ends)
            list += fmt::format("{}'{}'", list.empty() ? "" : " or ", e);
          fail(t.line,
               fmt::format("unexpected end of template, expected {} (block opened at line {})",
                           list, open_line));
        }
        return body;
      default: unexpected("a tag"); return body;
      }
    }
  }

  static int expr_depth_base(int depth) { return depth; }

  Node parse_statement(int depth) {
    const Token &t = cur();
    const std::string_view keyword = t.text;
    const int line = t.line;
    advance();
    if (keyword == "if")
      return parse_if(line, depth);
    if (keyword == "for")
      return parse_for(line, depth);
    if (keyword == "set")
      return parse_set(line, depth);
    if (keyword == "macro")
      return parse_macro(line, depth);
    if (keyword == "import")
      return parse_import(line, depth);
    if (keyword == "from")
      return parse_from(line, depth);
    if (keyword == "include")
      return parse_include(line, depth);
    // Closing and middle tags that no open block is waiting for get their own message, distinct
    // from that for an unknown tag.
    static constexpr std::string_view kEnds[] = {"endif", "endfor", "endset", "endmacro",
                                                 "elif",  "else",   "endraw"};
    for (auto e : kEnds)
      if (keyword == e) {
        fail(line, fmt::format("unexpected '{}'", keyword));
        // A placeholder to satisfy the return type; the failure just stored discards it with the
        // whole tree.
        return Node{NodeKind::Text, line};
      }
    fail(line, fmt::format("unknown tag '{}'", keyword));
    return Node{NodeKind::Text, line};
  }

  // Collects "if" and each "elif" as branches in source order. "{% if a %}1{% elif b %}2{% else
  // %}3{% endif %}" gives the branches (a, 1) and (b, 2), with 3 in else_body.
  Node parse_if(int line, int depth) {
    Node n{NodeKind::If, line};
    std::string_view which;
    ExprPtr cond = parse_expr(depth);
    expect_block_end();
    while (true) {
      Body body = parse_body({"elif", "else", "endif"}, &which, depth);
      n.branches.push_back(IfBranch{std::move(cond), std::move(body)});
      // Must come before `which` is read. After a failure it may still hold "elif" from the
      // previous round, and the loop would then go on forever at the end token.
      if (failed())
        return n;
      if (which == "elif") {
        cond = parse_expr(depth);
        expect_block_end();
        continue;
      }
      if (which == "else") {
        expect_block_end();
        n.else_body = parse_body({"endif"}, &which, depth);
      }
      expect_block_end();
      return n;
    }
  }

  // Accepts "a", "a, b" and "(a, b)". A comma must be followed by another name.
  std::vector<std::string> parse_targets() {
    std::vector<std::string> targets;
    const bool paren = accept_op("(");
    targets.push_back(expect_identifier());
    while (accept_op(","))
      targets.push_back(expect_identifier());
    if (paren)
      expect_op(")");
    return targets;
  }

  Node parse_for(int line, int depth) {
    Node n{NodeKind::For, line};
    n.targets = parse_targets();
    if (!accept_name("in"))
      unexpected("'in'");
    // Conditional expressions are switched off so that a following "if" is left for the loop
    // filter: "for x in xs if x > 1" has the iterable xs and the condition x > 1.
    n.expr = parse_tuple_or_expr(depth, /*with_condexpr=*/false);
    if (accept_name("if"))
      n.condition = parse_expr(depth);
    // Recognised only to give a clearer message than the missing "%}" would.
    if (is_name("recursive"))
      fail(cur().line, "recursive loops are not supported; use a recursive macro");
    expect_block_end();
    std::string_view which;
    n.body = parse_body({"else", "endfor"}, &which, depth);
    // `which` starts out empty and is set only by a matching tag, so a failed body does not enter
    // this branch.
    if (which == "else") {
      expect_block_end();
      n.else_body = parse_body({"endfor"}, &which, depth);
    }
    expect_block_end();
    return n;
  }

  // The "=" decides between two forms: with it the tag holds a value, without it the text up to
  // "endset" becomes a SetBlock body.
  Node parse_set(int line, int depth) {
    Node n{NodeKind::Set, line};
    n.targets = parse_targets();
    if (accept_op("=")) {
      n.expr = parse_tuple_or_expr(depth);
      expect_block_end();
      return n;
    }
    // A block has a single body to assign, so it allows just one target.
    if (n.targets.size() != 1)
      unexpected("'='");
    expect_block_end();
    n.kind = NodeKind::SetBlock;
    std::string_view which;
    n.body = parse_body({"endset"}, &which, depth);
    expect_block_end();
    return n;
  }

  // The definition lives in a shared_ptr, which the finished node takes over. Its params and
  // defaults run in parallel: "(a, b=1)" gives the names a and b with the defaults null and 1.
  Node parse_macro(int line, int depth) {
    auto def = std::make_shared<MacroDef>();
    def->line = line;
    def->name = expect_identifier();
    expect_op("(");
    // After a failure the current token is never ")", so without the failed() test this loop would
    // not end.
    while (!is_op(")") && !failed()) {
      if (!def->params.empty())
        expect_op(",");
      // Reached after a comma, so a trailing comma as in "(a, b,)" is allowed.
      if (is_op(")"))
        break;
      def->params.push_back(expect_identifier());
      // Pushed for every parameter, null when there is no default, to keep both vectors the same
      // length.
      def->defaults.push_back(accept_op("=") ? parse_expr(depth) : nullptr);
    }
    expect_op(")");
    expect_block_end();
    std::string_view which;
    def->body = parse_body({"endmacro"}, &which, depth);
    // The name after "endmacro" is optional but must match the macro's own.
    if (cur().kind == Tok::Name) {
      if (cur().text != def->name)
        fail(cur().line,
             fmt::format("'endmacro' names '{}', expected '{}'", cur().text, def->name));
      advance();
    }
    expect_block_end();
    Node n{NodeKind::Macro, line};
    n.text = def->name;
    n.macro = std::move(def);
    return n;
  }

  // "with context" / "without context", defaulting to `fallback`.
  bool parse_context(bool fallback) {
    // Both words are needed. A lone "with" is not consumed, so the caller's check for "%}" reports
    // it.
    if ((is_name("with") || is_name("without")) && peek().kind == Tok::Name &&
        peek().text == "context") {
      const bool with = is_name("with");
      advance();
      advance();
      return with;
    }
    return fallback;
  }

  Node parse_import(int line, int depth) {
    Node n{NodeKind::Import, line};
    n.expr = parse_expr(depth);
    if (!accept_name("as"))
      unexpected("'as'");
    n.text = expect_identifier();
    n.with_context = parse_context(false);
    expect_block_end();
    return n;
  }

  Node parse_from(int line, int depth) {
    Node n{NodeKind::FromImport, line};
    n.expr = parse_expr(depth);
    if (!accept_name("import"))
      unexpected("'import'");
    do {
      // Repeated for each name, so that "import a, with context" ends the list after the comma. A
      // name called "with" can still be imported when "context" does not follow it.
      if ((is_name("with") || is_name("without")) && peek().kind == Tok::Name &&
          peek().text == "context")
        break;
      ImportName in;
      in.name = expect_identifier();
      // Without "as" the alias repeats the name, so it is always filled in.
      in.alias = accept_name("as") ? expect_identifier() : in.name;
      n.names.push_back(std::move(in));
    } while (accept_op(","));
    n.with_context = parse_context(false);
    expect_block_end();
    return n;
  }

  Node parse_include(int line, int depth) {
    Node n{NodeKind::Include, line};
    n.expr = parse_expr(depth);
    // Must come before the context words in the tag; in the other order "ignore" fails the check
    // for "%}".
    if (is_name("ignore") && peek().kind == Tok::Name && peek().text == "missing") {
      advance();
      advance();
      n.ignore_missing = true;
    }
    // An include gets the context unless told otherwise, whereas both import forms default to
    // going without it.
    n.with_context = parse_context(true);
    expect_block_end();
    return n;
  }

  // --- expressions ---------------------------------------------------------------------

  ExprPtr make(ExprKind kind, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = line;
    return e;
  }

  // An expression, or "a, b" as a list (for set values and loop iterables).
  ExprPtr parse_tuple_or_expr(int depth, bool with_condexpr = true) {
    const int line = cur().line;
    ExprPtr first = with_condexpr ? parse_expr(depth) : parse_or(depth);
    if (!is_op(","))
      return first;
    auto list = make(ExprKind::List, line);
    list->args.push_back(std::move(first));
    while (accept_op(",")) {
      // Allows a trailing comma before the end of the tag: "{{ a, }}" is a list of one element.
      if (cur().kind == Tok::BlockEnd || cur().kind == Tok::VarEnd)
        break;
      list->args.push_back(with_condexpr ? parse_expr(depth) : parse_or(depth));
    }
    return list;
  }

  // Handles "a if c else b", stored as the three arguments a, c and b.
  ExprPtr parse_expr(int depth) {
    enter(depth);
    ExprPtr e = parse_or(depth);
    while (is_name("if")) {
      const int line = cur().line;
      advance();
      auto cond = make(ExprKind::Cond, line);
      cond->args.push_back(std::move(e));
      cond->args.push_back(parse_or(depth));
      // The part after "else" is a full expression again, so "a if c else b if d else e" groups as
      // a if c else (b if d else e). Without "else" the third argument is null.
      cond->args.push_back(accept_name("else") ? parse_expr(depth) : nullptr);
      e = std::move(cond);
    }
    return e;
  }

  ExprPtr binary(ExprKind kind, ExprPtr l, ExprPtr r, int line) {
    auto e = make(kind, line);
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    return e;
  }

  ExprPtr parse_or(int depth) {
    ExprPtr e = parse_and(depth);
    while (is_name("or")) {
      const int line = cur().line;
      advance();
      // Wrapping the previous result groups to the left: "a or b or c" is (a or b) or c. The "and"
      // and arithmetic loops below work the same way.
      e = binary(ExprKind::Or, std::move(e), parse_and(depth), line);
    }
    return e;
  }

  ExprPtr parse_and(int depth) {
    ExprPtr e = parse_not(depth);
    while (is_name("and")) {
      const int line = cur().line;
      advance();
      e = binary(ExprKind::And, std::move(e), parse_not(depth), line);
    }
    return e;
  }

  // Binds looser than comparisons, so "not a == b" negates the whole comparison. It calls itself
  // for "not not a", which is why it counts a nesting level.
  ExprPtr parse_not(int depth) {
    if (is_name("not")) {
      enter(depth);
      const int line = cur().line;
      advance();
      auto e = make(ExprKind::Not, line);
      e->args.push_back(parse_not(depth));
      return e;
    }
    return parse_compare(depth);
  }

  // A chain such as "a < b < c" becomes one Compare node with the arguments a, b, c and two
  // operators, so there is always one argument more than operators. Without an operator the plain
  // operand is returned.
  ExprPtr parse_compare(int depth) {
    const int line = cur().line;
    ExprPtr first = parse_math1(depth);
    ExprPtr cmp;
    while (true) {
      CmpOp op;
      if (accept_op("=="))
        op = CmpOp::Eq;
      else if (accept_op("!="))
        op = CmpOp::Ne;
      else if (accept_op("<"))
        op = CmpOp::Lt;
      else if (accept_op("<="))
        op = CmpOp::Le;
      else if (accept_op(">"))
        op = CmpOp::Gt;
      else if (accept_op(">="))
        op = CmpOp::Ge;
      else if (accept_name("in"))
        op = CmpOp::In;
      else if (is_name("not") && peek().kind == Tok::Name && peek().text == "in") {
        // Steps over both words; a "not" that "in" does not follow ends the comparison unconsumed.
        advance();
        advance();
        op = CmpOp::NotIn;
      } else {
        break;
      }
      // The node is made only at the first operator, and only then is `first` moved into it, so
      // the return below finds exactly one of the two filled.
      if (!cmp) {
        cmp = make(ExprKind::Compare, line);
        cmp->args.push_back(std::move(first));
      }
      cmp->cmp_ops.push_back(op);
      cmp->args.push_back(parse_math1(depth));
    }
    return cmp ? std::move(cmp) : std::move(first);
  }

  ExprPtr arith(BinOp op, ExprPtr l, ExprPtr r, int line) {
    auto e = binary(ExprKind::Binary, std::move(l), std::move(r), line);
    e->op = op;
    return e;
  }

  ExprPtr parse_math1(int depth) {
    ExprPtr e = parse_concat(depth);
    while (is_op("+") || is_op("-")) {
      const BinOp op = is_op("+") ? BinOp::Add : BinOp::Sub;
      const int line = cur().line;
      advance();
      e = arith(op, std::move(e), parse_concat(depth), line);
    }
    return e;
  }

  // "~" binds tighter than "+" and looser than "*". So "a" ~ 1 + 2 groups as ("a" ~ 1) + 2, which
  // binary_op rejects as a string plus an int.
  ExprPtr parse_concat(int depth) {
    ExprPtr e = parse_math2(depth);
    while (is_op("~")) {
      const int line = cur().line;
      advance();
      e = arith(BinOp::Concat, std::move(e), parse_math2(depth), line);
    }
    return e;
  }

  // Equal rank from left to right: 7 // 2 * 2 is (7 // 2) * 2, that is 6.
  ExprPtr parse_math2(int depth) {
    ExprPtr e = parse_pow(depth);
    while (true) {
      BinOp op;
      if (is_op("*"))
        op = BinOp::Mul;
      else if (is_op("/"))
        op = BinOp::Div;
      else if (is_op("//"))
        op = BinOp::FloorDiv;
      else if (is_op("%"))
        op = BinOp::Mod;
      else
        break;
      const int line = cur().line;
      advance();
      e = arith(op, std::move(e), parse_pow(depth), line);
    }
    return e;
  }

  // Groups to the left, unlike Python: 2 ** 3 ** 2 is (2 ** 3) ** 2 = 64, not 512. A sign belongs
  // to the operand, so -2 ** 2 is (-2) ** 2 = 4.
  ExprPtr parse_pow(int depth) {
    ExprPtr e = parse_unary(depth, true);
    while (is_op("**")) {
      const int line = cur().line;
      advance();
      e = arith(BinOp::Pow, std::move(e), parse_unary(depth, true), line);
    }
    return e;
  }

  ExprPtr parse_unary(int depth, bool with_filter) {
    enter(depth);
    const int line = cur().line;
    ExprPtr e;
    if (is_op("-") || is_op("+")) {
      const ExprKind kind = is_op("-") ? ExprKind::Neg : ExprKind::Pos;
      advance();
      e = make(kind, line);
      // Filters are held back from the inner operand so that they see the signed value: "-3|f"
      // passes -3 to f, not 3. Attributes and calls still bind first, so "-a.b" negates a.b.
      e->args.push_back(parse_unary(depth, false));
    } else {
      e = parse_primary(depth);
    }
    e = parse_postfix(std::move(e), depth);
    // Filters and tests attach to a single operand, before any binary operator: "a + b|f" is a +
    // f(b).
    if (with_filter)
      e = parse_filters(std::move(e), depth);
    return e;
  }

  ExprPtr literal(Value v, int line) {
    auto e = make(ExprKind::Literal, line);
    e->literal = std::move(v);
    return e;
  }

  ExprPtr parse_primary(int depth) {
    const Token &t = cur();
    const int line = t.line;
    switch (t.kind) {
    case Tok::Name: {
      const std::string_view n = t.text;
      advance();
      // Checked before names, so a template variable called true, false or none cannot be reached
      // in either spelling.
      if (n == "true" || n == "True")
        return literal(Value(true), line);
      if (n == "false" || n == "False")
        return literal(Value(false), line);
      if (n == "none" || n == "None")
        return literal(Value::none(), line);
      auto e = make(ExprKind::Name, line);
      e->name = std::string(n);
      e->is_loop = n == "loop";
      return e;
    }
    case Tok::String: {
      // A copy, because the lexer's strings are gone once parse() returns, and the loop below may
      // extend it.
      std::string s = lexed_.strings[t.string_index];
      advance();
      while (cur().kind == Tok::String) { // adjacent literals join
        s += lexed_.strings[cur().string_index];
        advance();
      }
      return literal(Value(std::move(s)), line);
    }
    case Tok::Int: {
      const int64_t v = t.int_value;
      advance();
      return literal(Value(v), line);
    }
    case Tok::Float: {
      const double v = t.float_value;
      advance();
      return literal(Value(v), line);
    }
    case Tok::Op:
      if (accept_op("(")) {
        // Parentheses make a list only when empty or holding a comma: "()" is an empty list, "(1)"
        // is just 1, and "(1,)" is a list of one.
        if (accept_op(")"))
          return make(ExprKind::List, line);
        ExprPtr e = parse_expr(depth);
        if (is_op(",")) {
          auto list = make(ExprKind::List, line);
          list->args.push_back(std::move(e));
          // The comma is consumed before ")" is tested, which is what permits the trailing one.
          while (accept_op(",") && !is_op(")"))
            list->args.push_back(parse_expr(depth));
          e = std::move(list);
        }
        expect_op(")");
        return e;
      }
      if (accept_op("[")) {
        auto list = make(ExprKind::List, line);
        while (!is_op("]") && !failed()) {
          if (!list->args.empty())
            expect_op(",");
          if (is_op("]"))
            break;
          list->args.push_back(parse_expr(depth));
        }
        expect_op("]");
        return list;
      }
      if (accept_op("{")) {
        auto map = make(ExprKind::Map, line);
        while (!is_op("}") && !failed()) {
          if (!map->args.empty())
            expect_op(",");
          if (is_op("}"))
            break;
          // Keys and values alternate in args, so {"a": 1, "b": 2} has four entries and the count
          // is even in a finished map.
          map->args.push_back(parse_expr(depth));
          expect_op(":");
          map->args.push_back(parse_expr(depth));
        }
        expect_op("}");
        return map;
      }
      break;
    default: break;
    }
    unexpected("an expression");
    // Callers only store or move this null pointer. They must not dereference it, since the error
    // is not looked at until the parse is over.
    return nullptr;
  }

  // Each round wraps the result so far, so "a.b[0](x)" becomes a call on an item of an attribute
  // of a.
  ExprPtr parse_postfix(ExprPtr e, int depth) {
    while (true) {
      const int line = cur().line;
      if (accept_op(".")) {
        // "a.0" is another way to write a[0] and builds the same kind of node.
        if (cur().kind == Tok::Int) {
          auto item = make(ExprKind::Item, line);
          item->args.push_back(std::move(e));
          item->args.push_back(literal(Value(cur().int_value), line));
          advance();
          e = std::move(item);
          continue;
        }
        auto attr = make(ExprKind::Attr, line);
        attr->name = expect_identifier();
        attr->args.push_back(std::move(e));
        e = std::move(attr);
      } else if (accept_op("[")) {
        // An omitted bound stays null: "x[1:]" stores x, 1 and null, and "x[:]" stores two nulls.
        // There is no step, so a second ":" is an error, as are empty brackets.
        ExprPtr lo, hi;
        bool slice = false;
        if (!is_op(":"))
          lo = parse_expr(depth);
        if (accept_op(":")) {
          slice = true;
          if (!is_op("]"))
            hi = parse_expr(depth);
        }
        expect_op("]");
        auto item = make(slice ? ExprKind::Slice : ExprKind::Item, line);
        item->args.push_back(std::move(e));
        item->args.push_back(std::move(lo));
        if (slice)
          item->args.push_back(std::move(hi));
        e = std::move(item);
      } else if (is_op("(")) {
        auto call = make(ExprKind::Call, line);
        // The called expression comes first in args, ahead of the call's own arguments.
        call->args.push_back(std::move(e));
        parse_call_args(*call, depth);
        e = std::move(call);
      } else {
        return e;
      }
    }
  }

  // "(a, b, key=c)" into e.args (after those already there) and e.kwargs.
  void parse_call_args(Expr &e, int depth) {
    expect_op("(");
    // A flag is needed because e.args already holds the callee or the filtered value and so is
    // never empty here.
    bool first = true;
    while (!is_op(")") && !failed()) {
      if (!first)
        expect_op(",");
      first = false;
      if (is_op(")"))
        break;
      // Needs one token of lookahead to tell "f(a=1)" from "f(a)". In "f(a == 1)" the operator is
      // the single token "==", so the argument is positional.
      if (cur().kind == Tok::Name && peek().kind == Tok::Op && peek().text == "=") {
        Keyword k;
        k.name = std::string(cur().text);
        advance();
        advance();
        k.value = parse_expr(depth);
        e.kwargs.push_back(std::move(k));
      } else {
        if (!e.kwargs.empty())
          fail(cur().line, "positional argument after keyword argument");
        e.args.push_back(parse_expr(depth));
      }
    }
    expect_op(")");
  }

  // Filters and tests apply from left to right, each taking the previous result as its first
  // argument: "x|f|g" is g(f(x)).
  ExprPtr parse_filters(ExprPtr e, int depth) {
    while (true) {
      const int line = cur().line;
      if (accept_op("|")) {
        auto f = make(ExprKind::Filter, line);
        f->name = expect_identifier();
        // Looked up while parsing, so an unknown filter fails the whole template even in a branch
        // that would never run. Tests are treated alike below.
        f->filter = find_filter(f->name);
        if (!f->filter)
          fail(line, fmt::format("no filter named '{}'", f->name));
        f->args.push_back(std::move(e));
        if (is_op("("))
          parse_call_args(*f, depth);
        e = std::move(f);
      } else if (accept_name("is")) {
        auto t = make(ExprKind::Test, line);
        // "is not" sets a flag on the test node instead of wrapping it in a Not.
        t->negated = accept_name("not");
        t->name = expect_identifier();
        t->test = find_test(t->name);
        if (!t->test)
          fail(line, fmt::format("no test named '{}'", t->name));
        t->args.push_back(std::move(e));
        // A test may take one argument without parentheses, as in "x is t 3". The excluded words
        // continue the surrounding expression, so in "x is t and y" the "and" is not taken as an
        // argument.
        if (is_op("(")) {
          parse_call_args(*t, depth);
        } else if ((cur().kind == Tok::Name || cur().kind == Tok::String ||
                    cur().kind == Tok::Int || cur().kind == Tok::Float || is_op("[") ||
                    is_op("{")) &&
                   !is_name("else") && !is_name("and") && !is_name("or") && !is_name("if") &&
                   !is_name("is")) {
          // The bare argument may have attributes, items and calls but no filters or operators: in
          // "x is t a.b|f" the test gets a.b, and f receives the result of the test.
          t->args.push_back(parse_postfix(parse_primary(depth), depth));
        }
        e = std::move(t);
      } else {
        return e;
      }
    }
  }

  std::string_view name_;
  Lexed &lexed_;
  // Always a valid index. This relies on the lexer ending the list with an end token, because
  // advance() stops there and fail() jumps to the last entry.
  size_t pos_ = 0;
  std::optional<Error> error_;
};

} // namespace

// Lexing finishes before parsing starts, so a lexer error anywhere in the template is reported
// ahead of a syntax error on an earlier line.
Result<std::shared_ptr<const Program>> parse(std::string_view name, std::string_view source,
                                             const LexOptions &options, bool autoescape) {
  auto lexed = lex(name, source, options);
  if (!lexed)
    return std::unexpected(lexed.error());
  auto program = std::make_shared<Program>();
  program->name = std::string(name);
  program->autoescape = autoescape;
  Parser parser(name, *lexed);
  program->body = parser.parse_template();
  // Has to follow parse_template(), which returns a body even after a failure; returning here
  // drops that partial program.
  if (parser.error())
    return std::unexpected(std::move(*parser.error()));
  return program;
}

} // namespace template_jinja::detail
