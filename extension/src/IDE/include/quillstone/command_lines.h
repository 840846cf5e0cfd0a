// What the bootstrapper's commands start, worked out from what the IDE reports, so each
// can be checked without starting anything.
//
//   BuildServerCommandLine("/q/bin/quillstone", TLogLevel::Info, "/u/Logs/quillstone-server.log")
//     -> {"/q/bin/quillstone", "server", "-v", "--log-file", "/u/Logs/...", "--log-level", "info"}
//   WizardParameters("/p/All.groupproj", false, 27)
//     -> {"/p/All.qsproj", "-import:/p/All.groupproj", "-compiler:27"}
//   PromptLaunch("/q/bin", "/p", {{"PATH", "/usr/bin"}})
//     -> x-terminal-emulator found on that PATH, in "/p", with PATH "/q/bin:/usr/bin"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/file_utils.h"
#include "corvane/jsonrpc/connection_factory.h"
#include "corvane/log/log.h"
#include "fennick/host/projects.h"
#include "fennick/versions.h"
#include "support/error.h"

namespace quillstone::bootstrap {

using corvane::jsonrpc::TCommandLine;
using corvane::log::TLogLevel;
using corvane::utils::TEnvironmentPair;

/// The server's name of a level: "error", "warn", "info", "debug", "trace"; empty for Off.
std::string_view ServerLogLevelName(TLogLevel level);

/// [server, "server", "-v"], then "--log-file" `server_log` "--log-level" and the level's
/// name unless `level` is Off.
TCommandLine BuildServerCommandLine(const std::string &server, TLogLevel level,
                                    const std::string &server_log);

/// The number the wizard knows an IDE's compiler by: 19 for XE7 up to 28 for Delphi 13;
/// none for the IDEs before XE7.
std::optional<int> CompilerNumber(fennick::versions::TIdeVersion version);
/// This build's number (27 for the Delphi 12 IDE).
int GetCompilerNumber();

/// The file Build Documentation starts from: the project group's file when there is a
/// group and its file exists, else the active project's file when it exists; none
/// otherwise.
std::optional<std::string> DocumentationSourceFile(fennick::host::ProjectGroup *group);
/// `project_file` with its extension (if any) replaced by ".qsproj".
std::string DocumentationProjectFile(std::string_view project_file);
/// The wizard's arguments: the documentation project alone when it exists, else it with
/// "-import:" and the project file and "-compiler:" and `compiler`.
std::vector<std::string> WizardParameters(const std::string &project_file, bool qsproj_exists,
                                          int compiler);

/// The terminal the command prompt opens.
inline constexpr std::string_view kTerminalProgram = "x-terminal-emulator";

struct TProgramLaunch {
  std::string program; ///< its full path
  std::vector<std::string> args;
  std::string cwd;
  std::vector<TEnvironmentPair> environment; ///< the whole environment it gets
};

/// The value of `name` in `environment` (the first entry of that name); none when absent.
std::optional<std::string> EnvironmentValue(const std::vector<TEnvironmentPair> &environment,
                                            std::string_view name);
/// The first executable file `program` in the folders of `path` (":"-separated, an empty
/// entry is skipped); none when no folder has it.
std::optional<std::string> FindOnPath(std::string_view program, std::string_view path);

/// The terminal started in `cwd` with the IDE's `environment` and `bin_folder` in front
/// of its PATH (PATH added when the environment has none), so `quillstone` is found
/// there. Fails naming the terminal when the environment's PATH has none.
kestrine::Result<TProgramLaunch> PromptLaunch(const std::string &bin_folder, const std::string &cwd,
                                              std::vector<TEnvironmentPair> environment);

/// The IDE as an issue report names it: `ide_name`, then " " and the install language
/// when there is one, then " (Version <program_version>)" when the IDE names its program.
std::string IdeDescription(std::string_view ide_name, const std::optional<std::string> &language,
                           const std::optional<std::string> &app, std::string_view program_version);

/// "%s (Version %s)" of the product name and the version.
std::string ProductTitle(std::string_view product_name, std::string_view version);

} // namespace quillstone::bootstrap
