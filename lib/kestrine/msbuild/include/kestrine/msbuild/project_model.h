// The records of `.groupproj` and `.dproj` files, read literally.
//
// Nothing is evaluated: conditions are not tested and $(NAME) is not expanded. Paths
// come back as written, relative to their file, with "\" turned into "/":
//
//   <Projects Include="Core\Core.dproj"><Dependencies>A.dproj; ;B\X.dproj;</Dependencies>
//     -> GroupProject{"Core/Core.dproj", {"A.dproj", "B/X.dproj"}}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/msbuild/xml_document.h"
#include "support/error.h"

namespace kestrine::msbuild {

enum class ProjectFileKind : unsigned char { ProjectGroup, Project };

/// The kind of an MSBuild file by its extension ("groupproj", "dproj", any ASCII case).
std::optional<ProjectFileKind> project_file_kind_from_path(std::string_view path);
/// "groupproj" or "dproj".
std::string_view extension(ProjectFileKind kind);

struct GroupProject {
  std::string path;                      // the Include attribute; "" when missing
  std::vector<std::string> dependencies; // in order, as written
  friend bool operator==(const GroupProject &, const GroupProject &) = default;
};

struct ProjectGroupModel {
  std::vector<GroupProject> projects; // in document order
};

struct ProjectModel {
  std::string project_guid;
  std::string main_source; // "\" turned into "/"
  std::string name;        // file stem of main_source
  std::string app_type;
  std::optional<std::string> framework_type;
  std::string config;                      // default configuration, trimmed
  std::string platform = "Win32";          // default platform
  std::vector<std::string> platforms;      // every declared platform
  std::vector<std::string> configurations; // build configurations but "Base"
  friend bool operator==(const ProjectModel &, const ProjectModel &) = default;
};

namespace project_model {

/// Parses a `.groupproj` text and reads its root element; fails only on bad XML.
Result<ProjectGroupModel> parse_project_group(std::string_view text);
ProjectGroupModel read_project_group(const XmlElement &root);

/// Parses a `.dproj` text and reads its root element.
Result<ProjectModel> parse_project(std::string_view text);
/// Fails with "No PropertyGroup found" when the root has no PropertyGroup child.
Result<ProjectModel> read_project(const XmlElement &root);

} // namespace project_model
} // namespace kestrine::msbuild
