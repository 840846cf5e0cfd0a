/*
 * Reads the parameters of the notifications about project groups, the active project and project
 * configurations. Each reader names the top-level fields and leaves their contents to the record
 * readers for projects and groups. An error in a nested record therefore comes from the nested
 * reader.
 */
#include "kestrine/server/protocol/workspace_notifications.h"

namespace kestrine::server::protocol {

using namespace json_read;

ReadResult<DidOpenProjectGroupParams> read_did_open_project_group_params(const json &v) {
  // The inner braces build the group with a placeholder URL, and the last pair leaves the active
  // project unset. The required `projectGroup` field replaces the whole group.
  DidOpenProjectGroupParams init{{placeholder_url(), {}, {}, {}}, {}};
  return read_record(
      v, "DidOpenProjectGroupParams", std::move(init), [](DidOpenProjectGroupParams &r) {
        return std::vector<Field>{
            field("projectGroup", Presence::Required, r.project_group, read_project_group_info),
            field("activeProject", Presence::Optional, r.active_project, read_project_identifier)};
      });
}

// Closing needs only the group's identifier, whereas opening carries the complete group.
ReadResult<DidCloseProjectGroupParams> read_did_close_project_group_params(const json &v) {
  return read_record(
      v, "DidCloseProjectGroupParams", DidCloseProjectGroupParams{{placeholder_url()}},
      [](DidCloseProjectGroupParams &r) {
        return std::vector<Field>{field("projectGroup", Presence::Required, r.project_group,
                                        read_project_group_identifier)};
      });
}

// The project is required here, while an opened group may come without an active one.
ReadResult<DidChangeActiveProjectParams> read_did_change_active_project_params(const json &v) {
  return read_record(v, "DidChangeActiveProjectParams",
                     DidChangeActiveProjectParams{{placeholder_url()}},
                     [](DidChangeActiveProjectParams &r) {
                       return std::vector<Field>{field("project", Presence::Required, r.project,
                                                       read_project_identifier)};
                     });
}

// Both lists are optional, so a change may carry only one of them. Added projects come as full
// records and removed ones as identifiers only. No placeholder is needed, since neither member
// starts with a URL.
ReadResult<DidChangeProjectGroupParams> read_did_change_project_group_params(const json &v) {
  return read_record(v, "DidChangeProjectGroupParams", DidChangeProjectGroupParams{},
                     [](DidChangeProjectGroupParams &r) {
                       return std::vector<Field>{
                           field("added", Presence::Optional, r.added,
                                 [](const json &j) { return list(j, read_project_info); }),
                           field("removed", Presence::Optional, r.removed,
                                 [](const json &j) { return list(j, read_project_identifier); })};
                     });
}

// Carries a complete build configuration for the named project, not just the configuration's name,
// and both fields are required. Inside it, `name` and `platform` are required and `properties` may
// be absent.
ReadResult<DidChangeProjectConfigurationParams>
read_did_change_project_configuration_params(const json &v) {
  return read_record(
      v, "DidChangeProjectConfigurationParams",
      DidChangeProjectConfigurationParams{{placeholder_url()}, {}},
      [](DidChangeProjectConfigurationParams &r) {
        return std::vector<Field>{
            field("project", Presence::Required, r.project, read_project_identifier),
            field("configuration", Presence::Required, r.configuration, read_build_configuration)};
      });
}

} // namespace kestrine::server::protocol
