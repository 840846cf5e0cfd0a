/*
 * Turns a group file and a source path into the project and file ids that a navigation command
 * needs. The group is loaded into the host's database first, then the path is looked up there, and
 * a snapshot taken afterwards finds the owning project. The host is filled in place, so callers
 * take their own snapshot from it once loading has succeeded.
 */
#include "nav_probe_load.h"

#include <cstdio>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "doc_probe_load.h"

namespace kestrine::probe {

Result<NavFile> load_nav_file(analysis::AnalysisHost &host, const std::string &group,
                              std::string_view config, std::string_view platform,
                              const std::string &path) {
  if (auto loaded = load_group(host.db(), group, config, platform); !loaded)
    return std::unexpected(loaded.error());
  auto file = host.db().source_file_for_path(path);
  if (!file)
    return std::unexpected(file.error());
  // The project id is only a placeholder until the owner is known; the failure path below returns
  // before it can escape.
  NavFile target{types::ProjectId(), *file};
  analysis::Analysis snapshot = host.snapshot();
  std::optional<types::ProjectId> owner = snapshot.project_of_file(*file);
  if (!owner)
    return std::unexpected(Error(fmt::format("no project of the group owns {}", path)));
  target.project = *owner;
  return target;
}

// The options are bound to this object's fields, so it must stay alive and in place until `app`
// has parsed.
void NavOptions::add_to(CLI::App &app) {
  app.add_option("--group", group, "A .groupproj file that owns the file")->required();
  app.add_option("--config", config, "Build configuration (default Release)");
  app.add_option("--platform", platform, "Target platform (default Win32)");
}

std::optional<NavFile> load_nav_file_or_report(analysis::AnalysisHost &host,
                                               const NavOptions &options, const std::string &path,
                                               std::string_view command) {
  auto target = load_nav_file(host, options.group, options.config, options.platform, path);
  if (!target) {
    fmt::print(stderr, "kestrine-probe {}: {}\n", command, target.error().display());
    return std::nullopt;
  }
  return *target;
}

std::string one_based(uint32_t line, uint32_t column) {
  return fmt::format("{}:{}", line + 1, column + 1);
}

} // namespace kestrine::probe
