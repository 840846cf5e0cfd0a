/*
 * Runs the parser over texts held in a ParseRun's store and turns the outcome into strings that
 * tests can compare. Positions in trees and diagnostics run across the main file and its includes,
 * so each printing helper first resolves them through the source map of the same parse.
 */
#include "parser_test_util.h"

#include <gtest/gtest.h>

#include "kestrine/source/line_map.h"

namespace kestrine::testing {

ParseResults ParseRun::parse(MainSourceKind kind) {
  Parser parser = make_parser();
  GuardedOutcome out = parser.parse_file_guarded(kind);
  EXPECT_TRUE(out.ok()) << "the parse unwound";
  ParseResults results = std::move(parser).finish_file();
  if (results.tree) {
    EXPECT_EQ(verify_syntax_tree(*results.tree), std::nullopt);
  }
  return results;
}

std::string ParseRun::diagnostics(const SemaResults &results) {
  std::string out;
  for (const ReportedDiagnostic &d : results.diagnostics) {
    std::string where = "?";
    // Start 0 means no position and prints as "?"; real positions start at 1.
    if (d.start != 0) {
      FileOffset at = results.source_map->resolve_offset(d.start);
      LineMap lines(*store.text(at.file));
      // Line and column come back counted from 0, hence the + 1 on both below.
      LineCol lc = lines.line_col(at.offset);
      where = (at.file == main ? "" : store.path(at.file) + ":") + std::to_string(lc.line + 1) +
              ":" + std::to_string(lc.column + 1);
    }
    out += where + ": " + d.diagnostic.message() + "\n";
  }
  return out;
}

std::string ParseRun::dump(const SyntaxTree &tree, const SourceMap &map, bool trivia) {
  return dump_syntax_tree(
      tree,
      [&](uint32_t start, uint32_t len) -> std::string_view {
        FileOffset at = map.resolve_offset(start);
        return store.text(at.file)->substr(at.offset, len);
      },
      DumpOptions{trivia});
}

std::string ParseRun::compiled_idents(const SyntaxTree &tree, const SourceMap &map) {
  std::string out;
  for (const SyntaxEntry &e : tree.entries) {
    if (!e.is_token() || static_cast<TokenKind>(e.kind) != TokenKind::Ident)
      continue;
    FileOffset at = map.resolve_offset(e.start());
    if (!out.empty())
      out += ' ';
    out += store.text(at.file)->substr(at.offset, e.len());
  }
  return out;
}

ExprRun::ExprRun(std::string text, ParseMode mode) : run(std::move(text)) {
  run.mode = mode;
  Parser parser = run.make_parser();
  parser.read_first_token();
  // The root only holds the expression and what follows it; the text needs no parentheses.
  Checkpoint root = parser.start_node(NodeKind::ParenExpr);
  expr = parser.expression(0);
  left_over = !parser.at(TokenKind::EndOfFile);
  // Leftover tokens and the end-of-file token go under the root too, so the tree covers the whole
  // text.
  while (!parser.at(TokenKind::EndOfFile))
    parser.bump();
  parser.bump();
  parser.finish_node(root);
  if (auto t = parser.finish_tree()) {
    tree = std::move(*t);
    EXPECT_EQ(verify_syntax_tree(tree), std::nullopt);
  }
  // Comes last, since it moves the sema out of the parser.
  results = std::move(parser.sema()).finish();
}

} // namespace kestrine::testing
