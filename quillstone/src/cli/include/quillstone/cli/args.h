// The records of a parsed `quillstone` command line.
//
//   quillstone build -vv --open chm
//     -> Args{Command = BuildCmd{verbose = 2, open = OutputFormat::Chm (given with a value)}}
//
// Plain data filled by `parse_args` (or by the legacy form) and read by the logging set-up
// and the subcommands. `describe` gives the debug form logged before dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "support/log.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::cli {

using manifest::OutputFormat;
using manifest::Theme;

enum class Lint : uint8_t { CrefUnresolved };

/// The levels of `--log-level`: "error", "warn", "info", "debug", "trace".
using LogLevel = kestrine::Level;

/// Present when `--log-file` or `--log-level` was given; a member not given is absent.
struct LogOptions {
  std::optional<std::string> log_file;
  std::optional<LogLevel> log_level;
  friend bool operator==(const LogOptions &, const LogOptions &) = default;
};

struct BuildCmd {
  std::optional<std::string> manifest_path;
  std::optional<OutputFormat> output_format;
  std::optional<Theme> theme;
  std::optional<size_t> jobs; // at least 1
  bool dry_run = false;
  /// Not given; given without a value (inner none); or given with a value.
  std::optional<std::optional<OutputFormat>> open;
  std::optional<Lint> allow;
  bool quiet = false;
  uint8_t verbose = 0;
  std::optional<LogOptions> log;
  friend bool operator==(const BuildCmd &, const BuildCmd &) = default;
};

struct CheckCmd {
  std::optional<std::string> manifest_path;
  std::optional<size_t> jobs;
  std::optional<Lint> allow;
  bool quiet = false;
  uint8_t verbose = 0;
  std::optional<LogOptions> log;
  friend bool operator==(const CheckCmd &, const CheckCmd &) = default;
};

struct OpenCmd {
  std::optional<std::string> manifest_path;
  OutputFormat output_format = OutputFormat::Html;
  friend bool operator==(const OpenCmd &, const OpenCmd &) = default;
};

struct ServerCmd {
  std::optional<LogOptions> log;
  uint8_t verbose = 0;
  friend bool operator==(const ServerCmd &, const ServerCmd &) = default;
};

using Command = std::variant<BuildCmd, CheckCmd, OpenCmd, ServerCmd>;

struct Args {
  Command command;
  friend bool operator==(const Args &, const Args &) = default;
};

/// Debug form: `Args { command: Build(BuildCmd { manifest_path: Some("a.qsproj"), ... }) }`.
std::string describe(const Args &args);

} // namespace quillstone::cli
