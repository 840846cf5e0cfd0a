// The project and workspace records that the server and the IDE extension exchange in
// the maker's workspace methods, with their JSON readers and writers.
//
//   read_project_info(json::parse(R"({"uri":"file:///C:/p/App.dproj","name":"App",...})"))
//   write(WorkspaceItem{project})  -> {"kind":"project","uri":"file:///C:/p/App.dproj",...}
//
// Reading follows the rules of json_read.h; writing puts the members in declaration
// order and leaves out or writes as null the absent ones as each record says below.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kestrine/server/json_read.h"
#include "whatwg_url/url.h"

namespace kestrine::server::protocol {

using json_read::json;
using json_read::ReadResult;
using Url = whatwg_url::Url;
/// A map of text to text in JSON object order; names are unique.
using TextMap = std::vector<std::pair<std::string, std::string>>;

/// The LSP TextDocumentItem.
struct TextDocumentItem {
  Url uri;
  std::string language_id;
  int64_t version = 0; ///< the extension sends the buffer's time in Unix seconds
  std::string text;
};

struct ProjectIdentifier {
  Url uri;
};

struct ProjectGroupIdentifier {
  Url uri;
};

struct BuildConfiguration {
  std::string name;
  std::string platform;
  std::optional<TextMap> properties; ///< written as null when absent
};

struct ProjectInfo {
  Url uri;
  std::string name;
  std::string application_type;
  std::optional<std::string> framework_type; ///< written as null when absent
  std::optional<Url> main_source;            ///< read from "" and written as "" when absent
  std::optional<TextDocumentItem> main_source_document; ///< left out when absent
  std::vector<std::string> configurations;
  std::vector<std::string> platforms;
  std::string current_config;
  std::string current_platform;
  std::optional<BuildConfiguration> active_configuration; ///< left out when absent
};

struct ProjectDependencyList {
  ProjectIdentifier project;
  std::vector<ProjectIdentifier> dependencies; ///< default: empty
};

struct ProjectGroupInfo {
  Url uri;
  std::string name;
  std::vector<ProjectInfo> projects;
  std::vector<ProjectDependencyList> dependencies;
};

/// A project or a project group at the top of a loaded workspace.
using WorkspaceItem = std::variant<ProjectInfo, ProjectGroupInfo>;

struct WorkspaceInfo {
  std::vector<WorkspaceItem> projects;
  std::optional<ProjectIdentifier> active_project; ///< left out when absent
};

struct LoadWorkspaceParams {
  std::optional<std::vector<Url>> uris;
};

struct ProjectLoadFailure {
  Url uri;
  std::string error;
};

struct LoadWorkspaceResponse {
  WorkspaceInfo workspace;
  std::vector<ProjectLoadFailure> failures; ///< written as [] when empty
};

ReadResult<TextDocumentItem> read_text_document_item(const json &v);
ReadResult<ProjectIdentifier> read_project_identifier(const json &v);
ReadResult<ProjectGroupIdentifier> read_project_group_identifier(const json &v);
ReadResult<BuildConfiguration> read_build_configuration(const json &v);
ReadResult<ProjectInfo> read_project_info(const json &v);
ReadResult<ProjectDependencyList> read_project_dependency_list(const json &v);
ReadResult<ProjectGroupInfo> read_project_group_info(const json &v);
ReadResult<LoadWorkspaceParams> read_load_workspace_params(const json &v);

json write(const TextDocumentItem &r);
json write(const ProjectIdentifier &r);
json write(const BuildConfiguration &r);
json write(const ProjectInfo &r);
json write(const ProjectDependencyList &r);
json write(const WorkspaceItem &r);
json write(const WorkspaceInfo &r);
json write(const ProjectLoadFailure &r);
json write(const LoadWorkspaceResponse &r);

} // namespace kestrine::server::protocol
