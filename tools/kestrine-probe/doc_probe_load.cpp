/*
 * Fills a database from a project group or from loose files and yields the unit ids that the
 * probes walk. For a group, the projects are loaded first and their packages are then flattened
 * into one list of units; loose files skip that step and give their units directly. Failures come
 * back as error results, except for skipped projects, which are only warned about.
 */
#include "doc_probe_load.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <absl/container/flat_hash_set.h>

#include "group_load.h"
#include "kestrine/db/project_model.h"
#include "kestrine/parser/parse_queries.h"

namespace kestrine::probe {

Result<std::vector<db::ProjectId>> load_group(db::Database &db, const std::string &group_path,
                                              std::string_view config, std::string_view platform) {
  std::vector<std::string> skipped;
  auto projects = load_group_projects(db, group_path, config, platform, skipped);
  // Runs before the caller looks at `projects`, so warnings that were collected are printed even
  // when the group as a whole fails.
  for (const std::string &line : skipped) // the group is analysed without them
    std::fprintf(stderr, "warning: %s\n", line.c_str());
  return projects;
}

Result<std::vector<db::UnitInfoId>> load_loose_files(db::Database &db,
                                                     const std::vector<std::string> &files) {
  db::load_environment(db, env::CompilerVersion::Delphi12, env::Platform::Win32, db::StrMap{},
                       std::nullopt, false);
  // Open files and the project group are set to empty so that only the files registered below are
  // in play.
  db.set_open_files(db::OpenFiles{});
  db.set_project_group(db::ProjectGroup{});
  std::vector<db::SourceFileId> sources;
  // All paths are looked up before any unit is interned, so the first one that fails ends the call
  // with no unit registered.
  for (const std::string &path : files) {
    auto file = db.source_file_for_path(path);
    if (!file)
      return fail("{}: {}", path, file.error().display());
    sources.push_back(*file);
  }
  db::PackageId package = db::global_package(db);
  std::vector<db::UnitInfoId> units;
  for (db::SourceFileId file : sources) {
    // Only the last extension is dropped: "Source/Acme.Geometry.Shapes.pas" gives the unit name
    // "Acme.Geometry.Shapes".
    std::string stem = std::filesystem::path(db.source_file_path(file)).stem().string();
    units.push_back(db.intern_unit_info(db::UnitInfo{
        db::CompactText(stem),
        db::UnitSource::from_file(db::main_source_kind(db.source_file_path(file)), file), package,
        false}));
  }
  return units;
}

std::vector<db::UnitInfoId> probe_units(db::Database &db,
                                        const std::vector<db::ProjectId> &projects) {
  std::vector<db::UnitInfoId> out;
  absl::flat_hash_set<db::SourceFileId> seen;
  auto take = [&](db::UnitInfoId info) {
    const db::UnitSource &source = db.unit_info_data(info).source;
    // Units without a file behind them are left out. A file shared by several projects stays with
    // the first project that lists it.
    if (source.tag == db::UnitSource::Tag::File && seen.insert(source.file).second)
      out.push_back(info);
  };
  for (db::ProjectId project : projects) {
    db::PackageId package = db.project_package(project);
    // The main source goes first, ahead of the sorted names; if the package lists it again, `seen`
    // drops the repeat.
    if (db::UnitInfoId main = db.package_main_source(package))
      take(main);
    std::vector<std::pair<std::string, db::UnitInfoId>> units;
    for (const auto &[name, info] : db.package_units(package))
      units.emplace_back(name.str(), info);
    // Sorting by name keeps the order of the probes' output independent of how package_units
    // iterates.
    std::sort(units.begin(), units.end());
    for (const auto &[name, info] : units)
      take(info);
  }
  return out;
}

} // namespace kestrine::probe
