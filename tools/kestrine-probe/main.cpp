// kestrine-probe: runs front-end stages over source files, for developers, tests and
// benchmarks. Each subcommand lives in its own file and adds itself to the command line
// here; `kestrine-probe --help` lists them.
#include <CLI/CLI.hpp>

#include "lex_command.h"

int main(int argc, char** argv) {
  CLI::App app{"Runs stages of the Delphi front end over source files."};
  app.require_subcommand(1);
  int exit_code = 0;
  kestrine::probe::add_lex_command(app, exit_code);
  CLI11_PARSE(app, argc, argv);
  return exit_code;
}
