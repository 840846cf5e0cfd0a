// Declaration sections.
//
// Until the declaration grammar is in place, the declarations of a section are passed
// over as tokens, so that a whole file parses to its end without false errors: the
// interface part ends at `implementation`, the implementation part and a program's
// block at `initialization`, `finalization` or the final `end.`.
#include "kestrine/parser/parser.h"

namespace kestrine {

void Parser::declarations(DeclContext context) {
  for (;;) {
    unwind_if_cancelled();
    if (at(TokenKind::EndOfFile) || at_cursor()) return;
    switch (context) {
    case DeclContext::Interface:
      if (at(TokenKind::Implementation)) return;
      break;
    case DeclContext::Implementation:
      if (at(TokenKind::Initialization) || at(TokenKind::Finalization)) return;
      [[fallthrough]];
    default:
      if (at(TokenKind::End) && peek().kind == TokenKind::Dot) return;
      break;
    }
    bump();
  }
}

} // namespace kestrine
