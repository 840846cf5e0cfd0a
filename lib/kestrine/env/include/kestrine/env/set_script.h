// Running the SET lines of a batch script such as `rsvars.bat` without a shell.
//
// The IDE environment is what `cmd.exe /C ""rsvars.bat" && set"` prints. Here the
// script's lines are interpreted directly and the same `set` listing is produced, so
// its parsing is one code path on every platform:
//
//   @SET BDS=C:\Studio\23.0
//   @SET PATH=%BDS%\bin;%PATH%     -> "BDS=C:\Studio\23.0\r\nPATH=C:\Studio\23.0\bin;..."
//   @SET PLATFORM=                 -> removes PLATFORM
//
// Only SET changes anything; REM, "::" and every other command are ignored. No text of
// the script is ever handed to a shell.
#pragma once

#include <string>
#include <string_view>

#include "kestrine/env/env_var_map.h"

namespace kestrine::env {

/// Applies the script's SET lines to `vars` in order. `%NAME%` expands ignoring ASCII
/// case (undefined names give ""), "%%" gives "%", `SET "NAME=VALUE"` strips the quotes.
void run_set_script(std::string_view script, EnvVarMap &vars);

/// The listing `set` prints for `vars`: "NAME=VALUE\r\n" lines sorted by upper-cased name.
std::string format_set_listing(const EnvVarMap &vars);

/// The variables of a `set` listing: lines split at "\n" (a "\r" before it dropped), each
/// at its first "="; lines without "=" are skipped; later lines replace earlier ones.
EnvVarMap parse_set_output(std::string_view output);

} // namespace kestrine::env
