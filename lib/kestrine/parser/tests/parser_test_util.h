// Helpers of the parser tests: parse texts held in memory and show the outcome as text.
//
// The texts live in a project database, as loose files of one package (`LooseSources`).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/parser/loose_sources.h"

namespace kestrine::testing {

using TestFiles = LooseSources;

struct ParseRun {
  TestFiles store;
  SourceFile main;
  types::CompilerOptions options = LooseSources::default_options();
  ParseMode mode = ParseMode::plain(true);

  explicit ParseRun(std::string text, std::string path = "U.pas") {
    main = store.add(std::move(path), std::move(text));
  }
  void add_file(std::string path, std::string text) { store.add(std::move(path), std::move(text)); }
  /// A context for a fresh unit record of the main file (no writes to the files after).
  Sema make_sema() { return store.make_sema(main, options); }
  Parser make_parser() { return Parser(make_sema(), mode); }

  /// Parses the whole file; fails the test on an unwind or a tree fault.
  ParseResults parse(MainSourceKind kind = MainSourceKind::Unit);

  /// "line:col: message", one a line (an included file's path first).
  std::string diagnostics(const SemaResults &results);
  /// The tree, token texts from the files; without trivia unless asked.
  std::string dump(const SyntaxTree &tree, const SourceMap &map, bool trivia = false);
  /// The identifiers that reached the grammar (in compiled text), space-separated.
  std::string compiled_idents(const SyntaxTree &tree, const SourceMap &map);
};

/// Parses `text` as one expression inside a ParenExpr root.
struct ExprRun {
  ParseRun run;
  ParsedExpr expr;
  SyntaxTree tree;
  SemaResults results;
  bool left_over = false; ///< tokens followed the expression
  explicit ExprRun(std::string text, ParseMode mode = ParseMode::plain(true));
  std::string dump() { return run.dump(tree, *results.source_map); }
  std::string diagnostics() { return run.diagnostics(results); }
};

} // namespace kestrine::testing
