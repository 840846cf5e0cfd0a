// The environment variables an IDE installation would see.
//
// Three layers, each replacing same-named variables of the one before:
//   1. "<APPDATA>\<vendor>\BDS\<n>.0\environment.proj" (user settings; a warning and
//      an empty start when it cannot be read),
//   2. what "<RootDir>\bin\rsvars.bat" leaves in the process environment,
//   3. the "Environment Variables" values of the installation key, each expanded
//      against the map built so far.
//
//   auto vars = fs::read_ide_environment(installation);  // EnvVarMap or the first failure
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestrine/env/env_var_map.h"
#include "kestrine/env/installation.h"
#include "kestrine/platform/environment.h"
#include "support/error.h"

namespace kestrine::env {

/// The vendor folder of the version's environment file; none before Delphi2007.
std::optional<std::string_view> ide_environment_vendor(CompilerVersion version);

/// The variables of an environment.proj text: the trimmed, non-empty text runs of each
/// element other than Project and ProjectGroup, named by the element. Fails with
/// "Failed to parse the environment.proj. <reason>" on malformed XML.
Result<EnvVarMap> parse_environment_proj(std::string_view text);

/// Reads and parses the file at the Windows-syntax `path`.
Result<EnvVarMap> read_environment_proj(std::string_view path);

/// The command line that runs the script and lists the environment: `/C ""<script>" && set"`.
std::string set_command_line(std::string_view script_path);

/// The environment that the script leaves, starting from `process_env`, as the listing
/// of `set` parsed back. Fails with "Failed to execute the cmd. <command line>" when the
/// script cannot be read and "Failed to convert the output to UTF-8." for bad text.
Result<EnvVarMap> capture_script_variables(std::string_view script_path,
                                           const platform::EnvPairs &process_env);

namespace fs {

/// The IDE environment of `installation` for a process with `process_env`.
Result<EnvVarMap> read_ide_environment(const Installation &installation,
                                       const platform::EnvPairs &process_env);

/// The same for this process.
Result<EnvVarMap> read_ide_environment(const Installation &installation);

} // namespace fs
} // namespace kestrine::env
