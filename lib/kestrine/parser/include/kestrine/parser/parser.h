// The recursive-descent parser of Delphi units, programs, libraries and packages.
//
// One `Parser` parses one unit. In one pass over the tokens it drives semantic analysis
// (every name, literal and operator goes to `Sema` as soon as it is complete), builds the
// concrete syntax tree when the unit is open in an editor, processes compiler directives
// and includes on the fly, and stops at a code-completion cursor when one is pending:
//
//   Parser parser(Sema(store, file, options), ParseMode::plain(/*open_in_editor=*/true));
//   GuardedOutcome out = parser.parse_file_guarded(MainSourceKind::Unit);
//   ParseResults results = std::move(parser).finish_file();   // diagnostics, tree
//
// A unit may also be parsed in two phases (`parse_unit_guarded`, `finish`, then
// `resume` with the saved `ParseState` and `parse_module_guarded`). Syntax errors never
// stop a parse: a missing token is reported once and not consumed.
//
// The grammar is spread over one file per area: parser_core.cpp (token stream, tree
// and list helpers), directives.cpp, unit_structure.cpp, names.cpp, expressions.cpp,
// and the declaration and statement grammars.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kestrine/lexer/directive_args.h"
#include "kestrine/lexer/lexer.h"
#include "kestrine/parser/checkpoint.h"
#include "kestrine/parser/parse_types.h"
#include "kestrine/sema/names.h"
#include "kestrine/sema/sema.h"
#include "kestrine/syntax/node_kind.h"

namespace kestrine {

/// What an expected-token diagnostic names when it is no single token kind.
enum class ExpectedItem : uint8_t {
  CommaOrColon = 105, CommaColonOrAssign = 106, StringConstant = 107, Identifier = 108,
  IdentifierOrNumber = 109, OperatorName = 110, Type = 111, Expression = 112,
};

/// Which tokens `Parser::identifier` accepts as a name.
enum class IdentMode : uint8_t {
  Plain = 0,    ///< Ident, EscapedIdent, Directive
  Member = 1,   ///< also reserved words (member names after a dot)
  Label = 2,    ///< also integer literals
  Operator = 3, ///< also `in`
};

/// Everything a whole-file parse yields.
struct ParseResults {
  SemaResults sema;
  std::optional<SyntaxTree> tree;
};

/// Deepest nesting of expressions the parser follows; deeper text gets one E9001
/// diagnostic instead of exhausting the stack.
inline constexpr uint32_t kMaxExpressionDepth = 400;

/// Called once per element of every list loop and once per directive; may unwind the
/// parse (the query engine's cancellation).
using CancelCheck = std::function<void()>;

class Parser {
public:
  /// First phase: the lexer over the unit's main file (ending at a cursor in it), the
  /// predefined and project symbols defined, a tree builder for an editor parse.
  Parser(Sema sema, ParseMode mode);
  /// Second phase: continues at the token where the first phase stopped.
  static Parser resume(Sema sema, ParseState state);

  void set_cancel_check(CancelCheck check) { cancel_check_ = std::move(check); }

  // Entry points. Each guarded run catches every unwind of its grammar and hands it back.
  GuardedOutcome parse_unit_guarded(MainSourceKind kind);
  GuardedOutcome parse_module_guarded(MainSourceKind kind);
  /// Both phases in one run on this parser.
  GuardedOutcome parse_file_guarded(MainSourceKind kind);

  struct FirstPhase {
    SemaResults sema;
    ParseState state;
  };
  FirstPhase finish() &&;
  ParseResults finish_module() &&;
  /// After `parse_file_guarded`.
  ParseResults finish_file() &&;
  struct Completion {
    SemaResults sema;
    KibitzContext context;
    KibitzMode mode;
  };
  Completion finish_completion(KibitzMode mode) &&;

  Sema& sema() { return sema_; }
  const DefineSet& defines() const { return defines_; }

  // Token stream.
  const Token& current() const { return current_; }
  bool at(TokenKind kind) const { return current_.kind == kind; }
  const Token& peek();
  void bump();
  /// Consumes the current token when it has `kind` (payload not compared); otherwise
  /// reports E2029 and consumes nothing.
  void expect(TokenKind kind, uint8_t sub_kind = 0);
  /// `expect` for a directive word such as `package`.
  void expect_directive(DirectiveKeyword keyword);
  void error_expected(TokenKind kind, uint8_t sub_kind = 0);
  void error_expected(ExpectedItem item);
  void report_at_current(Diagnostic diagnostic);
  /// Reads the current token again from its offset with the window opened to the end of
  /// its file (used after a name that ran into the cursor).
  void relex_current();
  /// The pending block of `///` comments (start, length), cleared.
  std::optional<std::pair<SourcePos, uint32_t>> take_doc_block();
  FileLocation current_location();
  /// The next token the grammar sees: trivia collected, directives processed, include
  /// files entered and left.
  Token next_significant_token();
  /// Reads the first token of the file; the grammar entries call it.
  void read_first_token() { current_ = next_significant_token(); }
  /// Changes the current token's kind (a name that is a keyword enters the tree as Ident).
  void set_current_kind(TokenKind kind) { current_.kind = kind; }

  // Tree helpers; no effect on the tree without one, but the checkpoints are armed.
  Checkpoint start_node(NodeKind kind);
  uint32_t finish_node(Checkpoint& checkpoint);
  void finish_node_as(Checkpoint& checkpoint, NodeKind kind);
  /// Where the next entry will go; `Checkpoint::kNone` without a tree.
  uint32_t tree_checkpoint() const;
  Checkpoint start_node_at(uint32_t index, NodeKind kind);
  Checkpoint retag_or_start(std::optional<uint32_t> index, NodeKind kind);
  bool builds_tree() const { return tree_.has_value(); }
  /// Takes the builder out and lays out its tree; none without one. Every node must be
  /// finished.
  std::optional<SyntaxTree> finish_tree();

  // Code completion.
  KibitzMode kibitz_mode() const { return mode_.kibitz_mode(); }
  bool at_cursor() const { return current_.kind == TokenKind::Kibitz; }
  /// At the cursor token of a Completion request.
  bool completing_here() const { return at_cursor() && kibitz_mode() == KibitzMode::Completion; }
  [[noreturn]] void complete(CompletionKind kind);
  [[noreturn]] void kibitz_abort();
  void finish_declared_name(Checkpoint& checkpoint, Sym sym, SourcePos start, SourcePos last,
                            SourcePos name_start, uint32_t name_length);

  // Lists.
  void unwind_if_cancelled() {
    if (cancel_check_) cancel_check_();
  }
  /// Calls `item` while it returns true; returns how often it did.
  size_t repeat(const std::function<bool()>& item);
  /// Calls `item` once, then while the current token is not else, end or end of file.
  size_t repeat_until_end(const std::function<void()>& item);
  std::vector<ParsedIdent> ident_list(TokenKind separator, TokenKind terminator);

  // Lookahead over raw tokens; the parser's own state is not touched.
  bool is_not_subrange();
  bool is_not_field_label();
  bool is_not_type_args();

  // Source file and unit structure.
  void file_header(MainSourceKind kind);
  std::optional<SyntaxTree> file_body(MainSourceKind kind);
  void uses_clause(UsesKind kind);
  void uses_entry(UsesKind kind);
  std::optional<std::string> in_file_path();
  void program_parameters();
  void requires_clause();
  void requires_entry();
  void contains_clause();
  void file_end(bool is_program);
  void finalization_section();
  /// deprecated ['text'], experimental, platform, library: the hint's flag bit.
  std::optional<uint8_t> hint_directive();

  // Names.
  ParsedIdent identifier(IdentMode mode);
  QualifiedIdent qualified_name(CompletionKind completion);

  // Expressions.
  ParsedExpr expression(uint8_t min_precedence);
  ParsedExpr constant_expression();
  /// The value of an {$IF} or {$ELSEIF} condition: true only for a Boolean true.
  bool eval_if_condition();
  ParsedExpr argument(uint8_t index);
  void expression_list(TokenKind separator, TokenKind terminator, std::vector<TypedExpr>& list);

  // Declarations and statements as far as a unit needs them to parse to its end.
  void declarations(DeclContext context);
  void statement();
  void compound_statement();
  void asm_statement();
  /// `<` type {, type} `>` after a name in an expression.
  void type_argument_list(std::vector<Ty>& args);

  /// Pseudo kinds above the token kinds never reach the lexer; keep them apart.
  static_assert(static_cast<uint8_t>(ExpectedItem::CommaOrColon) == kTokenKindCount);

private:
  Parser(Sema sema, ParseMode mode, ParseState* state);

  // Token stream internals.
  Token scan_classified();
  void read_doc_block(Token& first);
  void push_trivia(const Token& t);
  bool skip_expr_sema() const;

  // Directives.
  void process_directive(const Token& token);
  void handle_switches(bool taken);
  uint8_t eval_ifopt();
  void set_size_switch(CompilerDirectiveId id, uint8_t state, uint8_t number);
  void push_options();
  void pop_options();
  std::optional<Diagnostic> include_file(const FileNameArg& name, const Token& directive,
                                         uint32_t resume_offset, uint32_t resume_window_end);
  void end_include();
  void trace_directive(const Token& directive, std::string_view what);

  // Expression internals.
  ParsedExpr primary();
  ParsedExpr operator_loop(ParsedExpr left, uint8_t min_precedence);
  ParsedExpr selector_chain(ParsedExpr value);
  /// A name with optional type arguments and call; `member` is the open MemberAccess of a
  /// name after a dot, `outer` the handle later wraps use (the operand's).
  ParsedExpr designator(const TypedExpr* prefix, bool inherited, Checkpoint* member, uint32_t outer);
  ParsedExpr call(ParsedExpr callee);
  ParsedExpr set_constructor();
  ParsedExpr conditional_expression();
  ParsedExpr inherited_expression();
  ParsedExpr anonymous_method();
  ParsedExpr literal(uint8_t kind);
  BinOp binary_operator();
  UnaryOp unary_operator() const;
  void skip_block();
  /// E2052 at the current string literal when one of its parts is not closed.
  void check_string_literal();
  void drop_pending_trivia();

  Sema sema_;
  ConditionalStack cond_stack_;
  std::vector<IncludeFrame> include_stack_;
  std::vector<OptionSnapshot> opt_stack_;
  std::vector<TriviaEntry> trivia_;
  std::optional<TreeBuilder> tree_;
  Token current_;
  Token peeked_;
  size_t pending_trivia_ = 0;
  Lexer lexer_;
  DefineSet defines_;
  SourcePos doc_start_ = 0;
  uint32_t doc_len_ = 0;
  ParseMode mode_;
  SourcePos file_base_ = 1;
  SourceFile file_;
  uint8_t expr_context_ = 3; ///< 0 Normal, 1 Constant, 2 Conditional, 3 none
  LexMode lex_mode_ = LexMode::Normal;
  uint8_t angle_depth_ = 0;
  CancelCheck cancel_check_;
  uint32_t expr_depth_ = 0;       ///< nesting of `expression` calls
  bool nesting_overflow_ = false; ///< the limit was hit; errors of the enclosing levels are dropped
  std::optional<SyntaxTree> finished_tree_;
};

} // namespace kestrine
