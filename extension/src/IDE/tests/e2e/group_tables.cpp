/*
 * Turns a project group on disk into the tables that the fake IDE is opened with. DescribeGroup
 * parses the group for its list of projects, then takes each project's text through parsing, one
 * evaluation per configuration and platform, and a scan for modules and options. The properties
 * evaluated for the active configuration and platform are read back at the end to fill one more
 * option. The helpers write into the caller's problem list or the spec being built, so a project
 * that cannot be parsed is passed over while the others go on.
 */
#include "group_tables.h"

#include <algorithm>
#include <cctype>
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

// On failure the caller gets an empty string and goes on to parse it, so one unreadable file can
// add a second problem line from the parser.
std::string ReadText(const msbuild::HostProjectFileSystem &files, const std::string &path,
                     std::vector<std::string> &problems) {
  auto text = files.read_text(path);
  if (!text)
    problems.push_back(path + ": " + text.error().display());
  return text ? *text : std::string();
}

// Config and Platform go in as global properties, which in MSBuild take precedence over values the
// project sets itself; that is what selects the conditional groups for this pair. A text that does
// not parse yields an empty map and a problem line.
std::map<std::string, std::string> Evaluate(const msbuild::HostProjectFileSystem &files,
                                            const std::string &path, const std::string &text,
                                            const std::string &config, const std::string &platform,
                                            std::vector<std::string> &problems) {
  auto document = msbuild::XmlDocument::parse(text);
  if (!document) {
    problems.push_back(path + ": " + document.error().display());
    return {};
  }
  // The environment map stays empty, so no variables of the machine running the tests are handed
  // to the evaluation.
  kestrine::env::EnvVarMap globals, environment;
  globals.insert("Config", config);
  globals.insert("Platform", platform);
  msbuild::PropertyEvalInput input{path, files, std::move(globals), environment};
  std::map<std::string, std::string> properties;
  for (const auto &[name, value] : msbuild::evaluate_properties(std::move(*document), input))
    properties[std::string(name.view())] = value;
  return properties;
}

// What the IDE reads of a project beside its properties: its modules (the files that
// `DCCReference` items name, with their form files), its personality and whether a
// package is runtime only.
void DescribeModules(const std::string &path, const std::string &text, ProjectSpec &spec) {
  // Works on its own parse of the text, because Evaluate moves its document into the evaluation.
  // If the parse fails, the spec is left as it was.
  auto document = msbuild::XmlDocument::parse(text);
  if (!document)
    return;
  fs::path dir = fs::path(path).parent_path();
  // Backslashes are ordinary characters in a POSIX path, so they are replaced before joining. With
  // the project in /g/Packages, "..\Source\A.pas" becomes /g/Source/A.pas. The normalisation works
  // on the text alone, so the file need not exist.
  auto local = [&](const std::string &include) {
    std::string relative = include;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return (dir / relative).lexically_normal().string();
  };
  for (msbuild::XmlElement group : document->root().children()) {
    if (group.local_name() == "ItemGroup") {
      for (msbuild::XmlElement item : group.children()) {
        if (item.local_name() != "DCCReference")
          continue;
        std::optional<std::string> include = item.attribute("Include");
        if (!include || include->empty())
          continue;
        std::string file = local(*include);
        spec.modules.push_back(file);
        // The form file follows its unit directly in the list: A.pas, then A.dfm. Its name is
        // derived from the unit's and not looked up on disk.
        if (item.first_child("Form")) {
          fs::path form = fs::path(file).replace_extension(".dfm");
          spec.modules.push_back(form.string());
        }
      }
    } else if (group.local_name() == "ProjectExtensions") {
      if (auto personality = group.first_child("Borland.Personality"))
        if (auto value = personality->text()) {
          // "Delphi.Personality.12": the file's personality with its format version.
          std::string name(*value);
          // Cuts the last part only if it starts with a digit: "Delphi.Personality.12" has its
          // last dot at 18 and is cut to "Delphi.Personality", while a name without a version has
          // a letter after its last dot and stays whole.
          size_t dot = name.find_last_of('.');
          if (dot != std::string::npos && dot + 1 < name.size() &&
              std::isdigit(static_cast<unsigned char>(name[dot + 1])))
            name.resize(dot);
          spec.options["Personality"] = name;
        }
    }
  }
}

} // namespace

ProjectGroupSpec DescribeGroup(const std::string &group_file, std::vector<std::string> &problems) {
  msbuild::HostProjectFileSystem files;
  ProjectGroupSpec group;
  // Set before the parse, so a group that cannot be parsed still comes back with its name, but
  // without projects.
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
    // A failed parse has been reported just above; a project that merely has no main source is
    // skipped without a problem line.
    if (!project || project->main_source.empty())
      continue;
    ProjectSpec spec;
    spec.file_name = path;
    spec.guid = project->project_guid;
    spec.project_type = project->app_type;
    spec.main_source = fs::weakly_canonical(fs::path(path).parent_path() / project->main_source);
    spec.main_source_text = ReadText(files, spec.main_source, problems);
    // Without a list of platforms the project's single platform stands in, so each configuration
    // is still evaluated once.
    spec.platforms = project->platforms.empty() ? std::vector<std::string>{project->platform}
                                                : project->platforms;
    spec.active_platform = project->platform;
    // Base is the parent named by each configuration below and gets no evaluated properties of its
    // own.
    spec.configurations.push_back({"Base", "", {}, {}});
    for (const std::string &config : project->configurations) {
      ConfigurationSpec configuration{config, "Base", {}, {}};
      for (const std::string &platform : spec.platforms)
        configuration.platform_properties[platform] =
            Evaluate(files, path, text, config, platform, problems);
      spec.configurations.push_back(std::move(configuration));
    }
    // The project's own choice wins; if it is empty, the first listed configuration is taken, so
    // "" with Debug and Release gives Debug. With neither, the name stays empty.
    spec.active_configuration = project->config.empty() && !project->configurations.empty()
                                    ? project->configurations[0]
                                    : project->config;
    DescribeModules(path, text, spec);
    for (ConfigurationSpec &configuration : spec.configurations) {
      if (configuration.name != spec.active_configuration)
        continue;
      // The lookup adds an empty table if the active platform was not among those evaluated; the
      // option is then simply not set.
      const auto &properties = configuration.platform_properties[spec.active_platform];
      if (auto it = properties.find("RuntimeOnlyPackage"); it != properties.end())
        spec.options["RuntimeOnly"] = it->second;
    }
    group.projects.push_back(std::move(spec));
  }
  return group;
}

} // namespace quillstone::testing
