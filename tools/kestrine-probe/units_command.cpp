// `kestrine-probe units`: loads a project group into the project database and resolves
// the units of every project.
//
//   kestrine-probe units --group Packages/Delphi11/Spring4D.groupproj --config Release --platform
//   Win32
//
// For each project, in group order: its package, then every unit it reaches (the units
// its main source lists, and the units those use, as far as they belong to the project)
// with the file each resolves to, then the names it could not resolve. Units of other
// packages are listed but not followed. Exit status 1 when a project file cannot be
// loaded, 2 on a usage error.
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "group_load.h"
#include "kestrine/db/project_model.h"
#include "kestrine/msbuild/project_file_system.h"
#include "kestrine/msbuild/project_model.h"
#include "kestrine/msbuild/property_eval.h"
#include "kestrine/parser/parse_queries.h"
#include "kestrine/platform/windows_path.h"

namespace {

namespace db = kestrine::db;
using kestrine::Result;

int units_usage(std::string_view problem) {
  std::fprintf(stderr,
               "kestrine-probe units: %.*s\nusage: kestrine-probe units --group FILE.groupproj "
               "--config NAME "
               "--platform NAME\n",
               static_cast<int>(problem.size()), problem.data());
  return 2;
}

// The units a unit's uses clauses name (both parts), as resolved.
std::vector<std::string> used_units(db::Database &database, db::UnitInfoId info) {
  std::vector<std::string> out;
  db::UnitId intf = database.unit(info);
  db::UnitId impl = database.unit_module_data(database.unit_module(intf)).unit;
  std::vector<db::UnitInfoId> uses = database.unit_data(intf).uses;
  if (impl != intf) {
    const std::vector<db::UnitInfoId> &more = database.unit_data(impl).uses;
    uses.insert(uses.end(), more.begin(), more.end());
  }
  for (db::UnitInfoId u : uses)
    out.push_back(database.unit_info_data(u).name.str());
  return out;
}

} // namespace

int run_units_command(int argc, char **argv) {
  kestrine::probe::GroupOptions options;
  auto &[group_path, config, platform_name] = options;
  for (int i = 0; i < argc; ++i) {
    std::string problem;
    if (!options.take(argc, argv, i, problem))
      return units_usage(fmt::format("unexpected argument '{}'", argv[i]));
    if (!problem.empty())
      return units_usage(problem);
  }
  if (group_path.empty() || config.empty() || platform_name.empty())
    return units_usage("units needs --group, --config and --platform");
  if (!kestrine::probe::platform_by_name(platform_name))
    return units_usage(fmt::format("unknown platform '{}'", platform_name));

  db::Database database{kestrine::unit_parsers()};
  std::vector<std::string> skipped;
  auto loaded =
      kestrine::probe::load_group_projects(database, group_path, config, platform_name, skipped);
  if (!loaded) {
    std::fprintf(stderr, "kestrine-probe units: %s\n", loaded.error().display().c_str());
    return 1;
  }
  std::vector<db::ProjectId> projects = std::move(*loaded);
  int status = skipped.empty() ? 0 : 1;
  for (const std::string &problem : skipped)
    std::printf("error: %s\n", problem.c_str());

  size_t total_units = 0, total_missing = 0;
  for (db::ProjectId project : projects) {
    db::PackageId package = database.project_package(project);
    std::printf("project %s (%s)\n", database.project_data(project).name.str().c_str(),
                database.source_file_path(database.project_data(project).main_source).c_str());
    const db::ProjectInfo &info =
        database.parse_project_info(database.package_main_source(package));
    std::deque<std::string> queue;
    for (const db::MainUse &use : info.main_uses)
      queue.push_back(use.name.str());
    absl::flat_hash_set<std::string> seen;
    std::vector<std::string> missing;
    while (!queue.empty()) {
      std::string name = std::move(queue.front());
      queue.pop_front();
      std::string key = name;
      for (char &c : key)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (!seen.insert(key).second)
        continue;
      db::UnitInfoId unit = database.package_resolve_unit(
          database.intern_unit_ref(db::UnitRef{db::CompactText(name), package}));
      const db::UnitInfo &u = database.unit_info_data(unit);
      if (u.source.tag != db::UnitSource::Tag::File) {
        missing.push_back(name);
        continue;
      }
      ++total_units;
      std::printf("  unit %s -> %s (package %s)\n", u.name.str().c_str(),
                  database.source_file_path(u.source.file).c_str(),
                  database.package_data(u.package).name.str().c_str());
      if (u.package != package)
        continue;
      for (std::string &used : used_units(database, unit))
        queue.push_back(std::move(used));
    }
    for (const std::string &name : missing)
      std::printf("  missing %s\n", name.c_str());
    total_missing += missing.size();
  }
  std::printf("projects %zu, resolved units %zu, missing %zu\n", projects.size(), total_units,
              total_missing);
  return status;
}
