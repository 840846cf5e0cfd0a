// The parser's token stream with trivia and one token of lookahead, the consuming and
// error operations, tree and list helpers, code-completion stops and the entry points.
#include <pthread.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kestrine/parser/parser.h"
#include "kestrine/sema/predefined_symbols.h"
#include "support/log.h"

namespace kestrine {

namespace {
// Turns source text into tokens for the grammar methods, keeping one current token and at most one
// peeked token after it. next_significant_token skips trivia, runs compiler directives and leaves
// finished include files; bump consumes the current token and, when a tree is built, writes it out
// with the trivia around it. Cursor queries end a parse by throwing KibitzStop, which the guarded
// entry points turn into a GuardedOutcome. A parse runs in one go or in two phases: finish packs
// the parser's state, and resume lexes again from the token where the first phase stood.
constexpr std::string_view kParseLogTarget = "kestrine_db::parse";

// The defines a unit starts with: the compiler's predefined symbols and the package's.
// The units of one package start alike, so each thread keeps the last set and hands out
// copies, which share the names until a {$DEFINE} or {$UNDEF} changes one.
const DefineSet &initial_defines(const UnitOptions &options) {
  struct Last {
    env::CompilerVersion version;
    env::Platform platform;
    std::vector<std::string> defines;
    DefineSet set;
  };
  thread_local std::optional<Last> last;
  // The reference returned points into this thread's cache. A later call with another version,
  // platform or define list replaces the set behind it, so a caller that keeps the defines must
  // copy them, as the constructor does.
  if (!last || last->version != options.compiler_version || last->platform != options.platform ||
      last->defines != options.defines) {
    DefineSet set;
    for (std::string_view s : predefined_symbols(options.compiler_version, options.platform))
      set.insert(s);
    for (const std::string &s : options.defines)
      set.insert(s);
    last = Last{options.compiler_version, options.platform, options.defines, std::move(set)};
  }
  return last->set;
}

// Kinds whose sub_kind tells tokens apart. For other kinds same_as ignores sub_kind, so two commas
// match whatever it holds, while two directives match only with the same keyword.
bool has_payload(TokenKind k) {
  return k == TokenKind::EndOfLine || k == TokenKind::BlockComment ||
         k == TokenKind::CompilerDirective || k == TokenKind::StringLiteral ||
         k == TokenKind::Directive;
}
} // namespace

bool Token::same_as(TokenKind k, uint8_t sub) const {
  return kind == k && (!has_payload(k) || sub_kind == sub);
}

// Each open conditional has an entry with the state outside it and whether a branch was taken.
// With active text, a false Push stores {1, 0, 0} and turns text off; a true ElseIf sets taken and
// turns it on; Else then finds taken set and turns it off; EndIf restores the parent's 1.
bool ConditionalStack::apply(ConditionalOp op, bool cond) {
  switch (op) {
  case ConditionalOp::Push:
    // Under an inactive parent the entry gets parent_active 0, which keeps its ElseIf and Else
    // branches off whatever their conditions say.
    entries.push_back({static_cast<uint8_t>(active), static_cast<uint8_t>(cond && active), 0});
    active = cond && active;
    break;
  case ConditionalOp::ElseIf:
    // A false condition leaves taken as it was, so a later branch can still be chosen if none has
    // been so far.
    if (entries.empty() || !cond) {
      active = false;
    } else if (entries.back().parent_active && !entries.back().taken) {
      entries.back().taken = 1;
      active = true;
    } else {
      active = false;
    }
    break;
  case ConditionalOp::Else:
    if (entries.empty()) {
      active = false;
    } else {
      Entry &e = entries.back();
      e.else_seen = 1;
      if (e.parent_active && !e.taken) {
        e.taken = 1;
        active = true;
      } else {
        active = false;
      }
    }
    break;
  case ConditionalOp::EndIf:
  case ConditionalOp::IfEnd:
    if (entries.empty()) {
      active = true;
    } else {
      active = entries.back().parent_active;
      entries.pop_back();
    }
    break;
  }
  return active;
}

// ---- construction and entry points ---------------------------------------------------

Parser::Parser(Sema sema, ParseMode mode) : Parser(std::move(sema), mode, nullptr) {}

// With a state this continues a first phase and reads the first token at once; without one it
// starts the unit from the defaults and reads no token yet. The state's members are moved out, so
// it is spent afterwards.
Parser::Parser(Sema sema, ParseMode mode, ParseState *state)
    : sema_(std::move(sema)), lexer_(std::string_view()), mode_(mode) {
  if (state) {
    cond_stack_ = std::move(state->cond_stack);
    include_stack_ = std::move(state->include_stack);
    opt_stack_ = std::move(state->opt_stack);
    trivia_ = std::move(state->trivia);
    tree_ = std::move(state->tree);
    defines_ = std::move(state->defines);
    file_base_ = state->file_base;
    file_ = state->file;
    expr_context_ = state->expr_context;
    if (state->source_map)
      sema_.adopt_source_map(*state->source_map);
    // The source map must be adopted before this call, since current_start is resolved to a file
    // and offset through it. The file found here replaces the one copied from the state.
    FileOffset at = sema_.source_map().resolve_offset(state->current_start);
    file_ = at.file;
    lexer_ = Lexer(sema_.file_text(file_));
    uint32_t end = lexer_.text_len();
    // The text ends at the cursor only if the cursor lies at or after the resume point. In a text
    // of 900 bytes resumed at 250, a cursor at 400 gives the window 250 to 400, while a cursor at
    // 100 gives 250 to 900.
    if (mode_.has_cursor && mode_.cursor_file == file_ && mode_.cursor_pos >= at.offset)
      end = std::min(end, mode_.cursor_pos);
    lexer_.set_window(std::min(at.offset, end), end);
    current_ = next_significant_token();
    return;
  }
  file_ = sema_.file();
  lexer_ = Lexer(sema_.file_text(file_));
  if (mode_.has_cursor && mode_.cursor_file == file_)
    lexer_.set_window(0, std::min(mode_.cursor_pos, lexer_.text_len()));
  const UnitOptions &options = sema_.options();
  defines_ = initial_defines(options);
  if (mode_.builds_tree()) {
    tree_.emplace();
    tree_->reserve(lexer_.text_len() / 4 + 16); // about one entry per four bytes
  }
}

Parser Parser::resume(Sema sema, ParseState state) {
  // Copied out first because the constructor takes the mode as its own argument; the second phase
  // thus runs in the mode of the first.
  ParseMode mode = state.mode;
  return Parser(std::move(sema), mode, &state);
}

namespace {
std::string thread_name() {
  char name[64] = {0};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == 0)
    return "unnamed";
  return name;
}
} // namespace

// Exceptions thrown by fn end here and become data: a finished parse gives an empty outcome, a
// KibitzStop gives its mode, and any other exception is carried as an exception_ptr. A caller has
// to look at that pointer, or the error is lost.
template <class Fn> static GuardedOutcome run_guarded(Parser &parser, Fn &&fn) {
  // The stop is logged here, per parse, at debug level: parallel parses do not share
  // any hook, and a stop is no crash.
  try {
    fn();
    return {};
  } catch (const KibitzStop &stop) {
    if (log_enabled(Level::Debug, kParseLogTarget))
      log::debug(kParseLogTarget, "thread '{}' stopped the parse at {} (kibitz mode {})",
                 thread_name(), parser.current_location().display(), static_cast<int>(stop.mode));
    return {stop.mode, nullptr};
  } catch (...) {
    if (log_enabled(Level::Debug, kParseLogTarget))
      log::debug(kParseLogTarget, "thread '{}' unwound the parse at {}", thread_name(),
                 parser.current_location().display());
    return {std::nullopt, std::current_exception()};
  }
}

GuardedOutcome Parser::parse_unit_guarded(MainSourceKind kind) {
  return run_guarded(*this, [&] { file_header(kind); });
}

GuardedOutcome Parser::parse_module_guarded(MainSourceKind kind) {
  return run_guarded(*this, [&] { finished_tree_ = file_body(kind); });
}

GuardedOutcome Parser::parse_file_guarded(MainSourceKind kind) {
  return run_guarded(*this, [&] {
    file_header(kind);
    finished_tree_ = file_body(kind);
  });
}

// Packs what resume needs. The peeked token is not stored, because the second phase starts lexing
// at current_.start and meets it again; only the trivia ahead of the current token are kept, since
// those lie before the restart point.
Parser::FirstPhase Parser::finish() && {
  ParseState state;
  // Trivia read while peeking are read again when the second phase lexes its first token.
  trivia_.resize(trivia_.size() - std::min(pending_trivia_, trivia_.size()));
  state.cond_stack = std::move(cond_stack_);
  state.include_stack = std::move(include_stack_);
  state.opt_stack = std::move(opt_stack_);
  state.trivia = std::move(trivia_);
  state.tree = std::move(tree_);
  state.defines = std::move(defines_);
  state.mode = mode_;
  state.current_start = current_.start;
  state.file_base = file_base_;
  state.file = file_;
  state.expr_context = expr_context_;
  // Taken while sema_ is still whole; the return below moves it away.
  state.source_map = sema_.share_source_map();
  return {std::move(sema_).finish(), std::move(state)};
}

ParseResults Parser::finish_module() && {
  return {std::move(sema_).finish(), std::move(finished_tree_)};
}

ParseResults Parser::finish_file() && {
  ParseResults out{std::move(sema_).finish(), std::move(finished_tree_)};
  return out;
}

Parser::Completion Parser::finish_completion(KibitzMode mode) && {
  // Context and scopes are copied before sema_ is consumed. Scopes that were open when the stop
  // was thrown are still on the stack, which is how completion learns what was visible at the
  // cursor.
  KibitzContext context = sema_.kibitz_context();
  std::vector<sema::SemaScope> scopes = sema_.scopes();
  return {std::move(sema_).finish(), std::move(context), mode, std::move(scopes)};
}

// ---- token stream --------------------------------------------------------------------

void Parser::push_trivia(Token t) {
  if (tree_)
    trivia_.push_back({t.start, t.len, t.kind, t.sub_kind});
}

// Takes the first doc token and returns the first token that is not part of the block, which the
// caller must still handle. A blank line ends the block, because a line end is accepted only
// straight after a doc comment. A later block overwrites doc_start_ and doc_len_ until
// take_doc_block fetches them.
Token Parser::read_doc_block(Token t) {
  // Consecutive `///` lines, indented or not, up to and including the last line end.
  SourcePos start = t.start;
  uint32_t len = t.len;
  push_trivia(t);
  enum { AfterDoc, AfterEol, AfterSpace } state = AfterDoc;
  uint32_t space_len = 0;
  for (;;) {
    Token n = scan_classified();
    if (state == AfterDoc && n.kind == TokenKind::EndOfLine) {
      state = AfterEol;
    } else if (state == AfterEol && n.kind == TokenKind::Whitespace) {
      state = AfterSpace;
      space_len = n.len;
    } else if (state != AfterDoc && n.kind == TokenKind::DocComment) {
      state = AfterDoc;
    } else {
      // Indentation before the following token is not part of the block. Two lines of 5
      // characters, the second indented by 2 and followed by another 2 blanks, add up to
      // 5+1+2+5+1+2 = 16, less 2 = 14. The blanks stay in the trivia list.
      if (state == AfterSpace)
        len -= space_len;
      doc_start_ = start;
      doc_len_ = len;
      return n;
    }
    len += n.len;
    push_trivia(n);
  }
}

Token Parser::next_significant_token() {
  for (;;) {
    Token t = scan_classified();
    while (t.kind == TokenKind::DocComment && cond_stack_.active && lex_mode_ != LexMode::Directive)
      t = read_doc_block(t);
    // Relies on the order of TokenKind: kinds below Comma are trivia, all from Comma on go to the
    // grammar. A new kind has to be placed on the right side of it.
    if (t.kind >= TokenKind::Comma) {
      // The end of an include file is not the end of the input; scanning goes on after
      // end_include, and only the outermost end is returned.
      if (t.kind == TokenKind::EndOfFile && !include_stack_.empty()) {
        end_include();
        continue;
      }
      return t;
    }
    // A directive takes effect as soon as it is scanned, even by peek, and is then kept as trivia
    // so that the tree retains its text.
    if (t.kind == TokenKind::CompilerDirective)
      process_directive(t);
    push_trivia(t);
  }
}

// The result refers to peeked_, which the next bump or relex_current changes, so it must not be
// used after either.
const Token &Parser::peek() {
  if (peeked_.kind == kNoToken) {
    size_t before = trivia_.size();
    peeked_ = next_significant_token();
    // Remembers how many entries at the tail of trivia_ lie between the current and the peeked
    // token. If the list shrank during the scan, everything left counts as pending.
    pending_trivia_ = trivia_.size() >= before ? trivia_.size() - before : trivia_.size();
  }
  return peeked_;
}

// Writes the tokens in source order: trivia before the current token, the token, then trivia up to
// and including the next line end. For "x; // note" followed by an indented "y", consuming ";"
// also writes the blank, the comment and the line end, while the indentation waits in trivia_ for
// "y". A Kibitz token is never consumed but stops the parse.
void Parser::bump() {
  if (current_.kind == TokenKind::Kibitz)
    kibitz_abort();
  if (tree_) {
    // Pending trivia come after the current token, so they are held back here and not written
    // ahead of it.
    size_t lead = trivia_.size() - std::min(pending_trivia_, trivia_.size());
    for (size_t i = 0; i < lead; ++i)
      emit_tree_token(static_cast<uint8_t>(trivia_[i].kind), trivia_[i].sub_kind, trivia_[i].start,
                      trivia_[i].len);
    trivia_.erase(trivia_.begin(), trivia_.begin() + static_cast<std::ptrdiff_t>(lead));
    pending_trivia_ = 0;
    emit_tree_token(static_cast<uint8_t>(current_.kind), current_.sub_kind, current_.start,
                    current_.len);
  }
  if (peeked_.kind != kNoToken) {
    current_ = peeked_;
    peeked_.kind = kNoToken;
  } else {
    current_ = next_significant_token();
  }
  if (tree_) {
    // Trivia up to the first line end trail the token just consumed.
    auto eol = std::find_if(trivia_.begin(), trivia_.end(),
                            [](const TriviaEntry &e) { return e.kind == TokenKind::EndOfLine; });
    // Without a line end all the trivia trail the consumed token and nothing is left to lead the
    // next one.
    auto end = eol == trivia_.end() ? eol : eol + 1;
    for (auto it = trivia_.begin(); it != end; ++it)
      emit_tree_token(static_cast<uint8_t>(it->kind), it->sub_kind, it->start, it->len);
    trivia_.erase(trivia_.begin(), end);
  }
}

// Compares the kind alone; sub_kind serves only the message. On a mismatch nothing is consumed, so
// a loop that calls this needs its own way to make progress or stop.
void Parser::expect(TokenKind kind, uint8_t sub_kind) {
  if (current_.kind == kind) {
    bump();
  } else {
    if (current_.kind == TokenKind::Kibitz)
      kibitz_abort();
    error_expected(kind, sub_kind);
  }
}

void Parser::expect_directive(DirectiveKeyword keyword) {
  if (current_.is_directive(keyword)) {
    bump();
  } else {
    if (current_.kind == TokenKind::Kibitz)
      kibitz_abort();
    error_expected(TokenKind::Directive, static_cast<uint8_t>(keyword));
  }
}

void Parser::error_expected(TokenKind kind, uint8_t sub_kind) {
  report_expected(types::ExpectedItem::token(kind, sub_kind));
}

void Parser::error_expected(types::ExpectedItem::Fixed item) {
  report_expected(types::ExpectedItem::fixed(item));
}

void Parser::report_expected(types::ExpectedItem item) {
  // Once nesting has overflowed, follow-on errors are dropped for as long as the parse is still
  // inside an expression.
  if (nesting_overflow_ && expr_depth_ > 0)
    return;
  std::string found;
  switch (current_.kind) {
  case TokenKind::IntegerLiteral: found = "number"; break;
  case TokenKind::FloatLiteral: found = "real constant"; break;
  case TokenKind::StringLiteral: found = "string constant"; break;
  case TokenKind::Illegal:
    found = fmt::format("Illegal '{}'", sema_.range_text(current_.start, current_.len));
    break;
  case TokenKind::Kibitz: found = "Kibitz"; break;
  case TokenKind::EndOfDirective: found = "end-of-directive"; break;
  case TokenKind::EndOfFile: found = "end-of-file"; break;
  // Directive words are spelled like identifiers, so all three kinds are reported as one, for
  // example identifier 'Foo'; the default case quotes the token's own text.
  case TokenKind::Ident:
  case TokenKind::EscapedIdent:
  case TokenKind::Directive:
    found = fmt::format("identifier '{}'", sema_.range_text(current_.start, current_.len));
    break;
  default: found = fmt::format("'{}'", sema_.range_text(current_.start, current_.len)); break;
  }
  report_at_current(types::DiagnosticKind::Expected(item, std::move(found)));
}

void Parser::report_at_current(types::DiagnosticKind diagnostic) {
  sema_.report_diagnostic(current_.start, current_.len, std::move(diagnostic));
}

void Parser::drop_pending_trivia() {
  // Trivia read while peeking are read again by the next scan from an earlier offset.
  trivia_.resize(trivia_.size() - std::min(pending_trivia_, trivia_.size()));
  pending_trivia_ = 0;
}

// Reads the current token again with the window opened to the end of the text, so that a parse cut
// off at the cursor can go on past it. Pending trivia and the peeked token are dropped first, as
// the new scan meets them again.
void Parser::relex_current() {
  drop_pending_trivia();
  lexer_.set_window(std::min(current_.offset, lexer_.text_len()), lexer_.text_len());
  peeked_.kind = kNoToken;
  current_ = next_significant_token();
}

std::optional<std::pair<SourcePos, uint32_t>> Parser::take_doc_block() {
  // Position 0 stands for "none". Taking the block clears it, so it is handed out once and cannot
  // attach to a second declaration.
  if (doc_start_ == 0)
    return std::nullopt;
  std::pair<SourcePos, uint32_t> block{doc_start_, doc_len_};
  doc_start_ = 0;
  doc_len_ = 0;
  return block;
}

FileLocation Parser::current_location() { return sema_.file_location(current_.start); }

bool Parser::skip_expr_sema() const {
  return !mode_.has_cursor && (mode_.mode_or_editor & 1) &&
         !(sema_.kibitz_context().completion_kind == CompletionKind::expr(ExprContext::Constant)) &&
         lex_mode_ != LexMode::Directive;
}

// ---- tree helpers --------------------------------------------------------------------

uint32_t Parser::tree_checkpoint() const { return tree_ ? tree_->checkpoint() : Checkpoint::kNone; }

// The index is taken before the node is added, so it names the node's own entry and finish_node_as
// can change its kind later. Without a tree the checkpoint is kNone and grammar code needs no
// separate path.
Checkpoint Parser::start_node(NodeKind kind) {
  if (!tree_)
    return Checkpoint(Checkpoint::kNone);
  uint32_t index = tree_->checkpoint();
  tree_->start_node(kind);
  return Checkpoint(index);
}

uint32_t Parser::finish_node(Checkpoint &checkpoint) {
  checkpoint.defuse();
  if (tree_)
    tree_->finish_node();
  return checkpoint.index();
}

void Parser::finish_node_as(Checkpoint &checkpoint, NodeKind kind) {
  checkpoint.defuse();
  if (tree_) {
    tree_->set_node_kind(checkpoint.index(), kind);
    tree_->finish_node();
  }
}

Checkpoint Parser::start_node_at(uint32_t index, NodeKind kind) {
  if (!tree_ || index == Checkpoint::kNone)
    return Checkpoint(Checkpoint::kNone);
  tree_->start_node_at(index, kind);
  return Checkpoint(index);
}

std::optional<SyntaxTree> Parser::finish_tree() {
  if (!tree_)
    return std::nullopt;
  // The tree is moved out and reset, so later node calls do nothing and a second call returns
  // nullopt.
  SyntaxTree tree = std::move(*tree_).finish();
  tree_.reset();
  return tree;
}

// ---- code completion -----------------------------------------------------------------

void Parser::complete(CompletionKind kind) {
  // The kind must be stored before the throw, as it is read from the context after unwinding.
  // Control does not come back to the caller.
  sema_.kibitz_context().completion_kind = kind;
  throw KibitzStop{KibitzMode::Completion};
}

// True means a separator was consumed and another item may follow. False means the list is over,
// with the close token either consumed or reported as missing, so the caller must not expect it
// again.
bool Parser::list_continues(TokenKind separator, TokenKind close) {
  if (at(separator)) {
    bump();
    return true;
  }
  if (at(close)) {
    bump();
    return false;
  }
  if (at_cursor())
    kibitz_abort();
  error_expected(close);
  return false;
}

// Must be reached only while a kibitz mode is set, since the mode is what the stop reports.
void Parser::kibitz_abort() {
  KibitzMode mode = kibitz_mode();
  if (mode == KibitzMode::None)
    fatal("Expect kibitz mode");
  throw KibitzStop{mode};
}

void Parser::finish_declared_name(Checkpoint &checkpoint, Sym sym, SourcePos start, SourcePos last,
                                  SourcePos name_start, uint32_t name_length) {
  // last is the start of the closing semicolon, so a semicolon at 120 gives the end 121. With 0,
  // meaning none was found, the declaration ends where the current token starts.
  SourcePos end = last != 0 ? last + 1 : current_.start;
  sema_.record_sym_location(sym, start, end, name_start, name_length);
  finish_node(checkpoint);
  // The stop comes last, when the symbol's location is recorded and its node closed. Hover does
  // not stop here and parses on.
  KibitzMode mode = kibitz_mode();
  if (mode != KibitzMode::Hover && mode != KibitzMode::None && sema_.is_cursor_symbol(sym, mode))
    kibitz_abort();
}

// ---- lists ---------------------------------------------------------------------------

size_t Parser::repeat(const std::function<bool()> &item) {
  size_t n = 0;
  // An item that returns true must have consumed something, or the loop does not end. Cancellation
  // is checked after the last item too, and so even for an empty list.
  while (item()) {
    ++n;
    unwind_if_cancelled();
  }
  unwind_if_cancelled();
  return n;
}

std::vector<ParsedIdent> Parser::ident_list(TokenKind separator, TokenKind terminator) {
  std::vector<ParsedIdent> names;
  for (;;) {
    unwind_if_cancelled();
    // Tested only after the first name, so at least one name is parsed and a trailing separator is
    // accepted: "a, b, :" with ":" as terminator gives two names. The terminator is left for the
    // caller.
    if (!names.empty() && current_.kind == terminator)
      return names;
    names.push_back(identifier(IdentMode::Plain));
    if (names.back().at_cursor)
      relex_current();
    if (current_.kind != separator)
      return names;
    bump();
  }
}

} // namespace kestrine
