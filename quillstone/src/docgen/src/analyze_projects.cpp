#include "quillstone/docgen/analyze_projects.h"

#include <chrono>

#include <fmt/format.h>

#include "kestrine/analysis/doc_check.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::docgen {
namespace {

namespace db = kestrine::db;
namespace analysis = kestrine::analysis;

bool interrupted(const InterruptFlag* interrupt) { return interrupt && interrupt->is_set(); }

// The package's units in the order its main source lists them. The unit set itself is a
// hash map, whose order may change from one run to the next.
std::vector<db::UnitInfoId> units_in_listed_order(db::Database& database, db::PackageId package) {
  const db::PackageUnits& units = database.package_units(package);
  std::vector<db::UnitInfoId> out;
  if (units.empty()) return out;
  out.reserve(units.size());
  const db::ProjectInfo& info = database.parse_project_info(database.package_main_source(package));
  for (const db::MainUse& use : info.main_uses)
    if (auto it = units.find(use.name.view()); it != units.end()) out.push_back(it->second);
  return out;
}

} // namespace

std::string problem_text(std::string_view path, uint32_t line, uint32_t column, std::string_view message) {
  size_t slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return fmt::format("Bad XML documentation comment\n--> {}:{}:{}: {}", file, uint64_t{line} + 1,
                     uint64_t{column} + 1, message);
}

kestrine::Result<ProjectAnalysis> analyze_projects(analysis::Analysis& snapshot, const workspace::Workspace& workspace,
                                                   bool allow_cref_unresolved, const EventCallback& events,
                                                   const InterruptFlag* interrupt) {
  auto start = std::chrono::steady_clock::now();
  db::Database& database = snapshot.db();
  ProjectAnalysis result;
  result.options = analysis::DocRenderOptions().with_cref_resolution().with_allow_cref_unresolved(allow_cref_unresolved);
  const manifest::DocProject& project_file = workspace.project();
  const bool implementation = project_file.show_implementation_section;
  const db::DocVisibility visibility{project_file.show_private_members, project_file.show_protected_members,
                                     [&options = result.options](db::SymId sym) { return options.is_excluded(sym); }};

  std::vector<db::ProjectId> projects = database.project_group().projects;
  result.projects = projects.size();
  events(DocgenEvent::Analyzing{result.projects});
  for (db::ProjectId project : projects) {
    if (interrupted(interrupt)) return std::unexpected(canceled());
    db::PackageId package = database.project_package(project);
    events(DocgenEvent::Parsing{database.package_data(package).name.str(),
                                database.source_file_path(database.project_data(project).main_source)});
    for (db::UnitInfoId info : units_in_listed_order(database, package)) {
      if (interrupted(interrupt)) return std::unexpected(canceled());
      db::UnitId unit = implementation ? database.unit_module_data(db::unit_module_of(database, info)).unit
                                       : database.unit(info);
      std::vector<analysis::DocDiagnostic> problems = analysis::doc::check_unit_docs(result.options, database, unit);
      db::walk_symbols_documented_members(database, unit, result.base_types, visibility);
      db::walk_symbols_documented(database, unit, result.member_impls, visibility);
      ++result.units;
      for (const analysis::DocDiagnostic& problem : problems)
        events(DocgenEvent::Warning{
            problem_text(database.source_file_path(problem.file), problem.line, problem.column, problem.message)});
      result.problems += problems.size();
    }
  }
  events(DocgenEvent::Analyzed{result.projects, result.units, std::chrono::steady_clock::now() - start});
  return result;
}

} // namespace quillstone::docgen
