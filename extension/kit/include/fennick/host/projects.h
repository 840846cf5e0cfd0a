// The IDE's projects as the extension sees them: the open project group, its projects
// with their build configurations and platforms, and the modules (open files).
//
//   ProjectGroup* group = host.module_services()->project_group();   // null: none open
//   Project* p = group->active_project();
//   p->configurations()->active()->for_platform("Win64")->property("DCC_Define")
//     -> "DEBUG;RELEASE_CHECKS"  (inherited from the parent "Base" when not set)
//
// Objects are the host's; a pointer stays valid until the group or module closes.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennick/host/disposable.h"

namespace fennick::host {

class SourceEditor;

/// The personality of Delphi projects, the only ones the product documents.
inline constexpr std::string_view kDelphiPersonality = "Delphi.Personality";

class Module {
public:
  virtual ~Module() = default;
  virtual std::string file_name() const = 0;
  /// The module's source editor; null when it has none (a form file, a package).
  virtual SourceEditor *source_editor() = 0;
};

class BuildConfiguration {
public:
  virtual ~BuildConfiguration() = default;
  virtual std::string name() const = 0;
  /// The configuration it inherits from ("Base" for "Debug"); null for the root.
  virtual BuildConfiguration *parent() = 0;
  /// The platform this view of the configuration is for; empty for the common one.
  virtual std::string platform() const = 0;
  /// The configuration as seen for `platform`; null when the project lacks the platform.
  virtual BuildConfiguration *for_platform(const std::string &platform) = 0;
  /// The property's value, inherited from the parents when not set here; none when no
  /// configuration of the chain sets it.
  virtual std::optional<std::string> property(const std::string &name) const = 0;
  /// The names of the properties set by this configuration itself.
  virtual std::vector<std::string> property_names() const = 0;
};

class BuildConfigurations {
public:
  virtual ~BuildConfigurations() = default;
  virtual std::vector<BuildConfiguration *> all() = 0;
  virtual BuildConfiguration *active() = 0;
};

class Project {
public:
  virtual ~Project() = default;
  virtual std::string file_name() const = 0;
  /// "Application", "Package", "Library", "Console" ...
  virtual std::string project_type() const = 0;
  /// "{9F6A2C1E-...}".
  virtual std::string guid() const = 0;
  /// The editor of the main source (.dpr, .dpk); null when it is not available.
  virtual SourceEditor *main_source_editor() = 0;
  virtual BuildConfigurations *configurations() = 0;
  virtual std::vector<std::string> platforms() const = 0;
  virtual std::string active_platform() const = 0;
  /// The project's modules (units and other files), in project order.
  virtual std::vector<std::string> module_files() const = 0;
  /// A project option such as "RuntimeOnly"; none when the project has no such option.
  virtual std::optional<std::string> option(const std::string &name) const = 0;
  /// The IDE personality the project belongs to: "Delphi.Personality" for Delphi,
  /// "CBuilder.Personality" for C++Builder; the project's option "Personality", Delphi
  /// when the host gives none. Compared without regard to case.
  virtual std::string personality() const {
    return option("Personality").value_or(std::string(kDelphiPersonality));
  }
};

class ProjectGroup {
public:
  virtual ~ProjectGroup() = default;
  virtual std::string file_name() const = 0;
  virtual std::vector<Project *> projects() = 0;
  /// Null when the group has no project.
  virtual Project *active_project() = 0;
};

class ModuleServices {
public:
  virtual ~ModuleServices() = default;
  /// The open project group; null when none is open.
  virtual ProjectGroup *project_group() = 0;
  /// The open modules.
  virtual std::vector<Module *> modules() = 0;
  /// The open module of that file (compared as the host's file system does); null when
  /// it is not open.
  virtual Module *find_module(const std::string &file_name) = 0;
  /// Opens the file in an editor, or answers its module when it is open already; null
  /// when the file cannot be opened.
  virtual Module *open_module(const std::string &file_name) = 0;
};

class PackageServices {
public:
  virtual ~PackageServices() = default;
  /// The file names of the packages the IDE has loaded.
  virtual std::vector<std::string> packages() const = 0;
};

} // namespace fennick::host
