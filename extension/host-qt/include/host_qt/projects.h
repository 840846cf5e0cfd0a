// A project group as the host opens it: the `.groupproj` read and each `.dproj` evaluated
// for every configuration and platform, as the IDE does when it loads a group.
//
//   auto group = LoadProjectGroup("/p/Sample.groupproj", problems);
//   group->active_project()->configurations()->active()->for_platform("Win64")
//        ->property("DCC_Define")   -> "DEBUG;..."
//
// Projects the group names that do not exist are left out (the IDE shows them as
// missing); problems with the files are collected as lines of text.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fennick/host/projects.h"
#include "support/error.h"

namespace quillstone::host_qt {

/// One configuration as seen for one platform ("" for the common view).
class QtBuildConfiguration final : public fennick::host::BuildConfiguration {
public:
  std::string name() const override { return name_; }
  fennick::host::BuildConfiguration *parent() override;
  std::string platform() const override { return platform_; }
  fennick::host::BuildConfiguration *for_platform(const std::string &platform) override;
  std::optional<std::string> property(const std::string &name) const override;
  std::vector<std::string> property_names() const override;

private:
  friend class ProjectLoader;
  std::string name_;
  std::string platform_;
  std::map<std::string, std::string> properties_;
  QtBuildConfiguration *parent_ = nullptr; // the same platform's view of the parent
  QtBuildConfiguration *common_ = nullptr; // the common view of this configuration
  std::map<std::string, std::unique_ptr<QtBuildConfiguration>> platforms_; // common view only
};

class QtBuildConfigurations final : public fennick::host::BuildConfigurations {
public:
  std::vector<fennick::host::BuildConfiguration *> all() override;
  fennick::host::BuildConfiguration *active() override { return active_; }

private:
  friend class ProjectLoader;
  std::vector<std::unique_ptr<QtBuildConfiguration>> list_; // common views, "Base" first
  QtBuildConfiguration *active_ = nullptr;
};

/// Opens a module's editor for a project's main source; set by the module services.
using OpenEditorFunction = std::function<fennick::host::SourceEditor *(const std::string &)>;

class QtProject final : public fennick::host::Project {
public:
  std::string file_name() const override { return file_name_; }
  std::string project_type() const override { return project_type_; }
  std::string guid() const override { return guid_; }
  fennick::host::SourceEditor *main_source_editor() override;
  fennick::host::BuildConfigurations *configurations() override { return &configurations_; }
  std::vector<std::string> platforms() const override { return platforms_; }
  std::string active_platform() const override { return active_platform_; }
  std::vector<std::string> module_files() const override { return modules_; }
  std::optional<std::string> option(const std::string &name) const override;

  /// The display name: the file's stem.
  std::string name() const;
  const std::string &main_source() const { return main_source_; }
  void set_open_editor(OpenEditorFunction open) { open_editor_ = std::move(open); }

private:
  friend class ProjectLoader;
  std::string file_name_, project_type_, guid_, main_source_, active_platform_;
  std::vector<std::string> platforms_, modules_;
  std::map<std::string, std::string> options_;
  QtBuildConfigurations configurations_;
  OpenEditorFunction open_editor_;
};

class QtProjectGroup final : public fennick::host::ProjectGroup {
public:
  std::string file_name() const override { return file_name_; }
  std::vector<fennick::host::Project *> projects() override;
  fennick::host::Project *active_project() override;
  const std::vector<std::unique_ptr<QtProject>> &project_list() const { return projects_; }

private:
  friend class ProjectLoader;
  std::string file_name_;
  std::vector<std::unique_ptr<QtProject>> projects_;
};

/// Reads the group and its projects. Fails only when the group file itself cannot be
/// read or parsed; a project that cannot be read adds a line to `problems`.
kestrine::Result<std::unique_ptr<QtProjectGroup>>
LoadProjectGroup(const std::string &group_file, std::vector<std::string> &problems);

} // namespace quillstone::host_qt
