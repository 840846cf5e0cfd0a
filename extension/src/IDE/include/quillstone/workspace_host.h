// The IDE described to the server: the toolchain, the client information with the IDE's
// environment, and the open project group with its projects and configurations.
//
//   CreateInitializeParams(host)
//     -> clientInfo {"Delphi 12 (x64)", "29.0.53571.9782"}, toolchain {"delphi", "12",
//        "x64", "Software\\Embarcadero\\BDS\\23.0"}, envVars in the environment's order
//   CreateProjectGroupInfo(host.module_services()->project_group())
//     -> {"Spring4D", "file:///.../Spring4D.groupproj", projects in the group's order}
//
// Main thread only: every function reads the IDE.
#pragma once

#include <string>
#include <vector>

#include "fennick/host/host.h"
#include "fennick/host/projects.h"
#include "fennick/workspace_sync.h"
#include "language_server_protocol/messages/initialize_records.h"
#include "language_server_protocol/project_records.h"

namespace quillstone::workspace {

using language_server_protocol::TBuildConfigurationInfo;
using language_server_protocol::TProjectGroupInfo;
using language_server_protocol::TProjectInfo;
using language_server_protocol::TTextDocumentItem;
using language_server_protocol::messages::TInitializeParams;
using language_server_protocol::messages::TToolchainOptions;

/// "delphi", this build's version identifier without "Delphi" ("12", "104", "XE7"), its
/// architecture and the IDE's base registry key (empty when the IDE reports none).
TToolchainOptions GetToolchainOptions(fennick::host::Host &host);
/// The identifier of an IDE version without its first "Delphi" (any letter case).
std::string ToolchainVersion(std::string_view ide_version_id);

/// The parameters of `initialize`: client name and version, no root, UTF-8 positions,
/// the toolchain and the IDE's environment block in its order.
TInitializeParams CreateInitializeParams(fennick::host::Host &host);

/// The group and its projects in order; all empty for a null group.
TProjectGroupInfo CreateProjectGroupInfo(fennick::host::ProjectGroup *group);
/// Null raises `EArgumentNilException` "Specified argument cannot be nil: project".
TProjectInfo CreateProjectInfo(fennick::host::Project &project);
TProjectInfo CreateProjectInfo(fennick::host::Project *project);

/// The named configuration for `platform` with the properties its chain and the base's
/// chain know, each valued as the named one answers. Empty platform or name: the active
/// one's. Empty when either configuration is missing. Null raises "configurations".
TBuildConfigurationInfo
CreateBuildConfigurationInfo(fennick::host::BuildConfigurations *configurations,
                             std::string platform, std::string name);

/// The editor's file, "pascal", its last change in Unix seconds (UTC) and its text. Null
/// raises "editor".
TTextDocumentItem CreateTextDocumentItem(fennick::host::SourceEditor *editor);

/// The product's descriptions for the workspace synchronisation: the group as
/// `CreateProjectGroupInfo`, documents as `CreateTextDocumentItem`.
fennick::workspace_sync::TWorkspaceDescriber WorkspaceDescriber();

/// The first configuration named `name` without regard to case; null when none is.
fennick::host::BuildConfiguration *
FindConfiguration(const std::vector<fennick::host::BuildConfiguration *> &configurations,
                  std::string_view name);

} // namespace quillstone::workspace
