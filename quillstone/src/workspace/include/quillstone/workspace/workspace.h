// The documentation workspace: a loaded `.qsproj` resolved into Delphi projects.
//
//   auto ws = Workspace::create(std::move(loaded.project), loaded.path);
//   ws->projects()[0].name                               -> "AcmeCore"
//   ws->projects()[0].configurations[0].name             -> "Release"
//   ws->projects()[0].configurations[0].unit_search_path() -> {"Source"}
//   ws->database().project_package(ws->project_ids()[0])   -> the package "AcmeCore"
//
// Each `Source` of the file becomes one project, in file order: its main source, and the
// `.dproj` beside it when there is one, evaluated for "Release" and the file's platform.
// Sources that name the same main source are one project of the database (one package,
// its units analysed once), however often the file lists it.
// The toolchain settings name the compiler version and platform the sources are read
// for. The workspace fills its project database from them before anyone queries it (the
// environment, one `Project` input per project, the project group, no open files) and
// leaves those inputs alone afterwards; nothing here parses Pascal.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/db/database.h"
#include "kestrine/env/env_var_map.h"
#include "kestrine/env/library_paths.h"
#include "kestrine/env/toolchain.h"
#include "kestrine/msbuild/property_map.h"
#include "kestrine/platform/registry.h"
#include "support/error.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::workspace {

inline constexpr std::string_view kLogTarget = "quillstone::workspace";
/// The configuration a documentation build always evaluates.
inline constexpr std::string_view kConfiguration = "Release";

/// One evaluated build configuration of a project file.
struct BuildConfiguration {
  std::string name;
  kestrine::env::Platform platform = kestrine::env::Platform::Win32;
  /// Never null; empty when the file could not be evaluated. Copies of the configuration
  /// share the map.
  std::shared_ptr<const kestrine::msbuild::PropertyMap> properties =
      std::make_shared<const kestrine::msbuild::PropertyMap>();

  /// `DCC_Define` split at ";", pieces trimmed, empty ones dropped.
  std::vector<std::string> defines() const;
  /// `DCC_UnitSearchPath` split the same way; paths as written, relative to the project file.
  std::vector<std::string> unit_search_path() const;
};

/// One project of the workspace, as the database receives it.
struct ResolvedProject {
  std::string name;         // file stem of the main source
  std::string project_file; // the .dproj, or the main source when there is none
  std::string main_source;  // path of the program or package file on this machine
  std::vector<BuildConfiguration> configurations; // the one "Release" entry, or none
};

/// The toolchain environment the sources are analysed in.
struct ToolchainSettings {
  kestrine::env::CompilerVersion compiler_version = kestrine::env::CompilerVersion::Delphi7;
  kestrine::env::Platform platform = kestrine::env::Platform::Win32;
  /// The installation's environment; empty when the installation is not registered.
  kestrine::env::EnvVarMap variables;
  /// Whether the installation's library search paths take part (`GlobalSearchPaths`).
  bool use_library_paths = false;
  /// Read only when `use_library_paths` is set and the installation has them.
  std::optional<kestrine::env::LibraryPaths> library_paths;
};

class Workspace {
public:
  /// Resolves every `Source` of `project` against the folder of `manifest_path` (an
  /// absolute path of this machine). Fails with "File not found: <path>" naming the
  /// first source that does not exist, or with the error of `check_main_source` for the
  /// first that is no readable program, package or library file; nothing is kept then. A
  /// missing `.dproj` is no error. The installation is looked up in `registry`. The database is
  /// filled here. The project files are evaluated on up to `jobs` threads.
  static kestrine::Result<Workspace>
  create(manifest::DocProject project, std::string manifest_path,
         const kestrine::platform::Registry &registry = kestrine::platform::process_registry(),
         size_t jobs = 1);

  const manifest::DocProject &project() const { return project_; }
  const std::string &manifest_path() const { return manifest_path_; }
  /// The folder of the project file; relative sources and outputs are taken against it.
  const std::string &base_dir() const { return base_dir_; }
  const ToolchainSettings &toolchain() const { return toolchain_; }
  /// One entry per `Source`, in file order.
  std::span<const ResolvedProject> projects() const { return projects_; }

  /// The project database of the analysis host, filled from `projects()`. Queries on it
  /// run on the thread that owns the workspace.
  kestrine::db::Database &database() const { return host_->db(); }
  /// The database's `Project` input of each entry of `projects()`, in the same order.
  /// Entries with the same main source share one input; the project group lists each
  /// input once, where it first appears.
  std::span<const kestrine::db::ProjectId> project_ids() const { return project_ids_; }
  /// A read-only snapshot of the host on which an analysis runs. It must be dropped
  /// before the workspace is.
  kestrine::analysis::Analysis analysis() const { return host_->snapshot(); }

private:
  Workspace() = default;
  manifest::DocProject project_;
  std::string manifest_path_;
  std::string base_dir_;
  ToolchainSettings toolchain_;
  std::vector<ResolvedProject> projects_;
  std::unique_ptr<kestrine::analysis::AnalysisHost> host_;
  std::vector<kestrine::db::ProjectId> project_ids_;
};

} // namespace quillstone::workspace
