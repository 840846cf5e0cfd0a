// Loading the projects of a workspace from their files: the `ProjectInfo` of a parsed
// `.dproj`, every project of a `.groupproj`, and the configuration a project is analysed
// in. Project files are read through the database (`read_project_text`).
//
//   load_group_projects(db, "/work/sample", group.projects)
//     -> projects {AcmeCore, SampleApp} in group order; failures {uri of Missing.dproj,
//        "Failed to read project file /work/sample/Missing.dproj: ..."}
//
// Paths are normalised by text alone (made absolute, "." and ".." resolved): Windows
// paths with a drive or share by Windows rules, others as paths of this machine.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/db/database.h"
#include "kestrine/msbuild/project_model.h"
#include "kestrine/server/protocol/project_records.h"
#include "support/error.h"

namespace kestrine::server::workspace {

/// `path` made absolute and normalised; fails when this process has no current folder
/// (for a relative path of this machine).
Result<std::string> normalize_path(std::string_view path);

/// The record of a parsed project: its uri as given, its main source (the project's
/// folder joined with the model's main source, normalised) as a file URI, the model's
/// names, configurations and platforms; no main-source document, no active
/// configuration. Errors: the normalisation's, "Error file path: <path>".
Result<protocol::ProjectInfo> project_info(std::string_view project_path,
                                           const protocol::Url &project_uri,
                                           const msbuild::ProjectModel &model);

/// The record of the `.dproj` at `project_path`, or why it cannot be loaded: the
/// normalisation's error, "Unsupported project file type. '<path>'", "Failed to read
/// project file <path>: <why>", "Failed to parse project file <path>: <why>", "Error
/// file path: <path>".
Result<protocol::ProjectInfo> load_group_project(db::Database &db, std::string_view project_path);

struct GroupLoad {
  std::vector<protocol::ProjectInfo> projects;        ///< in entry order
  std::vector<protocol::ProjectLoadFailure> failures; ///< in entry order
};

/// Every entry of a group, each joined onto `group_dir` and loaded; a failure's uri is
/// the project's, or `group_uri` when the project's path has none.
GroupLoad load_group_projects(db::Database &db, std::string_view group_dir,
                              const protocol::Url &group_uri,
                              std::span<const msbuild::GroupProject> entries);

/// Replaces the project's configurations by the one given (a write).
void set_project_configuration(db::Database &db, types::ProjectId project,
                               db::BuildConfiguration configuration);

} // namespace kestrine::server::workspace
