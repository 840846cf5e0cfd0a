// Compiler directives, processed by the token stream the moment they are read:
// conditional compilation, defines, switches, the option stack, includes and messages.
#include <fmt/format.h>

#include "kestrine/parser/parser.h"
#include "kestrine/platform/windows_path.h"
#include "support/log.h"

namespace kestrine {

using Id = CompilerDirectiveId;

namespace {
constexpr std::string_view kDirectiveLogTarget = "kestrine_parser::directive";

// Both ends are included. The test depends on the order in which the enumerators are declared, so
// inserting or moving one can change which directives a range covers.
bool in_range(Id id, Id first, Id last) {
  return static_cast<uint8_t>(id) >= static_cast<uint8_t>(first) &&
         static_cast<uint8_t>(id) <= static_cast<uint8_t>(last);
}

// Letters whose on/off state {$IFOPT} can ask about, besides E.
bool ifopt_letter(uint8_t letter) {
  return std::string_view("CBDYXGILHPOQRUSWTMVJ").find(static_cast<char>(letter)) !=
         std::string_view::npos;
}
} // namespace

void Parser::trace_directive(const Token &directive, std::string_view what) {
  // Checked first so that the file location is not worked out when trace logging is off.
  if (!log_enabled(Level::Trace, kDirectiveLogTarget))
    return;
  log::trace(kDirectiveLogTarget, "{} {}", sema_.file_location(directive.start).display(), what);
}

// Reads the directive with the same lexer and token state as ordinary text, narrowed to the inside
// of the comment. Everything it borrows is saved first and put back by restore, so the token
// stream goes on as if the comment had been skipped, except for changes to options, defines,
// conditions or the include stack.
void Parser::process_directive(Token token) {
  unwind_if_cancelled();
  BlockCommentToken payload{token.sub_kind};
  // With a cursor the text can be cut off inside a comment, so an unclosed directive is an error
  // only in a parse without one.
  if (!payload.closed() && !mode_.has_cursor) {
    uint32_t line = sema_.file_location(token.start).line + 1;
    types::DiagnosticKind d = types::DiagnosticKind::UnexpectedEofInComment(line);
    // A current token with start 0 gives no usable position, so the error is then placed on the
    // directive itself.
    if (current_.start != 0)
      report_at_current(std::move(d));
    else
      sema_.report_diagnostic(token.start, token.len, std::move(d));
    return;
  }

  LexMode saved_mode = lex_mode_;
  uint8_t saved_angle = angle_depth_;
  Token saved_current = current_;
  Token saved_peeked = peeked_;
  uint32_t saved_offset = lexer_.offset();
  uint32_t saved_end = lexer_.window_end();
  size_t saved_includes = include_stack_.size();
  size_t saved_pending = pending_trivia_;

  // The braces form opens with two characters and closes with one; the paren-star form has one
  // more at each end. `{$IFDEF X}` at offset 0 has length 10 and body 2 to 9; `(*$IFDEF X*)` has
  // length 12 and body 3 to 10.
  uint32_t paren = payload.style() == BlockCommentToken::kParenStar ? 1 : 0;
  uint32_t body_start = token.offset + 2 + paren;
  uint32_t body_end = token.offset + token.len - (payload.closed() ? 1 + paren : 0);
  // Keeps the window from having a negative length when the comment is too short to hold a body.
  if (body_end < body_start)
    body_end = body_start;
  lex_mode_ = LexMode::Directive;
  // A token peeked from the text after the directive must not be taken for part of its body.
  peeked_.kind = kNoToken;
  lexer_.set_window(body_start, body_end);
  current_ = token;
  // A cursor directly after the `$` has no name token to sit on, so the directive token itself is
  // turned into the cursor token.
  if (mode_.has_cursor && file_ == mode_.cursor_file && mode_.cursor_pos == body_start)
    current_.kind = TokenKind::Kibitz;
  // Moved away so that tokens read inside the directive add nothing to the tree; restore moves it
  // back.
  std::optional<TreeBuilder> tree = std::move(tree_);
  tree_.reset();
  // Trivia read inside the directive never reach the tree; keep the list as it was.
  size_t saved_trivia = trivia_.size();

  auto restore = [&] {
    tree_ = std::move(tree);
    trivia_.resize(std::min(trivia_.size(), saved_trivia));
    // An include that succeeded has already pointed the lexer at the new file and keeps the resume
    // position in its frame. Resetting the window here would apply offsets of the old file to the
    // new text.
    if (include_stack_.size() == saved_includes) {
      lexer_.set_window(saved_offset, saved_end);
      pending_trivia_ = saved_pending; // a peek inside the directive counted nothing
    }
    lex_mode_ = saved_mode;
    angle_depth_ = saved_angle;
    current_ = saved_current;
    peeked_ = saved_peeked;
  };

  // Cancellation and other exceptions pass through here too, and the tree and the token state have
  // to be put back before they go on.
  try {
    const Token directive = token;
    // Read before the directive runs, because the directive may itself change the condition stack.
    bool taken = cond_stack_.active;
    if (current_.kind == TokenKind::Kibitz && kibitz_mode() == KibitzMode::Completion)
      complete(CompletionKind::of(CompletionKind::Tag::CompilerDirective));

    // The copy tests for a switch such as `R+` without moving lexer_, so handle_switches can read
    // the same switch from its start.
    Lexer probe = lexer_;
    if (read_switch(probe).state != SwitchState::None) {
      handle_switches(taken);
      restore();
      return;
    }

    std::string_view name = read_ident(lexer_);
    Id id = name.empty() ? Id::None : lookup_compiler_directive(name);
    if (id == Id::None) {
      // Unknown names are reported only in compiled text, since a skipped branch may hold
      // directives for another compiler.
      if (taken)
        sema_.report_diagnostic(directive.start, directive.len,
                                types::DiagnosticKind::InvalidCompilerDirective(std::string(name)));
      restore();
      return;
    }
    // Nothing follows the name, so the cursor is still on the name and it can be completed.
    if (current_.kind == TokenKind::Kibitz && kibitz_mode() == KibitzMode::Completion &&
        lexer_.at_end())
      complete(CompletionKind::of(CompletionKind::Tag::CompilerDirective));
    skip_directive_whitespace(lexer_);
    std::string_view text = sema_.file_text(file_).substr(directive.offset, directive.len);

    run_directive(id, directive, taken, text, saved_offset, saved_end);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void Parser::run_directive(Id id, const Token &directive, bool taken, std::string_view text,
                           uint32_t saved_offset, uint32_t saved_end) {
  switch (id) {
  case Id::If:
  case Id::ElseIf: {
    // A condition is evaluated only where it can decide something: conditions in
    // branches that are not compiled (guards for other compilers) stay unread.
    bool evaluate = id == Id::If ? taken : cond_stack_.elseif_can_take();
    bool cond = false;
    if (evaluate) {
      // The condition parser starts from current_, which still holds the directive token, so the
      // first token of the condition is loaded here.
      current_ = next_significant_token();
      cond = eval_if_condition();
    }
    // Applied even when the condition was not evaluated, so that each `{$IF}` has its entry for
    // the matching end.
    cond_stack_.apply(id == Id::If ? ConditionalOp::Push : ConditionalOp::ElseIf, cond);
    trace_directive(directive, fmt::format("`{}` -> {}", text, cond_stack_.active));
    break;
  }
  case Id::IfDef:
  case Id::IfNDef: {
    std::string symbol = read_ident_owned(lexer_);
    // A missing symbol makes both forms false. Otherwise the two sides must agree: with X defined,
    // IFDEF X is true == true and IFNDEF X is true == false.
    bool cond = !symbol.empty() && (defines_.contains(symbol) == (id == Id::IfDef));
    cond_stack_.apply(ConditionalOp::Push, cond);
    trace_directive(directive, fmt::format("`{}` -> {}", text, cond_stack_.active));
    break;
  }
  case Id::IfOpt: {
    bool cond = false;
    if (taken) {
      // The results are 0 for false, 1 for true and 2 for a malformed question, which is reported
      // and then counts as false.
      uint8_t result = eval_ifopt();
      if (result == 2)
        sema_.report_diagnostic(directive.start, directive.len,
                                types::DiagnosticKind::InvalidCompilerDirective("IFOPT"));
      cond = result == 1;
    }
    cond_stack_.apply(ConditionalOp::Push, cond);
    trace_directive(directive, fmt::format("`{}` -> {}", text, cond_stack_.active));
    break;
  }
  case Id::Else:
    cond_stack_.apply(ConditionalOp::Else, false);
    trace_directive(directive, fmt::format("`{}` -> {}", text, cond_stack_.active));
    break;
  case Id::EndIf: cond_stack_.apply(ConditionalOp::EndIf, false); break;
  case Id::IfEnd: cond_stack_.apply(ConditionalOp::IfEnd, false); break;
  case Id::Define:
  case Id::UnDef: {
    std::string symbol = read_ident_owned(lexer_);
    if (symbol.empty()) {
      trace_directive(directive, fmt::format("Ignore '{}'", text));
    } else if (taken) {
      trace_directive(directive, fmt::format("{} symbol '{}'",
                                             id == Id::Define ? "Define" : "Undefine", symbol));
      if (id == Id::Define)
        defines_.insert(symbol);
      else
        defines_.remove(symbol);
    }
    break;
  }
  // Switches and the option stack change the options only in compiled text: in a
  // branch that is not taken, {$SCOPEDENUMS ON} must not scope later enumerations.
  case Id::PushOpt:
    if (taken)
      push_options();
    break;
  case Id::PopOpt:
    if (taken)
      pop_options();
    break;
  case Id::Align:
  case Id::MinEnumSize: {
    OnOff v = read_on_off(lexer_);
    // The kind is passed on as a number, just as handle_switches passes a SwitchState, so both
    // enumerations must number their states as set_size_switch expects.
    if (taken && v.kind != OnOffKind::Invalid)
      set_size_switch(id, static_cast<uint8_t>(v.kind), v.number);
    break;
  }
  case Id::Include: {
    if (!taken)
      break;
    skip_directive_whitespace(lexer_);
    std::optional<FileNameArg> file = read_file_name(lexer_, FileKind::Include);
    if (!file) {
      report_at_current(types::DiagnosticKind::UnterminatedString());
    } else if (auto failure = include_file(*file, directive, saved_offset, saved_end)) {
      report_at_current(std::move(*failure));
    }
    break;
  }
  case Id::Message: {
    if (!taken)
      break;
    MessageSeverity severity = message_severity(read_ident(lexer_));
    // The severity word is optional: `{$MESSAGE 'text'}` yields no identifier here and becomes a
    // hint.
    if (severity == MessageSeverity::None)
      severity = MessageSeverity::Hint;
    skip_directive_whitespace(lexer_);
    std::string message = read_quoted_text(lexer_);
    report_at_current(types::DiagnosticKind::UserMessage(
        {std::move(message), static_cast<types::MessageSeverity>(severity)}));
    break;
  }
  case Id::TextBlock: text_block_line_break(read_ident(lexer_)); break;
  default:
    // The named on/off switches form one range of ids. Names outside it that have no case above
    // are accepted without any effect.
    if (in_range(id, Id::AllowBind, Id::ZeroBasedStrings)) {
      OnOff v = read_on_off(lexer_);
      if (taken && (v.kind == OnOffKind::Off || v.kind == OnOffKind::On))
        sema_.options().set_switch(id, v.kind == OnOffKind::On);
    }
    break;
  }
}

// Handles the letter form, which can list several switches: `{$R+,Q-}` sets one option, skips the
// comma and sets the next.
void Parser::handle_switches(bool taken) {
  if (!taken)
    return;
  for (;;) {
    SwitchArg sw = read_switch(lexer_);
    if (sw.state == SwitchState::None)
      return;
    Id id = switch_directive(sw.letter);
    if (id == Id::Align || id == Id::MinEnumSize) {
      set_size_switch(id, static_cast<uint8_t>(sw.state), sw.number);
    } else if (sw.state != SwitchState::Number) {
      // Recorded so that {$IFOPT R+} after {$R+} is true.
      bool on = sw.state == SwitchState::Plus;
      // This option is kept in a field of its own, which eval_ifopt reads for the letter E.
      if (id == Id::OldObjWarn)
        sema_.options().old_obj_warn = on ? 1 : 0;
      else if (id != Id::None)
        sema_.options().set_switch(id, on);
    }
    // Anything but a comma directly after a switch ends the list, and the rest of the body stays
    // unread.
    if (lexer_.remaining().empty() || lexer_.remaining()[0] != ',')
      return;
    lexer_.skip(1);
  }
}

// Only the letter form can yield 1. The form with a full name is checked for its syntax and then
// gives 0 or 2.
uint8_t Parser::eval_ifopt() {
  const UnitOptions &options = sema_.options();
  SwitchArg sw = read_switch(lexer_);
  if (sw.state == SwitchState::Plus || sw.state == SwitchState::Minus) {
    bool plus = sw.state == SwitchState::Plus;
    Id id = switch_directive(sw.letter);
    if (id == Id::None)
      return 0;
    // Handled before ifopt_letter, which does not list E.
    if (sw.letter == 'E')
      return (options.old_obj_warn != 0) == plus ? 1 : 0;
    // This letter stands for a size, not an on/off state: `Z+` holds only while the minimum enum
    // size is 4, and `Z-` gives 0.
    if (sw.letter == 'Z')
      return plus && options.min_enum_size == 4 ? 1 : 0;
    if (!ifopt_letter(sw.letter))
      return 0;
    // True when the state agrees with the sign: with R off, `R-` compares false == false and gives
    // 1.
    return (options.switch_state(id) != 0) == plus ? 1 : 0;
  }
  if (sw.state == SwitchState::Number)
    return 0;
  std::string_view name = read_ident(lexer_);
  Id id = name.empty() ? Id::None : lookup_compiler_directive(name);
  // These names cannot be asked about and count as malformed. The ranges and the comparison with
  // Region depend on the enumerator order.
  if (id == Id::None || id == Id::Warn || id == Id::FiniteFloat || id == Id::MethodInfo ||
      id == Id::ReferenceInfo || id == Id::StringChecks || in_range(id, Id::AppType, Id::Message) ||
      in_range(id, Id::MinStackSize, Id::ObjTypeName) ||
      static_cast<uint8_t>(id) >= static_cast<uint8_t>(Id::Region))
    return 2;
  skip_directive_whitespace(lexer_);
  if (read_ident_or_number(lexer_).kind == IdentOrNumber::Kind::None)
    return 2;
  // These take arguments other than on and off, so a word or number after the name is enough.
  if (id == Id::Align || id == Id::DebugInfo || id == Id::Inline || id == Id::Warnings ||
      id == Id::MinEnumSize)
    return 0;
  skip_directive_whitespace(lexer_);
  return read_on_off(lexer_).kind == OnOffKind::Invalid ? 2 : 0;
}

// State 0 sets size 1, state 1 sets 8 for alignment or 4 for enums, and another state uses the
// number. A number that is not listed, such as an alignment of 3, leaves the option as it was.
void Parser::set_size_switch(CompilerDirectiveId id, uint8_t state, uint8_t number) {
  UnitOptions &o = sema_.options();
  if (id == Id::Align) {
    if (state == 0)
      o.align = 1;
    else if (state == 1)
      o.align = 8;
    else if (number == 1 || number == 2 || number == 4 || number == 8 || number == 16)
      o.align = number;
  } else if (id == Id::MinEnumSize) {
    if (state == 0)
      o.min_enum_size = 1;
    else if (state == 1)
      o.min_enum_size = 4;
    else if (number == 1 || number == 2 || number == 4)
      o.min_enum_size = number;
  }
}

void Parser::push_options() { opt_stack_.push_back(OptionSnapshot::save(sema_.options())); }

void Parser::pop_options() {
  // A pop without a matching push is ignored and changes no option.
  if (opt_stack_.empty())
    return;
  opt_stack_.back().restore(sema_.options());
  opt_stack_.pop_back();
}

namespace {
bool has_extension(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  // Only the last path component counts, so the dot in `v1.2/defs` is not taken for an extension.
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return base.find('.') != std::string_view::npos;
}
} // namespace

// Switches the lexer to the included file and returns nullopt, or returns the diagnostic for the
// caller to report. The parser's own state changes only after the last check, so a failed include
// leaves reading where it was.
std::optional<types::DiagnosticKind> Parser::include_file(const FileNameArg &name,
                                                          const Token &directive,
                                                          uint32_t resume_offset,
                                                          uint32_t resume_window_end) {
  std::string path;
  switch (name.form) {
  case FileNameForm::Bare: path = name.name; break;
  case FileNameForm::Quoted:
    // Removes the quotes and turns backslashes into slashes: `'inc\defs.inc'` becomes
    // `inc/defs.inc`. Fewer than two characters cannot hold both quotes and give an empty path.
    path = name.name.size() >= 2 ? name.name.substr(1, name.name.size() - 2) : std::string();
    for (char &c : path)
      if (c == '\\')
        c = '/';
    break;
  case FileNameForm::Wildcard: {
    // The star stands for the unit's own file, not for the included file being read: in Foo.pas,
    // `*.inc` becomes `Foo.inc` at any include depth.
    std::string file_path = sema_.file_path(sema_.file());
    std::string_view stem = platform::windows_file_stem(file_path).value_or("");
    for (char c : name.name) {
      if (c == '*')
        path += stem;
      else
        path += c;
    }
    break;
  }
  }
  if (!has_extension(path))
    path += fmt::format(".{}", default_extension(FileKind::Include));

  // Counted over the unit's source map, so that both phases and a body scan that is
  // undone count what the unit really holds.
  if (sema_.include_region_count() >= kMaxIncludesPerUnit)
    return types::DiagnosticKind::TooManyIncludes(kMaxIncludesPerUnit);
  SourceFile resolved = sema_.resolve_include_file(path, file_);
  if (resolved.id == 0)
    return types::DiagnosticKind::FileNotFound(std::string(path));
  if (resolved == sema_.file())
    return types::DiagnosticKind::RecursiveInclude(std::string(path));
  for (const IncludeFrame &frame : include_stack_)
    if (frame.saved_file == resolved)
      return types::DiagnosticKind::RecursiveInclude(std::string(path));
  if (log_enabled(Level::Debug, kDirectiveLogTarget))
    log::debug(kDirectiveLogTarget, "{} Resolved file `{}` to `{}`",
               sema_.file_location(directive.start).display(), path, sema_.file_path(resolved));
  std::optional<std::string_view> text = sema_.source_text(resolved);
  if (!text)
    return types::DiagnosticKind::ReadError(sema_.file_path(resolved));
  // The size of the new file is counted before it is added, so the limit is never passed first and
  // noticed afterwards.
  if (sema_.source_map().included_bytes() + text->size() > kMaxIncludedBytesPerUnit)
    return types::DiagnosticKind::IncludedTextTooLong(kMaxIncludedBytesPerUnit);
  std::optional<SourcePos> base =
      sema_.add_include_region(resolved, text->size(), directive.start, directive.len);
  if (!base)
    return types::DiagnosticKind::ReadError(sema_.file_path(resolved));

  IncludeFrame frame;
  frame.saved_trivia = std::move(trivia_);
  // A moved-from vector has no specified content, so it is emptied explicitly for the new file.
  trivia_.clear();
  // The lexer's own offset would be wrong here, because its window still covers the inside of the
  // directive.
  frame.saved_offset = resume_offset;
  frame.saved_window_end = resume_window_end;
  frame.saved_pending_trivia = pending_trivia_;
  pending_trivia_ = 0;
  frame.saved_file = file_;
  frame.saved_file_base = file_base_;
  include_stack_.push_back(std::move(frame));

  file_base_ = *base;
  file_ = resolved;
  lexer_ = Lexer(*text);
  // When the cursor is in this file, the text ends at the cursor; the minimum keeps the window
  // inside a shorter text.
  if (mode_.has_cursor && mode_.cursor_file == resolved)
    lexer_.set_window(0, std::min<uint32_t>(mode_.cursor_pos, lexer_.text_len()));
  return std::nullopt;
}

// Undoes include_file and continues after the directive. It needs at least one frame on the stack,
// and file_ must be restored before the lexer is rebuilt from its text.
void Parser::end_include() {
  IncludeFrame frame = std::move(include_stack_.back());
  include_stack_.pop_back();
  file_ = frame.saved_file;
  file_base_ = frame.saved_file_base;
  lexer_ = Lexer(sema_.file_text(file_));
  lexer_.set_window(std::min(frame.saved_offset, frame.saved_window_end), frame.saved_window_end);
  // Trivia still pending at the end of the included text (the include directive itself
  // among them, when the file held no token) stay in the tree, after what was pending at
  // the directive: dropping them would lose text of the unit.
  std::vector<TriviaEntry> included = std::move(trivia_);
  trivia_ = std::move(frame.saved_trivia);
  trivia_.insert(trivia_.end(), included.begin(), included.end());
  // With 2 entries pending at the directive and 3 carried over, the count becomes 5; with none
  // pending it stays 0.
  pending_trivia_ = frame.saved_pending_trivia + (frame.saved_pending_trivia ? included.size() : 0);
}

} // namespace kestrine
