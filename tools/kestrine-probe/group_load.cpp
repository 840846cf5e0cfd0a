/*
 * Turns a project group file into projects registered in the database. The group file gives the
 * project paths; each project is read, its properties are evaluated for one configuration and
 * platform, and the result is stored under database file ids. A project that fails is reported to
 * the caller by path while the rest go on. The group itself is registered last, from the ids
 * collected on the way.
 */
#include "group_load.h"

#include <fmt/format.h>

#include "kestrine/db/project_model.h"
#include "kestrine/msbuild/project_file_system.h"
#include "kestrine/msbuild/project_model.h"
#include "kestrine/msbuild/property_eval.h"
#include "kestrine/parser/parse_queries.h"
#include "kestrine/platform/windows_path.h"

namespace kestrine::probe {

namespace {

// Carries one project from file reading to registration, still as plain strings and paths; the
// database ids are looked up later.
struct LoadedProject {
  std::string name;
  std::string dproj;
  std::string main_source;
  msbuild::PropertyMap properties;
};

// The text is parsed twice: once as a project model for the name and main source, once as an XML
// document, which property evaluation consumes.
Result<LoadedProject> load_project(const msbuild::HostProjectFileSystem &fs,
                                   const std::string &path, std::string_view config,
                                   std::string_view platform) {
  auto text = fs.read_text(path);
  if (!text)
    return std::unexpected(text.error());
  auto model = msbuild::project_model::parse_project(*text);
  if (!model)
    return std::unexpected(model.error());
  if (model->main_source.empty())
    return fail("{}: the project names no main source", path);
  auto doc = msbuild::XmlDocument::parse(*text);
  if (!doc)
    return std::unexpected(doc.error());
  env::EnvVarMap globals, environment;
  // MSBuild global properties take precedence over values the project file assigns, so the
  // requested configuration and platform hold. `environment` stays empty.
  globals.insert("Config", std::string(config));
  globals.insert("Platform", std::string(platform));
  msbuild::PropertyEvalInput input{path, fs, std::move(globals), environment};
  LoadedProject out;
  out.name = model->name;
  out.dproj = path;
  // The main source is written relative to the project's folder: App.dpr named by C:\Src\App.dproj
  // becomes C:\Src\App.dpr.
  out.main_source =
      platform::join_windows_path(platform::windows_parent(path).value_or(""), model->main_source);
  out.properties = msbuild::evaluate_properties(std::move(*doc), input);
  return out;
}

} // namespace

// A missing value also returns true, with `i` unmoved, so the caller must look at `problem` and
// not just the result. A repeated option overwrites the earlier value.
bool GroupOptions::take(int argc, char **argv, int &i, std::string &problem) {
  std::string_view arg = argv[i];
  std::string *out = arg == "--group"      ? &group
                     : arg == "--config"   ? &config
                     : arg == "--platform" ? &platform
                                           : nullptr;
  if (!out)
    return false;
  // With argc 5 and the option at index 4, 4 + 1 >= 5 holds and there is no value to take.
  if (i + 1 >= argc)
    problem = fmt::format("{} needs a value", arg);
  else
    *out = argv[++i];
  return true;
}

// The table index is cast straight to the enum, so the order of `kPlatforms` must match the values
// of `env::Platform`.
std::optional<env::Platform> platform_by_name(std::string_view name) {
  for (size_t i = 0; i < env::kPlatformCount; ++i)
    if (types::ascii_iequals(env::kPlatforms[i].name, name))
      return static_cast<env::Platform>(i);
  return std::nullopt;
}

// The platform and the group file are checked before the first database write, so a failed call
// leaves the database as it was.
Result<std::vector<db::ProjectId>>
load_group_projects(db::Database &database, const std::string &group_path, std::string_view config,
                    std::string_view platform_name, std::vector<std::string> &skipped) {
  std::optional<env::Platform> platform = platform_by_name(platform_name);
  if (!platform)
    return fail("unknown platform '{}'", platform_name);
  msbuild::HostProjectFileSystem fs;
  auto group_text = fs.read_text(group_path);
  if (!group_text)
    return std::unexpected(group_text.error());
  auto group = msbuild::project_model::parse_project_group(*group_text);
  if (!group)
    return fail("{}: {}", group_path, group.error().display());

  db::load_environment(database, env::CompilerVersion::Delphi12, *platform, db::StrMap{},
                       std::nullopt, false);
  database.set_open_files(db::OpenFiles{});
  std::vector<db::ProjectId> projects;
  std::string group_dir(platform::windows_parent(group_path).value_or(""));
  for (const auto &entry : group->projects) {
    std::string path = platform::join_windows_path(group_dir, entry.path);
    Result<LoadedProject> loaded = load_project(fs, path, config, platform_name);
    // A load error is carried over into `main`, so the single check below covers loading and both
    // path lookups. It also means `loaded` holds a value whenever `main` does.
    Result<db::SourceFileId> main = loaded
                                        ? database.source_file_for_path(loaded->main_source)
                                        : Result<db::SourceFileId>(std::unexpected(loaded.error()));
    Result<db::SourceFileId> file = database.source_file_for_path(path);
    if (!main || !file) {
      skipped.push_back(
          fmt::format("{}: {}", path, (!main ? main.error() : file.error()).display()));
      continue;
    }
    // Each project gets exactly this one configuration, holding the evaluated properties.
    db::BuildConfiguration configuration{db::CompactText(config), *platform, {}};
    for (const auto &[name, value] : loaded->properties)
      configuration.properties.insert_or_assign(name, db::CompactText(value));
    projects.push_back(database.new_project(db::Project{db::CompactText(loaded->name),
                                                        *file,
                                                        *main,
                                                        db::FrameworkType::None,
                                                        {std::move(configuration)}}));
  }
  // Skipped projects are absent from the group. If every project was skipped, an empty group is
  // set and the call still succeeds, so callers should look at `skipped`.
  database.set_project_group(db::ProjectGroup{projects});
  return projects;
}

} // namespace kestrine::probe
