/*
 * Converts project, project group and workspace records between JSON and their C++ types. Each
 * reader hands `read_record` a starting value and a list of fields bound to its members, and
 * larger records reuse the readers of the smaller ones. The writers are overloads of `write` that
 * nest in the same way. How an absent value is written differs from member to member, so the
 * readers and writers of a record have to be changed together.
 */
#include "kestrine/server/protocol/project_records.h"

namespace kestrine::server::protocol {

using namespace json_read;

namespace {

// Chooses the `write` overload by the item's type. Starting from an explicit array makes an empty
// list come out as `[]` and not as null.
json write_list(const auto &items) {
  json out = json::array();
  for (const auto &item : items)
    out.push_back(write(item));
  return out;
}

json strings(const std::vector<std::string> &items) {
  json out = json::array();
  for (const auto &s : items)
    out.push_back(s);
  return out;
}

// Adds to an object that the caller has made, so that a workspace item can put its `kind` into the
// same object as the project's members.
void write_project_members(json &out, const ProjectInfo &r) {
  out["uri"] = r.uri.href();
  out["name"] = r.name;
  out["applicationType"] = r.application_type;
  // An absent framework type is written as an explicit null, whereas the source document and
  // active configuration below are left out when absent.
  out["frameworkType"] = r.framework_type ? json(*r.framework_type) : json(nullptr);
  // An absent main source still gets its key, with an empty string, because `read_project_info`
  // marks `mainSource` as required and reads it with `url_or_none`.
  out["mainSource"] = r.main_source ? r.main_source->href() : std::string();
  if (r.main_source_document)
    out["mainSourceDocument"] = write(*r.main_source_document);
  out["configurations"] = strings(r.configurations);
  out["platforms"] = strings(r.platforms);
  out["currentConfig"] = r.current_config;
  out["currentPlatform"] = r.current_platform;
  if (r.active_configuration)
    out["activeConfiguration"] = write(*r.active_configuration);
}

} // namespace

// The placeholder URL only fills the record until its fields are read; `uri` is required, so a
// successful read replaces it. The other readers here that start from a placeholder rely on the
// same rule.
ReadResult<TextDocumentItem> read_text_document_item(const json &v) {
  return read_record(v, "TextDocumentItem", TextDocumentItem{placeholder_url(), {}, 0, {}},
                     [](TextDocumentItem &r) {
                       return std::vector<Field>{
                           field("uri", Presence::Required, r.uri, url),
                           field("languageId", Presence::Required, r.language_id, text),
                           field("version", Presence::Required, r.version, i64),
                           field("text", Presence::Required, r.text, text)};
                     });
}

ReadResult<ProjectIdentifier> read_project_identifier(const json &v) {
  return read_record(v, "ProjectIdentifier", ProjectIdentifier{placeholder_url()},
                     [](ProjectIdentifier &r) {
                       return std::vector<Field>{field("uri", Presence::Required, r.uri, url)};
                     });
}

ReadResult<ProjectGroupIdentifier> read_project_group_identifier(const json &v) {
  return read_record(v, "ProjectGroupIdentifier", ProjectGroupIdentifier{placeholder_url()},
                     [](ProjectGroupIdentifier &r) {
                       return std::vector<Field>{field("uri", Presence::Required, r.uri, url)};
                     });
}

ReadResult<BuildConfiguration> read_build_configuration(const json &v) {
  return read_record(v, "BuildConfiguration", BuildConfiguration{}, [](BuildConfiguration &r) {
    return std::vector<Field>{field("name", Presence::Required, r.name, text),
                              field("platform", Presence::Required, r.platform, text),
                              field("properties", Presence::Optional, r.properties, text_map)};
  });
}

ReadResult<ProjectInfo> read_project_info(const json &v) {
  // The initializers go by position: the URL comes first and the ten other members start empty. A
  // member added or moved in the struct changes what this line sets.
  ProjectInfo init{placeholder_url(), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  return read_record(v, "ProjectInfo", std::move(init), [](ProjectInfo &r) {
    auto texts = [](const json &j) { return list(j, text); };
    return std::vector<Field>{
        field("uri", Presence::Required, r.uri, url),
        field("name", Presence::Required, r.name, text),
        field("applicationType", Presence::Required, r.application_type, text),
        field("frameworkType", Presence::Optional, r.framework_type, text),
        field("mainSource", Presence::Required, r.main_source, url_or_none),
        field("mainSourceDocument", Presence::Optional, r.main_source_document,
              read_text_document_item),
        field("configurations", Presence::Required, r.configurations, texts),
        field("platforms", Presence::Required, r.platforms, texts),
        field("currentConfig", Presence::Required, r.current_config, text),
        field("currentPlatform", Presence::Required, r.current_platform, text),
        field("activeConfiguration", Presence::Optional, r.active_configuration,
              read_build_configuration)};
  });
}

// `dependencies` is marked `Default` here, unlike the required list of the same name in a project
// group. The record starts with an empty list, and `write` puts the key out even when the list is
// empty.
ReadResult<ProjectDependencyList> read_project_dependency_list(const json &v) {
  return read_record(v, "ProjectDependencyList", ProjectDependencyList{{placeholder_url()}, {}},
                     [](ProjectDependencyList &r) {
                       return std::vector<Field>{
                           field("project", Presence::Required, r.project, read_project_identifier),
                           field("dependencies", Presence::Default, r.dependencies,
                                 [](const json &j) { return list(j, read_project_identifier); })};
                     });
}

// Reads the whole group in one pass, with each project and dependency entry going through its own
// reader. Both lists are required, so a group without projects has to send an empty one.
ReadResult<ProjectGroupInfo> read_project_group_info(const json &v) {
  return read_record(
      v, "ProjectGroupInfo", ProjectGroupInfo{placeholder_url(), {}, {}, {}},
      [](ProjectGroupInfo &r) {
        return std::vector<Field>{
            field("uri", Presence::Required, r.uri, url),
            field("name", Presence::Required, r.name, text),
            field("projects", Presence::Required, r.projects,
                  [](const json &j) { return list(j, read_project_info); }),
            field("dependencies", Presence::Required, r.dependencies,
                  [](const json &j) { return list(j, read_project_dependency_list); })};
      });
}

// The only field is optional, so an object without `uris` is accepted and differs from one with an
// empty list.
ReadResult<LoadWorkspaceParams> read_load_workspace_params(const json &v) {
  return read_record(v, "LoadWorkspaceParams", LoadWorkspaceParams{}, [](LoadWorkspaceParams &r) {
    return std::vector<Field>{
        field("uris", Presence::Optional, r.uris, [](const json &j) { return list(j, url); })};
  });
}

json write(const TextDocumentItem &r) {
  json out = json::object();
  out["uri"] = r.uri.href();
  out["languageId"] = r.language_id;
  out["version"] = r.version;
  out["text"] = r.text;
  return out;
}

json write(const ProjectIdentifier &r) {
  json out = json::object();
  out["uri"] = r.uri.href();
  return out;
}

json write(const BuildConfiguration &r) {
  json out = json::object();
  out["name"] = r.name;
  out["platform"] = r.platform;
  if (r.properties) {
    json props = json::object();
    // Assigning by key means that a name occurring twice would keep its last value.
    for (const auto &[k, v] : *r.properties)
      props[k] = v;
    out["properties"] = std::move(props);
  } else {
    // Absent properties are written as null, which keeps them apart from an empty map, written as
    // `{}`.
    out["properties"] = nullptr;
  }
  return out;
}

// Writes a project without a `kind`; only the `WorkspaceItem` overload adds one. Projects inside a
// group pass through here and so carry none.
json write(const ProjectInfo &r) {
  json out = json::object();
  write_project_members(out, r);
  return out;
}

json write(const ProjectDependencyList &r) {
  json out = json::object();
  out["project"] = write(r.project);
  out["dependencies"] = write_list(r.dependencies);
  return out;
}

// Flattens the variant into a single object in which `kind` tells the reader which members follow.
json write(const WorkspaceItem &item) {
  json out = json::object();
  if (auto *p = std::get_if<ProjectInfo>(&item)) {
    out["kind"] = "project";
    write_project_members(out, *p);
  } else {
    // `std::get` throws if the item holds another alternative, so a new one added to the variant
    // needs its own branch before this.
    const auto &g = std::get<ProjectGroupInfo>(item);
    out["kind"] = "projectGroup";
    out["uri"] = g.uri.href();
    out["name"] = g.name;
    out["projects"] = write_list(g.projects);
    out["dependencies"] = write_list(g.dependencies);
  }
  return out;
}

json write(const WorkspaceInfo &r) {
  json out = json::object();
  out["projects"] = write_list(r.projects);
  // Without an active project the key is left out and not set to null.
  if (r.active_project)
    out["activeProject"] = write(*r.active_project);
  return out;
}

json write(const ProjectLoadFailure &r) {
  json out = json::object();
  out["uri"] = r.uri.href();
  out["error"] = r.error;
  return out;
}

// Failures travel beside the workspace, so one response can report both what was loaded and what
// was not. The list is written even when it is empty.
json write(const LoadWorkspaceResponse &r) {
  json out = json::object();
  out["workspace"] = write(r.workspace);
  out["failures"] = write_list(r.failures);
  return out;
}

} // namespace kestrine::server::protocol
