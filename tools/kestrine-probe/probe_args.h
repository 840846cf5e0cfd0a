// Reading a probe subcommand's arguments with CLI11, the one way every subcommand does.
//
//   CLI::App app{"Parse every cref of the units' comments", "kestrine-probe crefs"};
//   app.add_option("FILE", files)->required();
//   if (int status = parse_probe_args(app, argc, argv); status >= 0) return status;
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace kestrine::probe {

/// Parses the arguments that follow the subcommand's name into `app`. Returns -1 when
/// they parse; otherwise the exit status, after CLI11 has printed the help (0) or the
/// usage error (2).
inline int parse_probe_args(CLI::App& app, int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  std::reverse(args.begin(), args.end()); // CLI11 takes the arguments last first
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  return -1;
}

} // namespace kestrine::probe
