// The probe's subcommands. Each takes the arguments that follow its name and returns
// the process exit code: 0 on success, 1 when the run found a fault, 2 on a usage error.
#pragma once

int run_lex_command(int argc, char **argv);
int run_parse_command(int argc, char **argv);
int run_docfmt_command(int argc, char **argv);
int run_crefs_command(int argc, char **argv);
int run_env_command(int argc, char **argv);
int run_msbuild_command(int argc, char **argv);
int run_units_command(int argc, char **argv);
int run_doccheck_command(int argc, char **argv);
int run_hover_command(int argc, char **argv);
int run_docids_command(int argc, char **argv);
int run_sema_command(int argc, char **argv);
int run_outline_command(int argc, char **argv);
int run_symbols_command(int argc, char **argv);
int run_hierarchy_command(int argc, char **argv);
int run_metadata_command(int argc, char **argv);
int run_complete_command(int argc, char **argv);
int run_toc_command(int argc, char **argv);
int run_page_command(int argc, char **argv);
