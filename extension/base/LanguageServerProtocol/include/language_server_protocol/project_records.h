// The maker's workspace records: projects and project groups as the extension describes
// them to the server in `corvane/workspace/didOpenProjectGroup`.
//
//   TBuildConfigurationInfo{"Debug", "Win32", {{"DCC_Define", "DEBUG"}}}
//     -> {"name":"Debug","platform":"Win32","properties":{"DCC_Define":"DEBUG"}}
//
// Written only: the properties' map form has no reader. Lists are written even when empty
// (the server requires "configurations", "platforms" and "dependencies").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/json/converters.h"
#include "language_server_protocol/document_records.h"

namespace language_server_protocol {

using corvane::json::serialization::TNameValue;

struct TProjectIdentifier {
  TDocumentUri Uri; ///< "uri"

  static TProjectIdentifier Create(TDocumentUri uri) { return {std::move(uri)}; }
};

struct TProjectGroupIdentifier {
  TDocumentUri Uri; ///< "uri"
};

struct TBuildConfigurationInfo {
  std::string Name;                   ///< "name"
  std::string Platform;               ///< "platform"
  std::vector<TNameValue> Properties; ///< "properties": one object {name: value, ...}
};

struct TProjectInfo {
  std::string Name;                                           ///< "name"
  TDocumentUri Uri;                                           ///< "uri"
  std::string Personality;                                    ///< "personality"
  std::string ProjectGuid;                                    ///< "projectGuid"
  std::string ProjectType;                                    ///< "projectType"
  std::string ApplicationType;                                ///< "applicationType"
  std::string FrameworkType;                                  ///< "frameworkType"
  TDocumentUri MainSource;                                    ///< "mainSource"; "" for none
  std::optional<TTextDocumentItem> MainSourceDocument;        ///< "mainSourceDocument"
  std::vector<std::string> Configurations;                    ///< "configurations"
  std::vector<std::string> Platforms;                         ///< "platforms"
  std::string CurrentConfig;                                  ///< "currentConfig"
  std::string CurrentPlatform;                                ///< "currentPlatform"
  std::optional<TBuildConfigurationInfo> ActiveConfiguration; ///< "activeConfiguration"
};

struct TProjectDependencyList {
  TProjectIdentifier Project;                   ///< "project"
  std::vector<TProjectIdentifier> Dependencies; ///< "dependencies"
};

struct TProjectGroupInfo {
  std::string Name;                                 ///< "name"
  TDocumentUri Uri;                                 ///< "uri"
  std::vector<TProjectInfo> Projects;               ///< "projects"
  std::vector<TProjectDependencyList> Dependencies; ///< "dependencies"; sent empty
};

RecordFields DescribeJson(TProjectIdentifier *);
RecordFields DescribeJson(TProjectGroupIdentifier *);
RecordFields DescribeJson(TBuildConfigurationInfo *);
RecordFields DescribeJson(TProjectInfo *);
RecordFields DescribeJson(TProjectDependencyList *);
RecordFields DescribeJson(TProjectGroupInfo *);

} // namespace language_server_protocol
