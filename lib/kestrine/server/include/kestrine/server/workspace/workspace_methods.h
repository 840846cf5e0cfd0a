// The workspace methods: which projects make up the workspace, which one is active, the
// configuration each is analysed in, and the toolchain of the whole workspace.
//
//   load_workspace(state, {uris: ["file:///work/sample/Sample.groupproj"]})
//     -> {workspace: {projects: [{kind "projectGroup", name "Sample", projects: [AcmeCore,
//        SampleApp]}], activeProject: AcmeCore}, failures: []}
//   did_change_active_project(state, {project: {uri: ".../SampleApp.dproj"}})
//     // SampleApp becomes the project of documents that no other project owns
//
// Every method runs on the loop's thread and writes the database's inputs (one new
// revision each); a load or a group open replaces the project list whole. The
// notifications never answer: their failures are warnings under
// `kestrine_server::server::workspace`, with the state left as it was.
#pragma once

#include <optional>

#include "kestrine/server/protocol/toolchain_records.h"
#include "kestrine/server/protocol/workspace_notifications.h"
#include "kestrine/server/server_state.h"

namespace kestrine::server {

/// `corvane/workspace/load`: reads one `.groupproj` or `.dproj` and makes it the
/// workspace. Empties the URI cache and the path map first, whatever follows. Errors:
/// "Single project file is required.", "Unsupported project file type. '<path>'", the
/// URI's, the text's, the parse's; the projects of a group that cannot be loaded are
/// listed in `failures` with their reason and the load goes on.
Result<protocol::LoadWorkspaceResponse> load_workspace(ServerState &state,
                                                       protocol::LoadWorkspaceParams params);

/// Turns a loaded workspace's first item into `Project` inputs and the project group,
/// and chooses the active project (the one named, else the last made), whose platform
/// becomes the target of every project. Each project is evaluated for its current
/// configuration and platform; a project whose evaluated properties have OutputFileName
/// is renamed so in the returned workspace.
protocol::WorkspaceInfo apply_project_group(ServerState &state, protocol::WorkspaceInfo workspace);

/// `corvane/workspace/didOpenProjectGroup`: the group as the client describes it, with
/// its configurations as evaluated by the client; the active project's platform becomes
/// the target of every project. A project file is read only for the main source of a
/// project that the client sends without one; a project whose files cannot be found is
/// the warning "Failed to add project." and left out.
void did_open_project_group(ServerState &state, protocol::DidOpenProjectGroupParams params);

/// Tells the user why a `corvane/workspace/didOpenProjectGroup` was not read:
/// `window/showMessage` "The project group was not opened: <why>".
void refuse_project_group(ServerState &state, std::string_view why);

/// `corvane/workspace/didCloseProjectGroup`: the group's documents leave `OpenFiles` and
/// get their texts on disk again.
void did_close_project_group(ServerState &state, protocol::DidCloseProjectGroupParams params);

/// `corvane/workspace/didChangeActiveProject`: the project whose project file the URI
/// names (main sources are not compared), or none; its platform becomes the target.
void did_change_active_project(ServerState &state, protocol::DidChangeActiveProjectParams params);

/// The first project of the group whose project file, else whose main source, the URI
/// names.
std::optional<types::ProjectId> find_project_by_uri(ServerState &state, const protocol::Url &uri);

/// `corvane/project/didChangeConfiguration`: the project whose main source the URI names
/// is evaluated for the configuration; another platform changes `EnvOptions` for every
/// project (its library paths are kept).
void did_change_project_configuration(ServerState &state,
                                      protocol::DidChangeProjectConfigurationParams params);

/// `corvane/workspace/didChangeToolchain`: the environment of the toolchain's kind,
/// version and registry key for the current platform, without the variables that
/// initialize gave.
void did_change_toolchain(ServerState &state, protocol::DidChangeToolchainParams params);

} // namespace kestrine::server
