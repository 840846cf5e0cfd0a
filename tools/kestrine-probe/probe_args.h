// Reading a probe subcommand's arguments with CLI11, the one way every subcommand does.
//
//   CLI::App app{"Parse every cref of the units' comments", "kestrine-probe crefs"};
//   app.add_option("FILE", files)->required();
//   if (int status = parse_probe_args(app, argc, argv); status >= 0) return status;
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace kestrine::probe {

/// Parses the arguments that follow the subcommand's name into `app`. Returns -1 when
/// they parse; otherwise the exit status, after CLI11 has printed the help (0) or the
/// usage error (2).
inline int parse_probe_args(CLI::App &app, int argc, char **argv) {
  std::vector<std::string> args(argv, argv + argc);
  std::reverse(args.begin(), args.end()); // CLI11 takes the arguments last first
  try {
    app.parse(args);
  } catch (const CLI::ParseError &e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  return -1;
}

/// A position given as "path:line:column", line and column counted from 1.
struct Position {
  std::string file;
  uint32_t line = 0, column = 0;
};

/// Reads "path:line:column"; the path may hold colons of its own. None when either number
/// is missing, zero or not a number.
inline std::optional<Position> parse_position(std::string_view text) {
  size_t c2 = text.rfind(':');
  if (c2 == std::string_view::npos || c2 == 0)
    return std::nullopt;
  size_t c1 = text.rfind(':', c2 - 1);
  if (c1 == std::string_view::npos)
    return std::nullopt;
  Position p;
  p.file = std::string(text.substr(0, c1));
  auto number = [](std::string_view s, uint32_t &out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out > 0;
  };
  if (p.file.empty() || !number(text.substr(c1 + 1, c2 - c1 - 1), p.line) ||
      !number(text.substr(c2 + 1), p.column))
    return std::nullopt;
  return p;
}

} // namespace kestrine::probe
