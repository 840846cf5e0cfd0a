// Identifiers and dotted names, with the flag that says a name ends at the cursor.
#include <string>

#include "kestrine/parser/parser.h"
#include "support/log.h"

namespace kestrine {

// Reads one name. The mode widens what counts as one: any keyword for a member, an integer for a
// label, `in` for an operator. `t` refers to `current_`, so whatever is needed from the token must
// be copied before `bump`.
ParsedIdent Parser::identifier(IdentMode mode) {
  const Token &t = current_;
  bool accepted = t.is_ident_like() || (mode == IdentMode::Member && is_keyword(t.kind)) ||
                  (mode == IdentMode::Label && t.kind == TokenKind::IntegerLiteral) ||
                  (mode == IdentMode::Operator && t.kind == TokenKind::In);
  if (!accepted) {
    // The cursor where a name belongs but none stands (right after `function`, say): there
    // is no symbol to answer about. Completion goes on, to offer what may be typed there.
    if (at_cursor() && kibitz_mode() != KibitzMode::Completion)
      kibitz_abort();
    error_expected(mode == IdentMode::Label      ? types::ExpectedItem::IdentifierOrNumber
                   : mode == IdentMode::Operator ? types::ExpectedItem::OperatorName
                                                 : types::ExpectedItem::Identifier);
    // Consumes nothing: the name is empty and its range has length 0, so a loop over names must
    // check its own progress.
    return {{}, TextSpan{t.start, 0}, at_cursor()};
  }
  ParsedIdent ident;
  ident.range = TextSpan{t.start, t.len};
  std::string_view text = sema_.range_view(t.start, t.len);
  // `&begin` gives the name `begin`, five characters, while its range keeps all six.
  if (t.kind == TokenKind::EscapedIdent && !text.empty())
    text.remove_prefix(1);
  ident.name = compact_text::CompactText(text);
  // An accepted keyword, directive or number is turned into an identifier before `bump` consumes
  // it.
  if (t.kind != TokenKind::Ident && t.kind != TokenKind::EscapedIdent)
    current_.kind = TokenKind::Ident;
  bump();
  // The cursor must touch the name: for one of length 3 at 10, the current token has to start at
  // 13. After a space it no longer counts.
  ident.at_cursor = at_cursor() && current_.start == ident.range.start + ident.range.length;
  if (ident.at_cursor)
    log::debug("kestrine_parser::name", "Kibitz identifier: {}", ident.name.view());
  return ident;
}

// Joins the parts with dots and sets `kibitz` if any of them ended at the cursor.
QualifiedIdent Parser::qualified_name(CompletionKind completion) {
  if (completing_here())
    complete(completion);
  QualifiedIdent result;
  SourcePos start = current_.start;
  Checkpoint node = start_node(NodeKind::QualifiedName);
  ParsedIdent part = identifier(IdentMode::Plain);
  if (part.at_cursor) {
    relex_current();
    result.kibitz = true;
  }
  SourcePos end = part.range.start + part.range.length;
  if (!at(TokenKind::Dot)) {
    finish_node(node);
    result.value_text = part.name;
    result.range = {start, end};
    return result;
  }
  std::string text(part.name.view());
  while (at(TokenKind::Dot)) {
    bump();
    text += '.';
    if (completing_here()) {
      // Holds the text up to and including the last dot, such as `System.`, so that completion
      // knows what was already typed.
      sema_.kibitz_context().qualified_ident_prefix = text;
      complete(completion);
    }
    part = identifier(IdentMode::Plain);
    if (part.at_cursor) {
      relex_current();
      result.kibitz = true;
    }
    // A missing part adds nothing: `A.` keeps its trailing dot, and the range reaches to the token
    // found in place of the name.
    text += part.name.view();
    end = part.range.start + part.range.length;
  }
  finish_node(node);
  result.value_text = compact_text::CompactText(text);
  result.range = {start, end};
  return result;
}

} // namespace kestrine
