// The top of the grammar: unit, program, library and package files, their headings,
// uses, requires and contains clauses, sections and the end part.
#include <fmt/format.h>

#include "kestrine/parser/parser.h"
#include "kestrine/syntax/literals.h"

namespace kestrine {

namespace {
// Indexed by the numeric value of UsesKind, so the order here must follow that enum and a new kind
// needs its own label.
constexpr std::string_view kUsesLabels[] = {"interface uses", "implementation uses", "uses",
                                            "contains"};

std::string_view uses_label(UsesKind kind) { return kUsesLabels[static_cast<uint8_t>(kind)]; }
} // namespace

// Parses the heading and whatever precedes the main body: the uses clause of a program or library,
// the whole interface section of a unit, or the requires and contains clauses of a package. The
// file node is left open on return, so file_body() must follow with the same kind to close it.
void Parser::file_header(MainSourceKind kind) {
  // Units register their implicit uses before the first token is read. Programs and libraries do
  // so after the heading but before their own uses clause, and the package case makes no such
  // call.
  if (kind == MainSourceKind::Unit)
    sema_.add_implicit_uses();
  read_first_token();
  switch (kind) {
  case MainSourceKind::Program:
  case MainSourceKind::Library: {
    Checkpoint file = start_node(NodeKind::ProgramFile);
    file.defuse(); // closed by file_body
    Checkpoint heading = start_node(NodeKind::ProgramHeading);
    if (completing_here())
      complete(CompletionKind::token_class(TokenClass::ProgramOrLibrary));
    auto doc = take_doc_block();
    // Zero stands for an unknown position here. A doc block moves the start of the declaration up
    // to its own start; otherwise the keyword gives it.
    SourcePos decl_start = doc ? doc->first : 0;
    // The keyword is optional in this branch. Without it and without a doc block decl_start stays
    // 0, and no symbol location is recorded below.
    if (at(TokenKind::Program) || at(TokenKind::Library)) {
      if (!doc)
        decl_start = current_.start;
      bump();
    }
    QualifiedIdent name = qualified_name(CompletionKind::of(CompletionKind::Tag::UnitName));
    if (name.kibitz)
      relex_current();
    Sym sym = sema_.declare_unit_heading(HeadingKind::ProgramOrLibrary, name, doc ? doc->first : 0,
                                         doc ? doc->second : 0);
    if (at(TokenKind::OpenParen))
      program_parameters();
    sema_.add_implicit_uses();
    // Both values are taken before expect(), which may move on to the next token.
    bool has_semicolon = at(TokenKind::Semicolon);
    SourcePos semicolon = current_.start;
    expect(TokenKind::Semicolon);
    if (has_semicolon && decl_start != 0) {
      TextSpan span = sema_.source_map().range_to_span(name.range);
      if (span.start != 0)
        sema_.record_sym_location(sym, decl_start, semicolon, span.start, span.length);
    }
    finish_node(heading);
    // The stop waits until the symbol is declared, its location recorded and the heading closed.
    // Hover mode carries on past it.
    if (name.kibitz && kibitz_mode() != KibitzMode::Hover && mode_.has_cursor)
      kibitz_abort();
    if (at(TokenKind::Uses))
      uses_clause(UsesKind::Program);
    return;
  }
  case MainSourceKind::Unit: {
    Checkpoint file = start_node(NodeKind::UnitFile);
    file.defuse();
    if (completing_here())
      complete(
          CompletionKind::of(CompletionKind::Tag::Token, static_cast<uint8_t>(TokenKind::Unit)));
    Checkpoint heading = start_node(NodeKind::UnitHeading);
    auto doc = take_doc_block();
    // Same rule as for programs, except that the unit keyword is required by the expect() that
    // follows.
    SourcePos decl_start = doc ? doc->first : (at(TokenKind::Unit) ? current_.start : 0);
    expect(TokenKind::Unit);
    QualifiedIdent name = qualified_name(CompletionKind::of(CompletionKind::Tag::UnitName));
    TextSpan span = sema_.source_map().range_to_span(name.range);
    Sym sym = sema_.declare_unit_heading(HeadingKind::Unit, name, doc ? doc->first : 0,
                                         doc ? doc->second : 0);
    // Each hint yields a bit number, and the loop ends at the first token that is not a hint. For
    // `platform deprecated` the bits are 5 and 3, so the mask becomes 32 | 8 = 40. A repeated hint
    // sets the same bit again and changes nothing.
    uint16_t mask = 0;
    while (auto bit = hint_directive())
      mask |= static_cast<uint16_t>(1u << *bit);
    sema_.add_sym_flags(sym, mask);
    // A missing semicolon is passed on as 0 and does not prevent the name from being recorded,
    // unlike in the program and package headings.
    SourcePos semicolon = at(TokenKind::Semicolon) ? current_.start : 0;
    expect(TokenKind::Semicolon);
    // Exactly one of the two branches runs, and each takes the heading node, so a change here must
    // keep it from being left open.
    if (span.start != 0 && decl_start != 0)
      finish_declared_name(heading, sym, decl_start, semicolon, span.start, span.length);
    else
      finish_node(heading);
    if (name.kibitz && mode_.has_cursor && kibitz_mode() != KibitzMode::Hover)
      kibitz_abort();

    if (completing_here())
      complete(CompletionKind::of(CompletionKind::Tag::Token,
                                  static_cast<uint8_t>(TokenKind::Interface)));
    Checkpoint section = start_node(NodeKind::InterfaceSection);
    // The keyword's presence and span are saved before expect() can consume it. The location is
    // recorded only after the section has been parsed, and only if the keyword was really there.
    bool has_keyword = at(TokenKind::Interface);
    TextSpan keyword{current_.start, current_.len};
    expect(TokenKind::Interface);
    if (at(TokenKind::Uses))
      uses_clause(UsesKind::Interface);
    declarations(DeclContext::Interface);
    finish_node(section);
    if (has_keyword)
      sema_.record_named_location("interface section", keyword.start, keyword.length);
    return;
  }
  case MainSourceKind::Package: {
    Checkpoint file = start_node(NodeKind::PackageFile);
    file.defuse();
    if (completing_here())
      complete(CompletionKind::of(CompletionKind::Tag::Token,
                                  static_cast<uint8_t>(TokenKind::Directive),
                                  static_cast<uint8_t>(DirectiveKeyword::Package)));
    Checkpoint heading = start_node(NodeKind::PackageHeading);
    auto doc = take_doc_block();
    SourcePos decl_start =
        doc ? doc->first : (current_.is_directive(DirectiveKeyword::Package) ? current_.start : 0);
    expect_directive(DirectiveKeyword::Package);
    QualifiedIdent name = qualified_name(CompletionKind::of(CompletionKind::Tag::UnitName));
    if (name.kibitz)
      relex_current();
    Sym sym = sema_.declare_unit_heading(HeadingKind::Package, name, doc ? doc->first : 0,
                                         doc ? doc->second : 0);
    bool has_semicolon = at(TokenKind::Semicolon);
    SourcePos semicolon = current_.start;
    expect(TokenKind::Semicolon);
    if (has_semicolon && decl_start != 0) {
      TextSpan span = sema_.source_map().range_to_span(name.range);
      if (span.start != 0)
        sema_.record_sym_location(sym, decl_start, semicolon, span.start, span.length);
    }
    finish_node(heading);
    if (name.kibitz && mode_.has_cursor && kibitz_mode() != KibitzMode::Hover)
      kibitz_abort();
    if (completing_here())
      complete(CompletionKind::token_class(TokenClass::PackageBody));
    // Both clauses are optional but their order is fixed. A requires clause placed after contains
    // is not picked up here and meets the expected `end` in file_body().
    if (current_.is_directive(DirectiveKeyword::Requires))
      requires_clause();
    if (current_.is_directive(DirectiveKeyword::Contains))
      contains_clause();
    return;
  }
  }
}

// Parses the rest of the file after file_header(), skips whatever trails the end part, closes the
// file node and returns the result of finish_tree().
std::optional<SyntaxTree> Parser::file_body(MainSourceKind kind) {
  // Used right after the uses list is resolved, so a cursor run that has found its main used unit
  // can stop before the declarations are parsed.
  auto main_used_unit_stop = [&] {
    if (sema_.kibitz_context().main_used_unit && mode_.has_cursor &&
        kibitz_mode() != KibitzMode::Hover)
      kibitz_abort();
  };
  switch (kind) {
  case MainSourceKind::Program:
  case MainSourceKind::Library:
    // Entries of programs and libraries were only collected by uses_entry(). They are resolved in
    // one step here, ahead of the declarations that may refer to them. Units skip this because
    // their entries are imported one by one.
    sema_.resolve_uses_list();
    main_used_unit_stop();
    declarations(DeclContext::ProgramBlock);
    file_end(true);
    break;
  case MainSourceKind::Unit: {
    Checkpoint section = start_node(NodeKind::ImplementationSection);
    bool has_keyword = at(TokenKind::Implementation);
    TextSpan keyword{current_.start, current_.len};
    expect(TokenKind::Implementation);
    if (at(TokenKind::Uses))
      uses_clause(UsesKind::Implementation);
    declarations(DeclContext::Implementation);
    finish_node(section);
    if (has_keyword)
      sema_.record_named_location("implementation section", keyword.start, keyword.length);
    file_end(false);
    break;
  }
  case MainSourceKind::Package:
    sema_.resolve_uses_list();
    main_used_unit_stop();
    expect(TokenKind::End);
    expect(TokenKind::Dot);
    break;
  }
  while (!at(TokenKind::EndOfFile)) {
    if (at_cursor())
      kibitz_abort();
    // Text after the final dot is not parsed. Each token is relabelled and still goes through
    // bump(), up to the end of the file.
    current_.kind = TokenKind::SkippedToken;
    bump();
  }
  // The end-of-file token is consumed while the file node is still open.
  bump();
  // This closes the node whose checkpoint file_header() defused. The tree is optional, hence the
  // test.
  if (tree_)
    tree_->finish_node();
  // A cursor run that gets this far has met no earlier stop, so it makes one here.
  if (mode_.has_cursor)
    kibitz_abort();
  return finish_tree();
}

// Reads entries separated by commas up to the semicolon. On any other token it reports the missing
// semicolon and leaves that token for the caller, so the clause still ends with a closed node.
void Parser::uses_clause(UsesKind kind) {
  Checkpoint node = start_node(NodeKind::UsesClause);
  bool has_keyword = at(TokenKind::Uses);
  TextSpan keyword{current_.start, current_.len};
  expect(TokenKind::Uses);
  unwind_if_cancelled();
  for (;;) {
    uses_entry(kind);
    if (at(TokenKind::Comma)) {
      bump();
      unwind_if_cancelled();
      // A trailing comma is tolerated: in `uses A, ;` the semicolon is seen here, the loop does
      // not ask for another entry, and the test below ends the clause.
      if (!at(TokenKind::Semicolon))
        continue;
    }
    if (at(TokenKind::Semicolon)) {
      bump();
      break;
    }
    if (at_cursor())
      kibitz_abort();
    error_expected(TokenKind::Semicolon);
    break;
  }
  finish_node(node);
  if (has_keyword)
    sema_.record_named_location(std::string(uses_label(kind)), keyword.start, keyword.length);
}

// Handles one unit name for all four kinds of clause. The kind decides the label, whether the unit
// is imported at once or queued, and whether an `in` path may follow.
void Parser::uses_entry(UsesKind kind) {
  if (completing_here())
    complete(CompletionKind::unit_ref(kind));
  Checkpoint node = start_node(NodeKind::UsesEntry);
  QualifiedIdent name = qualified_name(CompletionKind::unit_ref(kind));
  TextSpan span = sema_.source_map().range_to_span(name.range);
  // A name with no mapped span still gets an entry, as a zero-length span at its raw start.
  if (span.start == 0)
    span = TextSpan{name.range.start, 0};
  // For a unit Foo in an interface clause the recorded name is `Foo (interface uses)`.
  sema_.record_named_location(fmt::format("{} ({})", name.value_text.view(), uses_label(kind)),
                              span.start, span.length);
  // Inside a unit the import happens immediately, before the next entry is read. There `in` is not
  // looked for, so the clause loop would report a missing semicolon at it.
  if (kind == UsesKind::Interface || kind == UsesKind::Implementation) {
    sema_.import_used_unit(name);
    if (name.kibitz && mode_.has_cursor && kibitz_mode() != KibitzMode::Hover)
      kibitz_abort();
  } else {
    if (name.kibitz)
      relex_current();
    // The path stays empty if there is no `in`, or if `in` is not followed by a string literal.
    // The entry is added in either case.
    std::optional<std::string> path;
    if (at(TokenKind::In))
      path = in_file_path();
    sema_.add_uses_entry(name, std::move(path));
  }
  finish_node(node);
}

// Returns the decoded literal, or nullopt after reporting an error if no string follows `in`. The
// node is closed before either return.
std::optional<std::string> Parser::in_file_path() {
  Checkpoint node = start_node(NodeKind::InFilePath);
  expect(TokenKind::In);
  std::optional<std::string> text;
  if (at(TokenKind::StringLiteral)) {
    check_string_literal();
    // The text must be read before bump(), since current_ then describes the next token.
    text = sema_.range_text(current_.start, current_.len);
    bump();
  } else {
    error_expected(types::ExpectedItem::StringConstant);
  }
  finish_node(node);
  if (!text)
    return std::nullopt;
  return parse_string_literal(*text);
}

// The names are checked for syntax and then dropped. As in the uses clause, a comma directly
// before the closing token is accepted, and on an unexpected token the error is reported without
// consuming it.
void Parser::program_parameters() {
  expect(TokenKind::OpenParen);
  unwind_if_cancelled();
  for (;;) {
    (void)identifier(IdentMode::Plain);
    if (at(TokenKind::Comma)) {
      bump();
      unwind_if_cancelled();
      if (!at(TokenKind::CloseParen))
        continue;
    }
    if (at(TokenKind::CloseParen)) {
      bump();
      return;
    }
    if (at_cursor())
      kibitz_abort();
    error_expected(TokenKind::CloseParen);
    return;
  }
}

// Works like uses_clause(), but the keyword is a directive, so it is tested through is_directive()
// and not by token kind.
void Parser::requires_clause() {
  Checkpoint node = start_node(NodeKind::RequiresClause);
  bool has_keyword = current_.is_directive(DirectiveKeyword::Requires);
  TextSpan keyword{current_.start, current_.len};
  expect_directive(DirectiveKeyword::Requires);
  unwind_if_cancelled();
  for (;;) {
    requires_entry();
    if (at(TokenKind::Comma)) {
      bump();
      unwind_if_cancelled();
      if (!at(TokenKind::Semicolon))
        continue;
    }
    if (at(TokenKind::Semicolon)) {
      bump();
      break;
    }
    if (at_cursor())
      kibitz_abort();
    error_expected(TokenKind::Semicolon);
    break;
  }
  if (has_keyword)
    sema_.record_named_location("requires", keyword.start, keyword.length);
  finish_node(node);
}

// Unlike uses_entry(), this opens no node of its own and records the bare package name without a
// label.
void Parser::requires_entry() {
  QualifiedIdent name = qualified_name(CompletionKind::of(CompletionKind::Tag::PackageRef));
  TextSpan span = sema_.source_map().range_to_span(name.range);
  if (span.start == 0)
    span = TextSpan{name.range.start, 0};
  sema_.record_named_location(std::string(name.value_text.view()), span.start, span.length);
  sema_.add_required_package(name);
}

void Parser::contains_clause() {
  Checkpoint node = start_node(NodeKind::ContainsClause);
  bool has_keyword = current_.is_directive(DirectiveKeyword::Contains);
  TextSpan keyword{current_.start, current_.len};
  expect_directive(DirectiveKeyword::Contains);
  unwind_if_cancelled();
  for (;;) {
    // Contained units share the path used for program uses: they may carry an `in` path and are
    // queued until file_body() resolves them.
    uses_entry(UsesKind::Contains);
    if (at(TokenKind::Comma)) {
      bump();
      unwind_if_cancelled();
      if (!at(TokenKind::Semicolon))
        continue;
    }
    if (at(TokenKind::Semicolon)) {
      bump();
      break;
    }
    if (at_cursor())
      kibitz_abort();
    error_expected(TokenKind::Semicolon);
    break;
  }
  if (has_keyword)
    sema_.record_named_location("contains", keyword.start, keyword.length);
  finish_node(node);
}

namespace {
// The statement list of an initialization or finalization section.
void section_statements(Parser &p) {
  p.unwind_if_cancelled();
  // The first token after a statement that is not a semicolon ends the list and is left for the
  // caller to check. After a final semicolon, as in `A; end`, statement() is called once more at
  // `end`.
  while (!p.at(TokenKind::EndOfFile)) {
    p.statement();
    if (!p.at(TokenKind::Semicolon))
      break;
    p.bump();
    p.unwind_if_cancelled();
  }
}
} // namespace

// Accepts a bare `end.`, a main block followed by a dot, or, in units only, initialization and
// finalization sections. Anything else falls through to the two expect() calls at the bottom,
// which ask for `end` and the dot.
void Parser::file_end(bool is_program) {
  if (at(TokenKind::End) && peek().kind == TokenKind::Dot) {
    bump();
    expect(TokenKind::Dot);
    return;
  }
  if (at(TokenKind::Asm) || at(TokenKind::Begin)) {
    // The main block belongs to no declared routine, so a pseudo routine supplies its scope. It is
    // popped before the dot is read.
    sema_.push_scope(ScopeRequest::pseudo_routine("initialization@"));
    if (at(TokenKind::Asm))
      asm_statement();
    else
      compound_statement();
    sema_.pop_scope();
    expect(TokenKind::Dot);
    return;
  }
  // In a program these keywords are not accepted, and the `end` expected at the bottom meets them
  // instead.
  if (!is_program && (at(TokenKind::Initialization) || at(TokenKind::Finalization))) {
    Checkpoint part = start_node(NodeKind::InitializationPart);
    Checkpoint section = start_node(NodeKind::InitializationSection);
    // False when the unit goes straight to finalization; then no initialization location is
    // recorded.
    bool has_keyword = at(TokenKind::Initialization);
    TextSpan keyword{current_.start, current_.len};
    expect(TokenKind::Initialization);
    sema_.push_scope(ScopeRequest::pseudo_routine("initialization@"));
    // Two scopes are pushed, the pseudo routine and a block inside it, so two pops must follow the
    // statements.
    sema_.push_scope(ScopeRequest::block());
    section_statements(*this);
    sema_.pop_scope();
    sema_.pop_scope();
    finish_node(section);
    if (has_keyword)
      sema_.record_named_location("initialization section", keyword.start, keyword.length);
    // Finalization is nested in the same part node, and the closing `end.` is shared by both
    // sections.
    if (at(TokenKind::Finalization))
      finalization_section();
    expect(TokenKind::End);
    expect(TokenKind::Dot);
    finish_node(part);
    return;
  }
  expect(TokenKind::End);
  expect(TokenKind::Dot);
}

// Mirrors the initialization half with a pseudo routine of its own, so the two sections do not
// share a routine scope. The caller reads the closing `end.`.
void Parser::finalization_section() {
  Checkpoint section = start_node(NodeKind::FinalizationSection);
  TextSpan keyword{current_.start, current_.len};
  bool has_keyword = at(TokenKind::Finalization);
  expect(TokenKind::Finalization);
  sema_.push_scope(ScopeRequest::pseudo_routine("finalization@"));
  sema_.push_scope(ScopeRequest::block());
  section_statements(*this);
  sema_.pop_scope();
  sema_.pop_scope();
  finish_node(section);
  if (has_keyword)
    sema_.record_named_location("finalization section", keyword.start, keyword.length);
}

// Consumes one hint and returns its bit number for the caller's mask. If the current token is no
// hint, nothing is consumed and nullopt comes back, which is what ends the loop in file_header().
std::optional<uint8_t> Parser::hint_directive() {
  if (current_.is_directive(DirectiveKeyword::Deprecated)) {
    bump();
    // The message is optional, and the deprecation is noted even without one. Only a leading
    // string literal starts it, but it is then read as a whole constant expression, so `'a' + 'b'`
    // is taken too.
    std::optional<sema::ExprValue> message;
    if (at(TokenKind::StringLiteral))
      message = constant_expression().value;
    sema_.note_deprecation(message);
    return 3;
  }
  if (current_.is_directive(DirectiveKeyword::Experimental)) {
    bump();
    return 4;
  }
  if (current_.is_directive(DirectiveKeyword::Platform)) {
    bump();
    return 5;
  }
  // This word has its own token kind, as it can also open a file, so it is not tested as a
  // directive.
  if (at(TokenKind::Library)) {
    bump();
    return 6;
  }
  return std::nullopt;
}

} // namespace kestrine
