// The params of the maker's workspace notifications, read only.
//
//   read_did_close_project_group_params(json::parse(R"({"projectGroup":{"uri":"file:///g.groupproj"}})"))
//   read_did_change_active_project_params(json::parse(R"(["file:///a.dproj"])")).error()
//     -> "invalid type: string \"file:///a.dproj\", expected struct ProjectIdentifier"
#pragma once

#include "kestrine/server/protocol/project_records.h"

namespace kestrine::server::protocol {

struct DidOpenProjectGroupParams {
  ProjectGroupInfo project_group;
  // Names a project by URI only; its full record, if the group holds it, is in
  // `project_group.projects`.
  std::optional<ProjectIdentifier> active_project;
};

struct DidCloseProjectGroupParams {
  ProjectGroupIdentifier project_group;
};

struct DidChangeActiveProjectParams {
  ProjectIdentifier project;
};

// Additions carry whole project records, while removals need only the URI. Either list may be
// absent, which the type keeps distinct from an empty list.
struct DidChangeProjectGroupParams {
  std::optional<std::vector<ProjectInfo>> added;
  std::optional<std::vector<ProjectIdentifier>> removed;
};

struct DidChangeProjectConfigurationParams {
  ProjectIdentifier project;
  BuildConfiguration configuration;
};

// With a reader like these as `Read`, `notification_handler` logs the error text of a failed read
// and returns before the operation runs.
ReadResult<DidOpenProjectGroupParams> read_did_open_project_group_params(const json &v);
ReadResult<DidCloseProjectGroupParams> read_did_close_project_group_params(const json &v);
// An array is read by position, so its first element must itself read as a ProjectIdentifier.
ReadResult<DidChangeActiveProjectParams> read_did_change_active_project_params(const json &v);
ReadResult<DidChangeProjectGroupParams> read_did_change_project_group_params(const json &v);
ReadResult<DidChangeProjectConfigurationParams>
read_did_change_project_configuration_params(const json &v);

} // namespace kestrine::server::protocol
