/*
 * Reads project group and project XML into plain models without evaluating conditions or expanding
 * property references. The parse functions build a document and pass its root to the matching read
 * function, which can also be given a root the caller already holds. Absent optional elements
 * leave the model's fields as they were constructed, and only a project without a PropertyGroup is
 * refused after parsing.
 */
#include "kestrine/msbuild/project_model.h"

#include "support/unicode.h"
#include "kestrine/platform/windows_path.h"
#include "support/ascii.h"

namespace kestrine::msbuild {

using platform::to_forward_slashes;
using platform::trim_unicode_space;

namespace {

// The view points into the parsed document, so it must be copied before the document goes away. An
// absent child and one that does not begin with text both give nullopt.
std::optional<std::string_view> child_text(const XmlElement &parent, std::string_view name) {
  auto child = parent.first_child(name);
  return child ? child->text() : std::nullopt;
}

} // namespace

std::optional<ProjectFileKind> project_file_kind_from_path(std::string_view path) {
  auto ext = platform::windows_extension(path);
  if (!ext)
    return std::nullopt;
  for (auto kind : {ProjectFileKind::ProjectGroup, ProjectFileKind::Project})
    if (ascii_iequals(*ext, extension(kind)))
      return kind;
  return std::nullopt;
}

std::string_view extension(ProjectFileKind kind) {
  return kind == ProjectFileKind::ProjectGroup ? "groupproj" : "dproj";
}

namespace project_model {

ProjectGroupModel read_project_group(const XmlElement &root) {
  ProjectGroupModel model;
  for (XmlElement group : root.children()) {
    if (group.local_name() != "ItemGroup")
      continue;
    for (XmlElement entry : group.children()) {
      if (entry.local_name() != "Projects")
        continue;
      GroupProject project;
      if (auto include = entry.attribute("Include"))
        project.path = to_forward_slashes(*include);
      auto deps = child_text(entry, "Dependencies");
      if (deps && !trim_unicode_space(*deps).empty()) {
        std::string_view rest = *deps;
        // Splits at semicolons and drops blank pieces: `a.dproj; ;b\c.dproj` gives `a.dproj` and
        // `b/c.dproj`. Without a further semicolon substr takes the rest, and the loop ends after
        // that piece.
        for (;;) {
          size_t semi = rest.find(';');
          std::string_view piece = trim_unicode_space(rest.substr(0, semi));
          if (!piece.empty())
            project.dependencies.push_back(to_forward_slashes(piece));
          if (semi == std::string_view::npos)
            break;
          rest.remove_prefix(semi + 1);
        }
      }
      model.projects.push_back(std::move(project));
    }
  }
  return model;
}

Result<ProjectGroupModel> parse_project_group(std::string_view text) {
  auto doc = XmlDocument::parse(text);
  if (!doc)
    return std::unexpected(doc.error());
  return read_project_group(doc->root());
}

Result<ProjectModel> read_project(const XmlElement &root) {
  // Settings come from the first PropertyGroup alone; later groups are not consulted.
  auto props = root.first_child("PropertyGroup");
  if (!props)
    return fail("No PropertyGroup found");
  ProjectModel model;
  if (auto guid = child_text(*props, "ProjectGuid"))
    model.project_guid = std::string(*guid);
  if (auto main = child_text(*props, "MainSource"))
    model.main_source = to_forward_slashes(*main);
  // Must follow the MainSource step, because the name is that path without directory and
  // extension: `src/App.dpr` gives `App`.
  if (auto stem = platform::windows_file_stem(model.main_source))
    model.name = std::string(*stem);
  if (auto app = child_text(*props, "AppType"))
    model.app_type = std::string(*app);
  if (auto fw = child_text(*props, "FrameworkType"))
    model.framework_type = std::string(*fw);
  // Configuration is looked at only when no Config element exists, not when Config is there
  // without text.
  auto config = props->first_child("Config");
  if (!config)
    config = props->first_child("Configuration");
  if (config)
    if (auto text = config->text())
      model.config = std::string(trim_unicode_space(*text));
  if (auto platform = child_text(*props, "Platform"); platform && !platform->empty())
    model.platform = std::string(*platform);

  // Any of these levels may be absent, in which case the platform list stays empty. The value
  // attribute is collected; the element's own text is not read.
  if (auto ext = root.first_child("ProjectExtensions"))
    if (auto borland = ext->first_child("BorlandProject"))
      if (auto platforms = borland->first_child("Platforms"))
        for (XmlElement p : platforms->children())
          if (p.local_name() == "Platform")
            if (auto value = p.attribute("value"))
              model.platforms.push_back(std::move(*value));

  // Base is left out in any letter case, and only the first ItemGroup is searched.
  if (auto items = root.first_child("ItemGroup"))
    for (XmlElement item : items->children())
      if (item.local_name() == "BuildConfiguration")
        if (auto include = item.attribute("Include"); include && !ascii_iequals(*include, "Base"))
          model.configurations.push_back(std::move(*include));
  return model;
}

Result<ProjectModel> parse_project(std::string_view text) {
  auto doc = XmlDocument::parse(text);
  if (!doc)
    return std::unexpected(doc.error());
  return read_project(doc->root());
}

} // namespace project_model
} // namespace kestrine::msbuild
