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
#include "kestrine/parser/decl_types.h"
#include "kestrine/parser/parse_types.h"
#include "kestrine/sema/names.h"
#include "kestrine/sema/sema.h"
#include "kestrine/syntax/node_kind.h"

namespace kestrine {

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

/// Deepest nesting of statements the parser follows; a deeper statement gets one E9001
/// diagnostic and is passed over as tokens.
inline constexpr uint32_t kMaxStatementDepth = 500;

/// Most include files one unit enters, each `{$I}` counted (the same file again too), and
/// most bytes they may hold together; a directive past either gets one E9002 and its file
/// is not read. Real units enter a few files of some kilobytes; the limits stop text that
/// grows without end, as from files that each include the next one twice.
inline constexpr uint32_t kMaxIncludesPerUnit = 10'000;
inline constexpr uint64_t kMaxIncludedBytesPerUnit = uint64_t{64} << 20;

/// Called once per element of every list loop and once per directive; may unwind the
/// parse (the query engine's cancellation).
using CancelCheck = std::function<void()>;

/// A visibility specifier (`private`, `strict`, ...) opening a member section.
bool is_visibility_directive(const Token &t);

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
    std::vector<sema::SemaScope> scopes; ///< the scope stack at the stop, innermost last
  };
  Completion finish_completion(KibitzMode mode) &&;

  Sema &sema() { return sema_; }
  const DefineSet &defines() const { return defines_; }

  // Token stream.
  const Token &current() const { return current_; }
  bool at(TokenKind kind) const { return current_.kind == kind; }
  const Token &peek();
  void bump();
  /// Consumes the current token when it has `kind` (payload not compared); otherwise
  /// reports E2029 and consumes nothing.
  void expect(TokenKind kind, uint8_t sub_kind = 0);
  /// `expect` for a directive word such as `package`.
  void expect_directive(DirectiveKeyword keyword);
  void error_expected(TokenKind kind, uint8_t sub_kind = 0);
  void error_expected(types::ExpectedItem::Fixed item);
  /// Reports E2029 for `item` and the current token (nothing inside expressions nested
  /// past the limit).
  void report_expected(types::ExpectedItem item);
  void report_at_current(types::DiagnosticKind diagnostic);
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

  // Tree helpers; no effect on the tree without one, but the checkpoints are armed.
  Checkpoint start_node(NodeKind kind);
  uint32_t finish_node(Checkpoint &checkpoint);
  void finish_node_as(Checkpoint &checkpoint, NodeKind kind);
  /// Where the next entry will go; `Checkpoint::kNone` without a tree.
  uint32_t tree_checkpoint() const;
  Checkpoint start_node_at(uint32_t index, NodeKind kind);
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
  /// Stops with the routine directives when the cursor stands where one may follow the
  /// heading: before its ";", or after it on the same line.
  void complete_routine_directive(bool after_semicolon);
  [[noreturn]] void kibitz_abort();
  void finish_declared_name(Checkpoint &checkpoint, Sym sym, SourcePos start, SourcePos last,
                            SourcePos name_start, uint32_t name_length);

  // Lists.
  /// After a list element: takes `separator` and answers true (another element follows),
  /// or takes `close` and answers false; otherwise reports `close` as expected (or stops
  /// at the cursor) and answers false.
  bool list_continues(TokenKind separator, TokenKind close);
  void unwind_if_cancelled() {
    if (cancel_check_)
      cancel_check_();
  }
  /// Calls `item` while it returns true; returns how often it did.
  size_t repeat(const std::function<bool()> &item);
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
  void expression_list(TokenKind separator, TokenKind terminator,
                       std::vector<sema::ExprValue> &list);

  // Declarations and statements as far as a unit needs them to parse to its end.
  void declarations(DeclContext context);
  void statement();
  void compound_statement();
  void asm_statement();
  /// `<` type {, type} `>` after a name in an expression.
  void type_argument_list(std::vector<Ty> &args);

  // ---- Statements (statements.cpp, inline_declarations.cpp, body_skip.cpp) ----
  /// A routine's block: `asm ... end` or `begin ... end`, the latter skip-scanned unless
  /// the parse mode asks for bodies (`ParseMode::skip_bodies` clear, no cursor).
  void routine_block();
  /// Statements separated by `;`, up to the first one not followed by `;`.
  void statement_list();

  // ---- Declarations (declaration_sections.cpp ... typed_constants.cpp) ----------
  void declaration_prelude(DeclPrelude &prelude);
  /// A node of `kind` opened at the prelude's marker (which is taken), else at the
  /// current position.
  Checkpoint node_at_marker(DeclPrelude &prelude, NodeKind kind);
  std::vector<ParsedIdent> declared_names();
  void const_section(DeclContext context, DeclPrelude &prelude);
  void type_section(DeclContext context, DeclPrelude &prelude);
  using DeclItem = std::function<void(DeclAttributes, Checkpoint)>;
  void declaration_list(DeclContext context, Checkpoint section, DeclPrelude &prelude,
                        const DeclItem &item);
  void label_decl();
  void exports_entry();
  // Data declarations.
  void var_decl(DeclKind kind, DeclAttributes prelude, Checkpoint item);
  void field_decl(uint8_t field_kind, DeclAttributes prelude, Checkpoint item);
  void const_decl(DeclAttributes prelude, Checkpoint item);
  void resourcestring_decl(DeclAttributes prelude, Checkpoint item);
  void type_decl(DeclContext context, DeclAttributes prelude, Checkpoint item);
  sema::ExprValue const_initializer();
  void typed_const_initializer();
  // Routines.
  void routine_decl(DeclContext context, DeclPrelude &prelude);
  void method_decl(ObjectKind kind, DeclAttributes prelude, Checkpoint item, SourcePos class_pos);
  void method_resolution(ParsedIdent interface_name, Checkpoint item);
  /// heading kind: 0 declaration part, 1 method, 2 procedural type, 3 method reference,
  /// 4 anonymous method.
  RoutineSignature routine_signature(uint8_t heading_kind, bool is_function);
  Ty result_type();
  bool routine_directive(uint8_t heading_kind, RoutineSignature &signature);
  void external_clause();
  void index_clause();
  void name_clause();
  void dependency_clause();
  void dispid_clause();
  void routine_body(Ty routine);
  // Properties and attributes.
  void property_decl(DeclAttributes prelude, Checkpoint item, SourcePos class_pos);
  bool property_specifier(Sym property);
  void property_accessor(Sym property);
  void attribute_list(DeclAttributes &prelude);
  AttributeValue attribute();
  std::vector<AttributeArg> attribute_args();
  AttributeArg attribute_arg(uint8_t index);
  // Formal parameters.
  std::vector<ParamDecl> formal_parameters();
  // Text as written, read back after its tokens are parsed.
  /// Where the text after the current token starts.
  struct TextMark {
    uint32_t from = 0; ///< offset in the current file
    size_t files = 0;  ///< include depth, so text that crossed into another file is not read
  };
  TextMark text_mark() const;
  /// A mark at the start of the current token, so that the text read back begins with it.
  TextMark mark_current_token() const;
  /// `text_mark` before a type annotation (at its `:`), forgetting the type last named,
  /// so that `written_type_name` answers for this annotation only.
  TextMark mark_type_name();
  /// The text from `mark` to the current token, comments dropped and each run of white
  /// space one space; empty when it crossed into another file or holds a compiler
  /// directive.
  std::string written_since(TextMark mark) const;
  /// The type symbol that the annotation parsed since `mark_type_name` was written as when
  /// it is one (dotted) name (`TCallback`, `Spring.TProc`); 0 for `array of T`, `^T`,
  /// `TList<T>` or a name that found no type.
  Sym written_type_name(TextMark mark) const;
  void parameter_group(std::vector<ParamDecl> &params, TokenKind closing);
  // Types.
  Ty type_annotation(TypeCompletion context);
  Ty type_reference(TypeRefContext ref);
  Ty type_expr(TypeCompletion context);
  /// `node` is a started placeholder, or none.
  Ty named_type(TypeRefContext ref, std::optional<Checkpoint> node);
  Ty type_arguments();
  void type_list(TypeCompletion item, TokenKind separator, TokenKind terminator,
                 std::vector<Ty> &into);
  // Structured types, member sections and variant parts.
  Ty class_type(Sym sym, Checkpoint node, SourcePos packed);
  Ty object_type(Sym sym, Checkpoint node);
  Ty interface_type(Sym sym, Checkpoint node);
  Ty dispinterface_type(Sym sym, Checkpoint node);
  Ty record_type(Sym sym, Checkpoint node);
  Ty distinct_type(Sym sym, Checkpoint node);
  bool member_section(ObjectKind kind);
  void variant_part();
  void record_variant();
  // Generic type parameters and typed constants.
  std::vector<GenericParamGroupDecl> type_params();
  /// True for a plain value, false for an empty, array or record constant.
  bool typed_constant();
  // ---- end of declarations ----------------------------------------------------

  /// Pseudo kinds above the token kinds never reach the lexer; keep them apart.
  static_assert(types::ExpectedItem::CommaOrColon == kTokenKindCount);

private:
  Parser(Sema sema, ParseMode mode, ParseState *state);

  // Token stream internals.
  /// Scans one token in the current lex mode: the window end becomes EndOfDirective,
  /// Kibitz or EndOfFile, and text in a disabled conditional branch other than comments
  /// and directives becomes DisabledText. Inline: it runs once per token.
  Token scan_classified();
  /// Collects the `///` block that begins with `first`; gives the token after it.
  Token read_doc_block(Token first);
  // Tokens pass by value here and below: in registers, never a stack slot that the
  // returned token would be reloaded from.
  void push_trivia(Token t);
  bool skip_expr_sema() const;

  // Directives.
  void process_directive(Token token);
  /// The work of one named directive, its name read; `text` is the whole directive and
  /// the window to return to is `saved_offset`..`saved_end` (an include replaces it).
  void run_directive(CompilerDirectiveId id, const Token &directive, bool taken,
                     std::string_view text, uint32_t saved_offset, uint32_t saved_end);
  void handle_switches(bool taken);
  uint8_t eval_ifopt();
  void set_size_switch(CompilerDirectiveId id, uint8_t state, uint8_t number);
  void push_options();
  void pop_options();
  std::optional<types::DiagnosticKind> include_file(const FileNameArg &name, const Token &directive,
                                                    uint32_t resume_offset,
                                                    uint32_t resume_window_end);
  void end_include();
  void trace_directive(const Token &directive, std::string_view what);

  // Expression internals.
  ParsedExpr primary();
  ParsedExpr operator_loop(ParsedExpr left, uint8_t min_precedence);
  ParsedExpr selector_chain(ParsedExpr value);
  /// A name with optional type arguments and call; `member` is the open MemberAccess of a
  /// name after a dot, `outer` the handle later wraps use (the operand's).
  ParsedExpr designator(const sema::ExprValue *prefix, bool inherited, Checkpoint *member,
                        uint32_t outer);
  ParsedExpr call(ParsedExpr callee);
  ParsedExpr set_constructor();
  ParsedExpr conditional_expression();
  ParsedExpr inherited_expression();
  ParsedExpr anonymous_method();
  ParsedExpr literal(uint8_t kind);
  sema::BinaryOp binary_operator();
  sema::UnaryOp unary_operator() const;
  /// E2052 at the current string literal when one of its parts is not closed.
  void check_string_literal();
  void drop_pending_trivia();

  // ---- Declaration internals --------------------------------------------------
  Ty array_type(Sym sym, Checkpoint node);
  Ty pointer_type(Sym sym, Checkpoint node);
  Ty file_type(Sym sym, Checkpoint node);
  Ty enum_type(Sym sym, Checkpoint node);
  Ty subrange_type(Sym sym, Checkpoint node);
  Ty set_type(Sym sym, Checkpoint node);
  Ty procedural_type(Sym sym, Checkpoint node);
  Ty method_reference_type(Sym sym, Checkpoint node);
  Ty string_type(Sym sym, Checkpoint node);
  void ancestor_list(ObjectKind kind);
  void interface_guid();
  size_t read_members(ObjectKind kind);
  void class_member(ObjectKind kind, DeclPrelude &prelude);
  GenericParamGroupDecl type_param_group();
  GenericConstraintSet type_param_constraints();
  void type_param_constraint(GenericConstraintSet &set);
  void record_constant_field();
  /// Semicolon after a declaration: its position, 0 when missing (E2029).
  SourcePos decl_semicolon();
  /// Optional `;` before a closing token, as after a field: its position or 0.
  SourcePos member_end();
  uint16_t hint_flags();
  /// Counts nested type expressions and variant parts; false (after one E9001) when
  /// they are nested deeper than the parser follows.
  bool enter_type_nesting();
  void leave_type_nesting();
  uint32_t type_depth_ = 0;
  bool type_overflow_ = false;
  /// A complete type-argument list at the current `<`, followed by `.`.
  bool type_args_then_dot();
  /// Reports PACKED not allowed here.
  void packed_not_allowed(SourcePos packed);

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
  /// One level of expression nesting, counted while it lives.
  class ExprDepth {
  public:
    explicit ExprDepth(Parser &p) : p_(p) { ++p_.expr_depth_; }
    ExprDepth(const ExprDepth &) = delete;
    ExprDepth &operator=(const ExprDepth &) = delete;
    ~ExprDepth() {
      if (--p_.expr_depth_ == 0)
        p_.nesting_overflow_ = false;
    }
    /// Past the nesting limit: reported once, at the deepest level; the enclosing levels
    /// report nothing more.
    bool too_deep();

  private:
    Parser &p_;
  };
  uint32_t expr_depth_ = 0;       ///< nesting of `expression` calls
  bool nesting_overflow_ = false; ///< the limit was hit; errors of the enclosing levels are dropped
  std::optional<SyntaxTree> finished_tree_;

  // ---- Statements ----
  /// Everything consuming tokens changes, as plain data: the defines are shared until
  /// changed, diagnostics and include regions are counts; the tree needs nothing, as a
  /// scan's tokens wait in `scan_tokens_` until it succeeds.
  struct BodySnapshot {
    Lexer lexer;
    Token current;
    Token peeked;
    SourceFile file;
    SourcePos file_base = 1;
    LexMode lex_mode = LexMode::Normal;
    ConditionalStack cond_stack;
    std::vector<IncludeFrame> include_stack;
    std::vector<OptionSnapshot> opt_stack;
    OptionSnapshot options;
    uint8_t old_obj_warn = 0;
    DefineSet defines;
    SourcePos doc_start = 0;
    uint32_t doc_len = 0;
    std::vector<TriviaEntry> trivia;
    size_t pending_trivia = 0;
    size_t diagnostics = 0;
    size_t include_regions = 0;
  };
  BodySnapshot save_body_snapshot();
  void restore_body_snapshot(BodySnapshot &&snapshot);
  /// At the token after the `begin` at `begin`: consumes the body up to its `end` (left
  /// current) and returns true, or returns false with no trace when no matching `end`
  /// comes first.
  bool skip_body_scan(SourcePos begin);
  /// Appends a token entry to the tree, or to the skip scan's buffer while one runs.
  void emit_tree_token(uint8_t kind, uint8_t sub_kind, SourcePos start, uint32_t len);
  void simple_statement();
  void labeled_statement();
  void if_statement();
  void while_statement();
  void repeat_statement();
  void case_statement();
  void case_arm();
  void case_else();
  void for_statement();
  void with_statement();
  void try_statement();
  bool exception_handler();
  void except_else();
  void goto_statement();
  void raise_statement();
  void inline_const_declaration();
  void inline_var_declaration();
  /// The `:` and type of an inline declaration or `for var`.
  Ty inline_type();
  /// The documentation comment and attributes before an inline declaration's name;
  /// returns the declaration start.
  SourcePos inline_prelude(DeclAttributes &prelude);
  /// Statements up to `stop` (or end of file), separated by `;`.
  void statements_until(TokenKind stop);
  /// Passes over a statement nested too deep, counting blocks, without recursion.
  void skip_too_deep_statement();

  std::vector<TriviaEntry> *scan_sink_ = nullptr; ///< tokens of a running skip scan
  std::vector<TriviaEntry> scan_tokens_;          ///< reused buffer behind `scan_sink_`
  struct ScanBlock {
    SourcePos begin = 0; ///< a `begin`'s position; 0 for other blocks
    bool record = false;
  };
  std::vector<ScanBlock> scan_blocks_; ///< open blocks of a running scan
  /// Ascending positions of `begin`s whose scan is known to fail (no matching `end`
  /// before the end of the file or the cursor); they are parsed without another scan.
  std::vector<SourcePos> unmatched_begins_;
  uint32_t stmt_depth_ = 0;
  bool stmt_overflow_ = false; ///< the statement limit was hit and reported
};

inline Token Parser::scan_classified() {
  static_assert(static_cast<int>(TokenKind::CompilerDirective) -
                        static_cast<int>(TokenKind::LineComment) ==
                    3,
                "the comment and directive kinds that stay visible in disabled text are adjacent");
  uint32_t offset = lexer_.offset();
  ScannedToken t = lexer_.scan_token(lex_mode_);
  Token token{file_base_ + offset, offset, lexer_.offset() - offset, t.kind, t.payload};
  if (t.kind == kNoToken) {
    if (lex_mode_ == LexMode::Directive)
      token.kind = TokenKind::EndOfDirective;
    else if (mode_.has_cursor && file_ == mode_.cursor_file)
      token.kind = TokenKind::Kibitz;
    else
      token.kind = TokenKind::EndOfFile;
    token.sub_kind = 0;
  } else if (!cond_stack_.active && lex_mode_ != LexMode::Directive &&
             (t.kind < TokenKind::LineComment || t.kind > TokenKind::CompilerDirective)) {
    token.kind = TokenKind::DisabledText;
    token.sub_kind = 0;
  }
  return token;
}

} // namespace kestrine
