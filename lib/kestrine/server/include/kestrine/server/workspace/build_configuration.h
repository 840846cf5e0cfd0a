// Build configurations of the workspace's projects: the platform names, the evaluation
// of a project file for one configuration and platform, and the project files read
// through the database, so that a project file open in the editor is evaluated with its
// unsaved text.
//
//   parse_platform("win64")                          -> Platform::Win64
//   parse_platform("Win 64")                         -> none (taken as Win32 by callers)
//   evaluate_build_configuration(db, dproj, "Debug", "win64")
//     -> {name "Debug", platform Win64, the properties as the project's conditions saw
//         Config=Debug and Platform=win64}
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestrine/db/database.h"
#include "kestrine/env/toolchain.h"
#include "kestrine/msbuild/project_file_system.h"
#include "support/error.h"

namespace kestrine::server::workspace {

inline constexpr std::string_view kWorkspaceLogTarget = "kestrine_server::server::workspace";

/// The platform of one of the thirteen names, exact in length, ASCII case ignored.
std::optional<env::Platform> parse_platform(std::string_view name);
/// `parse_platform`, an unknown name taken as Win32.
env::Platform platform_or_win32(std::string_view name);

/// The text of the project file at `path` (Windows syntax or this machine's) as the
/// database holds it: the editor's text while the file is open, else the disk's. Errors:
/// the file system's for a path that names nothing, "Failed to read directory as file:
/// <path>", "Failed to convert text to utf8".
Result<std::string> read_project_text(db::Database &db, std::string_view path);

/// The file access of the evaluator: existence and joins by the host's rules, texts
/// through `read_project_text`. Borrows the database.
class DatabaseProjectFiles final : public msbuild::ProjectFileSystem {
public:
  explicit DatabaseProjectFiles(db::Database &db) : db_(db) {}
  bool exists(std::string_view path) const override { return host_.exists(path); }
  std::string join(std::string_view directory, std::string_view text) const override {
    return host_.join(directory, text);
  }
  Result<std::string> read_text(std::string_view path) const override {
    return read_project_text(db_, path);
  }

private:
  db::Database &db_;
  msbuild::HostProjectFileSystem host_;
};

/// Evaluates `project_file` with the global properties Config = `configuration` and
/// Platform = `platform_name` as given, over the variables of the current `EnvOptions`.
/// Never fails: a file that cannot be read or parsed gives no properties, after the
/// warning "Failed to evaluate project file <path>: <why>". Logs the result at debug
/// level without the environment's variables (their values may be secrets).
db::BuildConfiguration evaluate_build_configuration(db::Database &db,
                                                    types::SourceFileId project_file,
                                                    std::string_view configuration,
                                                    std::string_view platform_name);

} // namespace kestrine::server::workspace
