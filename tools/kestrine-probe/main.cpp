// kestrine-probe: runs stages of the front end and the project model over files, for
// developers, tests and benchmarks. Each subcommand lives in its own file:
//
//   kestrine-probe lex --stats Source/*.pas
//   kestrine-probe msbuild scan Packages
#include <cstdio>
#include <string_view>

#include "commands.h"

namespace {

// The name and summary are views, so they must refer to text that outlives the table; the string
// literals below do. The function's result becomes the exit status of the process.
struct Command {
  std::string_view name;
  int (*run)(int argc, char **argv);
  std::string_view summary;
};

// The order here is the order of the usage listing and of the lookup in main, where the first
// entry with an equal name wins. A new subcommand needs a row here to be reachable.
constexpr Command kCommands[] = {
    {"lex", run_lex_command, "print each file's tokens; fail when they do not tile a file"},
    {"parse", run_parse_command, "parse units and print their syntax diagnostics"},
    {"docfmt", run_docfmt_command, "format every /// comment block and check idempotence"},
    {"crefs", run_crefs_command, "parse every cref of the units' comments"},
    {"env", run_env_command, "print a Delphi installation and its environment as JSON"},
    {"msbuild", run_msbuild_command, "evaluate or scan MSBuild project files"},
    {"units", run_units_command, "resolve the units of a project group's projects"},
    {"doccheck", run_doccheck_command, "check the documentation comments of a group or of units"},
    {"hover", run_hover_command, "print the hover text at FILE:LINE:COLUMN"},
    {"docids", run_docids_command, "print every symbol's documentation ID and display form"},
    {"sema", run_sema_command, "analyse the units of a project group and print their diagnostics"},
    {"outline", run_outline_command, "print the outline or the documentation structure of a file"},
    {"symbols", run_symbols_command, "search the workspace symbols of a project"},
    {"hierarchy", run_hierarchy_command,
     "print the type hierarchy of the symbol declared at FILE:LINE:COLUMN"},
    {"metadata", run_metadata_command, "print the metadata records of a file's symbols as JSON"},
    {"complete", run_complete_command, "print the code completion at FILE:LINE:COLUMN"},
    {"toc", run_toc_command, "print the table of contents of a documentation project as JSON"},
    {"page", run_page_command, "print the page model of one topic (or count every page) as JSON"},
};

// The stream also picks the exit status: help that was asked for goes to stdout and gives 0, while
// a usage error goes to stderr and gives 2.
int usage(FILE *out) {
  std::fprintf(out, "usage: kestrine-probe COMMAND [ARGS...]\n\ncommands:\n");
  // A string_view need not end in a null byte, so the length is passed as the precision, which
  // printf requires to be an int. The 8 is a minimum width and does not cut longer names.
  for (const Command &c : kCommands)
    std::fprintf(out, "  %-8.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.summary.size()), c.summary.data());
  return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2)
    return usage(stderr);
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h")
    return usage(stdout);
  // The command gets only the arguments after its own name. For `kestrine-probe lex --stats
  // A.pas`, argc is 4, so it receives argc 2 with argv[0] equal to `--stats`.
  for (const Command &c : kCommands)
    if (c.name == name)
      return c.run(argc - 2, argv + 2);
  std::fprintf(stderr, "kestrine-probe: unknown command '%s'\n", argv[1]);
  return usage(stderr);
}
