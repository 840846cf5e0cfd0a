// Loading what the doccheck and hover probes analyse into an analysis host: the projects
// of a project group for one configuration and platform, or loose unit files.
//
//   AnalysisHost host;
//   auto projects = load_group(host.db(), "Packages/Delphi11/Spring4D.groupproj", "Release",
//   "Win32"); auto units = probe_units(host.db(), *projects);  // every unit source of the
//   projects, once
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestrine/db/database.h"
#include "support/error.h"

namespace kestrine::probe {

/// `load_group_projects`, each project that cannot be loaded reported on stderr as a
/// warning and left out.
Result<std::vector<db::ProjectId>> load_group(db::Database &db, const std::string &group_path,
                                              std::string_view config, std::string_view platform);

/// Sets an environment and registers `files` as loose units of the global package; the
/// unit of each file, in the order given. Fails for a file that does not exist.
Result<std::vector<db::UnitInfoId>> load_loose_files(db::Database &db,
                                                     const std::vector<std::string> &files);

/// The unit of every source file of the projects' packages (main sources included),
/// projects in group order and their units by name, each file once.
std::vector<db::UnitInfoId> probe_units(db::Database &db,
                                        const std::vector<db::ProjectId> &projects);

} // namespace kestrine::probe
