#include "group_tables.h"

#include <filesystem>

#include "kestrine/env/env_var_map.h"
#include "kestrine/msbuild/project_file_system.h"
#include "kestrine/msbuild/project_model.h"
#include "kestrine/msbuild/property_eval.h"
#include "kestrine/msbuild/xml_document.h"

namespace quillstone::testing {

namespace fs = std::filesystem;
using fennick::testing::ConfigurationSpec;
using fennick::testing::ProjectGroupSpec;
using fennick::testing::ProjectSpec;
namespace msbuild = kestrine::msbuild;

namespace {

std::string ReadText(const msbuild::HostProjectFileSystem &files, const std::string &path,
                     std::vector<std::string> &problems) {
  auto text = files.read_text(path);
  if (!text)
    problems.push_back(path + ": " + text.error().display());
  return text ? *text : std::string();
}

std::map<std::string, std::string> Evaluate(const msbuild::HostProjectFileSystem &files,
                                            const std::string &path, const std::string &text,
                                            const std::string &config, const std::string &platform,
                                            std::vector<std::string> &problems) {
  auto document = msbuild::XmlDocument::parse(text);
  if (!document) {
    problems.push_back(path + ": " + document.error().display());
    return {};
  }
  kestrine::env::EnvVarMap globals, environment;
  globals.insert("Config", config);
  globals.insert("Platform", platform);
  msbuild::PropertyEvalInput input{path, files, std::move(globals), environment};
  std::map<std::string, std::string> properties;
  for (const auto &[name, value] : msbuild::evaluate_properties(std::move(*document), input))
    properties[std::string(name.view())] = value;
  return properties;
}

} // namespace

ProjectGroupSpec DescribeGroup(const std::string &group_file, std::vector<std::string> &problems) {
  msbuild::HostProjectFileSystem files;
  ProjectGroupSpec group;
  group.file_name = fs::weakly_canonical(group_file).string();
  auto model = msbuild::project_model::parse_project_group(ReadText(files, group_file, problems));
  if (!model) {
    problems.push_back(group_file + ": " + model.error().display());
    return group;
  }
  fs::path dir = fs::path(group_file).parent_path();
  for (const msbuild::GroupProject &entry : model->projects) {
    std::string path = fs::weakly_canonical(dir / entry.path).string();
    if (!fs::exists(path))
      continue; // the IDE shows it as missing and has no project for it
    std::string text = ReadText(files, path, problems);
    auto project = msbuild::project_model::parse_project(text);
    if (!project)
      problems.push_back(path + ": " + project.error().display());
    if (!project || project->main_source.empty())
      continue;
    ProjectSpec spec;
    spec.file_name = path;
    spec.guid = project->project_guid;
    spec.project_type = project->app_type;
    spec.main_source = fs::weakly_canonical(fs::path(path).parent_path() / project->main_source);
    spec.main_source_text = ReadText(files, spec.main_source, problems);
    spec.platforms = project->platforms.empty() ? std::vector<std::string>{project->platform}
                                                : project->platforms;
    spec.active_platform = project->platform;
    spec.configurations.push_back({"Base", "", {}, {}});
    for (const std::string &config : project->configurations) {
      ConfigurationSpec configuration{config, "Base", {}, {}};
      for (const std::string &platform : spec.platforms)
        configuration.platform_properties[platform] =
            Evaluate(files, path, text, config, platform, problems);
      spec.configurations.push_back(std::move(configuration));
    }
    spec.active_configuration = project->config.empty() && !project->configurations.empty()
                                    ? project->configurations[0]
                                    : project->config;
    group.projects.push_back(std::move(spec));
  }
  return group;
}

} // namespace quillstone::testing
