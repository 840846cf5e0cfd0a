/*
 * Reads a project group, or a single project, from disk into records that answer the extension's
 * questions about projects, configurations and options. The loader parses each project file, then
 * evaluates its properties once per configuration and again per platform, and links the results by
 * plain pointers into a tree headed by "Base". Lookups later only walk those links and never
 * return to the file. The project owns its configurations and each of those owns its platform
 * views, so pointers handed out last only as long as the group.
 */
#include "host_qt/projects.h"

#include <algorithm>
#include <filesystem>

#include "kestrine/env/env_var_map.h"
#include "kestrine/msbuild/project_file_system.h"
#include "kestrine/msbuild/project_model.h"
#include "kestrine/msbuild/property_eval.h"
#include "kestrine/msbuild/xml_document.h"
#include "kestrine/platform/host_files.h"

namespace quillstone::host_qt {

namespace fs = std::filesystem;
namespace msbuild = kestrine::msbuild;
namespace host = fennick::host;

namespace {

/// A path of a file that does not exist, in this system's spelling.
std::string HostSpelling(std::string path) {
  // Backslashes are turned first, because here they are ordinary characters in a path and ".."
  // would not be recognised: "/p/app\..\src\Main.dpr" becomes "/p/src/Main.dpr". The disk is not
  // consulted.
  std::replace(path.begin(), path.end(), '\\', '/');
  return fs::path(path).lexically_normal().string();
}

} // namespace

host::BuildConfiguration *QtBuildConfiguration::parent() { return parent_; }

// Works from a common configuration or from any of its views, since a view first goes back to its
// common one. Asking Debug's Win32 view for "Win64" gives Debug's Win64 view, an empty name gives
// the common configuration, and an unlisted platform gives null.
host::BuildConfiguration *QtBuildConfiguration::for_platform(const std::string &platform) {
  QtBuildConfiguration *common = common_ != nullptr ? common_ : this;
  if (platform.empty())
    return common;
  auto it = common->platforms_.find(platform);
  return it == common->platforms_.end() ? nullptr : it->second.get();
}

// The nearest record wins: Release's Win32 view is searched, then Base's Win32 view. A property
// set to an empty text still counts as found and hides the parent's value.
std::optional<std::string> QtBuildConfiguration::property(const std::string &name) const {
  for (const QtBuildConfiguration *c = this; c != nullptr; c = c->parent_) {
    auto it = c->properties_.find(name);
    if (it != c->properties_.end())
      return it->second;
  }
  return std::nullopt;
}

// Lists this record's own names only; property() can also answer names that are found in a parent.
std::vector<std::string> QtBuildConfiguration::property_names() const {
  std::vector<std::string> names;
  for (const auto &[name, value] : properties_)
    names.push_back(name);
  return names;
}

std::vector<host::BuildConfiguration *> QtBuildConfigurations::all() {
  std::vector<host::BuildConfiguration *> out;
  for (const auto &c : list_)
    out.push_back(c.get());
  return out;
}

// Null without a main source or without an opener. The loader below does not set open_editor_, so
// it has to be supplied after loading.
host::SourceEditor *QtProject::main_source_editor() {
  if (main_source_.empty() || !open_editor_)
    return nullptr;
  return open_editor_(main_source_);
}

std::optional<std::string> QtProject::option(const std::string &name) const {
  auto it = options_.find(name);
  if (it == options_.end())
    return std::nullopt;
  return it->second;
}

// Only the last extension is dropped: "/p/My.App.dproj" gives "My.App".
std::string QtProject::name() const { return fs::path(file_name_).stem().string(); }

std::vector<host::Project *> QtProjectGroup::projects() {
  std::vector<host::Project *> out;
  for (const auto &p : projects_)
    out.push_back(p.get());
  return out;
}

// The first project that loaded, which need not be the group's first entry, as missing and
// unreadable ones are left out. Null for a group with no projects.
host::Project *QtProjectGroup::active_project() {
  return projects_.empty() ? nullptr : projects_.front().get();
}

/// Builds the records of the group; a friend of each.
class ProjectLoader {
public:
  // Keeps a reference to the caller's list, which must outlive the loader; each project that fails
  // to load adds one entry.
  explicit ProjectLoader(std::vector<std::string> &problems) : problems_(problems) {}

  kestrine::Result<std::unique_ptr<QtProjectGroup>> load_group(const std::string &group_file) {
    // A project opened alone stands in a group of its own, as in the IDE.
    if (msbuild::project_file_kind_from_path(group_file) == msbuild::ProjectFileKind::Project) {
      // Made absolute so that the paths derived from it later do not depend on the current folder.
      std::string path = fs::absolute(group_file).lexically_normal().string();
      auto project = load_project(path);
      if (!project) {
        // Its problem ("<file>: <reason>") is the error.
        std::string why = problems_.empty() ? path : problems_.back();
        // The reason now travels in the returned error, so it is taken off the list to avoid being
        // reported twice.
        if (!problems_.empty())
          problems_.pop_back();
        return std::unexpected(kestrine::Error("Cannot read the project " + why));
      }
      auto group = std::make_unique<QtProjectGroup>();
      group->file_name_ = path;
      group->projects_.push_back(std::move(project));
      return group;
    }
    auto text = files_.read_text(group_file);
    if (!text)
      return std::unexpected(kestrine::Error::format("Cannot read the project group {}: {}",
                                                     group_file, text.error().display()));
    auto model = msbuild::project_model::parse_project_group(*text);
    if (!model)
      return std::unexpected(kestrine::Error::format("Cannot read the project group {}: {}",
                                                     group_file, model.error().display()));
    auto group = std::make_unique<QtProjectGroup>();
    group->file_name_ = fs::absolute(group_file).lexically_normal().string();
    // Entries are relative to the group file, so they are joined to its folder and not to the
    // current one.
    std::string dir = fs::path(group->file_name_).parent_path().string();
    for (const msbuild::GroupProject &entry : model->projects) {
      auto path = kestrine::platform::resolve_host_path(files_.join(dir, entry.path));
      if (!path)
        continue; // missing: the IDE lists it as such and has no project for it
      // A project that cannot be read leaves its reason in problems_ and the rest still load, so a
      // group can succeed with no projects at all.
      if (auto project = load_project(*path))
        group->projects_.push_back(std::move(project));
    }
    return group;
  }

private:
  // Null means that a reason was added to problems_; load_group relies on this when it takes the
  // last entry as its error.
  std::unique_ptr<QtProject> load_project(const std::string &path) {
    auto text = files_.read_text(path);
    if (!text) {
      problems_.push_back(path + ": " + text.error().display());
      return nullptr;
    }
    auto document = msbuild::XmlDocument::parse(*text);
    if (!document) {
      problems_.push_back(path + ": " + document.error().display());
      return nullptr;
    }
    auto model = msbuild::project_model::read_project(document->root());
    if (!model) {
      problems_.push_back(path + ": " + model.error().display());
      return nullptr;
    }
    auto project = std::make_unique<QtProject>();
    std::string dir = fs::path(path).parent_path().string();
    project->file_name_ = path;
    project->guid_ = model->project_guid;
    project->project_type_ = model->app_type.empty() ? "Application" : model->app_type;
    if (!model->main_source.empty()) {
      auto main = kestrine::platform::resolve_host_path(files_.join(dir, model->main_source));
      // A main source missing from disk still gets a path, so the project can name it.
      project->main_source_ = main ? *main : HostSpelling(files_.join(dir, model->main_source));
    }
    // Without a platform list the project's single platform stands in, so that each configuration
    // has at least one view.
    project->platforms_ =
        model->platforms.empty() ? std::vector<std::string>{model->platform} : model->platforms;
    project->active_platform_ = model->platform;
    read_items(document->root(), dir, *project);
    read_options(document->root(), *project);

    // "Base" has to come first: the configurations after it take list.front() as their parent.
    std::vector<std::string> names = {"Base"};
    names.insert(names.end(), model->configurations.begin(), model->configurations.end());
    // With no configuration set, the first listed one is active; with none listed either, the name
    // stays empty and the fallback to the front of the list applies.
    std::string active = model->config.empty() && !model->configurations.empty()
                             ? model->configurations.front()
                             : model->config;
    auto &list = project->configurations_.list_;
    for (const std::string &name : names) {
      auto common = std::make_unique<QtBuildConfiguration>();
      common->name_ = name;
      common->parent_ = name == "Base" || list.empty() ? nullptr : list.front().get();
      // The common record is evaluated for the active platform. With Base, Debug and Release on
      // Win32 and Win64, evaluate runs nine times: three common records and six views.
      common->properties_ = evaluate(path, *text, name, project->active_platform_);
      for (const std::string &platform : project->platforms_) {
        auto view = std::make_unique<QtBuildConfiguration>();
        view->name_ = name;
        view->platform_ = platform;
        // Stays valid when `common` is moved into the list below, because only the owning pointer
        // moves and not the configuration.
        view->common_ = common.get();
        view->properties_ = evaluate(path, *text, name, platform);
        common->platforms_[platform] = std::move(view);
      }
      list.push_back(std::move(common));
    }
    // Each platform view inherits from the same platform's view of its parent.
    for (auto &c : list)
      if (c->parent_ != nullptr)
        for (auto &[platform, view] : c->platforms_)
          view->parent_ = c->parent_->platforms_[platform].get();
    // Runs once the list is complete; if two configurations share the active name, the later one
    // is chosen.
    for (auto &c : list)
      if (c->name_ == active)
        project->configurations_.active_ = c.get();
    if (project->configurations_.active_ == nullptr)
      project->configurations_.active_ = list.front().get();
    return project;
  }

  /// The options the IDE tells of a project: its personality ("Delphi.Personality" of
  /// "Delphi.Personality.12") and, for a package, whether it is run-time or design-time
  /// only.
  void read_options(const msbuild::XmlElement &root, QtProject &project) {
    for (msbuild::XmlElement child : root.children()) {
      if (child.local_name() == "ProjectExtensions") {
        if (auto personality = child.first_child("Borland.Personality"))
          if (auto text = personality->text()) {
            std::string value(*text);
            // The last part goes only when it is all digits. "Delphi.Personality.12" is cut at the
            // second dot, while "Delphi.Personality" keeps its ending because "Personality" is not
            // a number.
            size_t dot = value.find_last_of('.');
            if (dot != std::string::npos && dot + 1 < value.size() &&
                value.find_first_not_of("0123456789", dot + 1) == std::string::npos)
              value.resize(dot);
            if (!value.empty())
              project.options_["Personality"] = value;
          }
        continue;
      }
      if (child.local_name() != "PropertyGroup")
        continue;
      // Groups are read in file order, so a later value of the same option replaces an earlier
      // one. A property without text is passed over and leaves the option as it was.
      for (msbuild::XmlElement property : child.children()) {
        std::string_view name = property.local_name();
        auto text = property.text();
        if (!text)
          continue;
        if (name == "RuntimeOnlyPackage")
          project.options_["RuntimeOnly"] = std::string(*text);
        else if (name == "DesignOnlyPackage")
          project.options_["DesignOnly"] = std::string(*text);
      }
    }
  }

  /// The units the project lists (DCCReference items), as files of this machine.
  void read_items(const msbuild::XmlElement &root, const std::string &dir, QtProject &project) {
    for (msbuild::XmlElement group : root.children()) {
      if (group.local_name() != "ItemGroup")
        continue;
      for (msbuild::XmlElement item : group.children()) {
        if (item.local_name() != "DCCReference")
          continue;
        auto include = item.attribute("Include");
        // Packages the project requires (rtl.dcp) are no modules of it.
        if (!include || include->empty() || include->ends_with(".dcp"))
          continue;
        std::string joined = files_.join(dir, *include);
        auto resolved = kestrine::platform::resolve_host_path(joined);
        // A unit whose file is missing stays in the list under its normalized path instead of
        // being dropped.
        project.modules_.push_back(resolved ? *resolved : HostSpelling(joined));
      }
    }
  }

  std::map<std::string, std::string> evaluate(const std::string &path, const std::string &text,
                                              const std::string &config,
                                              const std::string &platform) {
    // Parsed afresh on every call because evaluate_properties consumes the document it is given,
    // and each pair of configuration and platform needs a whole one.
    auto document = msbuild::XmlDocument::parse(text);
    if (!document)
      return {};
    // The pair goes in as global properties, so conditions in the project file that test $(Config)
    // or $(Platform) select the settings of this pair.
    kestrine::env::EnvVarMap globals;
    globals.insert("Config", config);
    globals.insert("Platform", platform);
    msbuild::PropertyEvalInput input{path, files_, std::move(globals), environment_};
    std::map<std::string, std::string> properties;
    for (const auto &[name, value] : msbuild::evaluate_properties(std::move(*document), input))
      properties[std::string(name.view())] = value;
    return properties;
  }

  std::vector<std::string> &problems_;
  msbuild::HostProjectFileSystem files_;
  kestrine::env::EnvVarMap environment_;
};

kestrine::Result<std::unique_ptr<QtProjectGroup>>
LoadProjectGroup(const std::string &group_file, std::vector<std::string> &problems) {
  // The loader lasts for this one call; the group it returns owns its records and keeps nothing
  // that points back into the loader.
  return ProjectLoader(problems).load_group(group_file);
}

} // namespace quillstone::host_qt
