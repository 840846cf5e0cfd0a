// `kestrine-probe lex [--stats] FILE...`: the lexer over whole files.
//
// Without --stats it prints every token of every file, one per line:
//
//   Source/Spring.pas
//     0..4 Unit `unit`
//     4..5 Whitespace ` `
//
// With --stats one line per file and a total (files, bytes, tokens, MB/s of lexing
// alone). Either way it checks that each file's tokens tile it exactly and exits 1 when
// one does not or a file cannot be read.
#pragma once

namespace CLI {
class App;
}

namespace kestrine::probe {

/// Adds the `lex` subcommand to `app`; when it runs, its exit code goes to `exit_code`.
void add_lex_command(CLI::App& app, int& exit_code);

} // namespace kestrine::probe
