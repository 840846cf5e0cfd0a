#include "quillstone/docgen/analyze_projects.h"

#include <chrono>

#include <fmt/format.h>

#include "kestrine/analysis/doc_check.h"
#include "kestrine/db/listed_units.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/incr/unwind.h"
#include "kestrine/parser/interfaces_first.h"
#include "kestrine/parser/parse_queries.h"
#include "kestrine/source/line_map.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/docgen/interrupt_relay.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::docgen {
namespace {

namespace db = kestrine::db;
namespace analysis = kestrine::analysis;

bool interrupted(const InterruptFlag* interrupt) { return interrupt && interrupt->is_set(); }

// "<title>\n--> file:line:column: message", `file` the last component of `path`, line and
// column counted from 1 (`line` and `column` are 0-based).
std::string located_text(std::string_view title, std::string_view path, uint32_t line, uint32_t column,
                         std::string_view message) {
  size_t slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return fmt::format("{}\n--> {}:{}:{}: {}", title, file, uint64_t{line} + 1, uint64_t{column} + 1, message);
}

// The warning of the first syntax error of the interface record `intf`, if it has one.
std::optional<std::string> syntax_error_text(db::Database& database, db::UnitId intf) {
  db::Shared<db::ParseState> state = database.parse_state(intf);
  if (!state) return std::nullopt;
  for (const kestrine::ReportedDiagnostic& reported : state->results.diagnostics) {
    if (reported.origin != kestrine::DiagnosticOrigin::Syntax || !reported.diagnostic.is_error()) continue;
    std::string title =
        fmt::format("Unit '{}' does not parse", database.unit_info_data(database.unit_data(intf).info).name.view());
    const db::SourceMapValue& map = database.unit_source_map(intf);
    if (!map) return fmt::format("{}\n--> {}", title, reported.diagnostic.message);
    kestrine::FileOffset at = map->resolve_offset(reported.start);
    auto file = kestrine::types::SourceFileId::from_u32(at.file.id);
    kestrine::LineCol where = database.source_file_line_map(file).map.line_col(at.offset);
    return located_text(title, database.source_file_path(file), where.line, where.column, reported.diagnostic.message);
  }
  return std::nullopt;
}

// The analysis proper; the engine's cancellation passes through it.
kestrine::Result<void> analyze_group(db::Database& database, bool implementation, const db::DocVisibility& visibility,
                                     const EventCallback& events, const InterruptFlag* interrupt,
                                     const std::vector<db::ProjectId>& projects, ProjectAnalysis& result) {
  for (db::ProjectId project : projects) {
    if (interrupted(interrupt)) return std::unexpected(canceled());
    db::PackageId package = database.project_package(project);
    events(DocgenEvent::Parsing{database.package_data(package).name.str(),
                                database.source_file_path(database.project_data(project).main_source)});
    // Interfaces deepest first: a long chain of units using one another then costs no
    // stack in proportion to its length.
    std::vector<db::UnitInfoId> roots;
    for (const db::ListedUnit& listed : db::listed_units(database, package))
      if (listed.info) roots.push_back(*listed.info);
    kestrine::parse_interfaces_first(database, roots, implementation);
    for (const db::ListedUnit& listed : db::listed_units(database, package)) {
      if (interrupted(interrupt)) return std::unexpected(canceled());
      if (!listed.info) {
        events(DocgenEvent::Warning{unreadable_unit_text(listed.name.view(), listed.path, listed.unreadable)});
        ++result.problems;
        continue;
      }
      db::UnitInfoId info = *listed.info;
      db::UnitId intf = database.unit(info);
      db::UnitId unit = implementation ? database.unit_module_data(db::unit_module_of(database, info)).unit : intf;
      std::vector<analysis::DocDiagnostic> problems = analysis::doc::check_unit_docs(result.options, database, unit);
      db::walk_symbols_documented_members(database, unit, result.base_types, visibility);
      db::walk_symbols_documented(database, unit, result.member_impls, visibility);
      ++result.units;
      if (std::optional<std::string> syntax = syntax_error_text(database, intf)) {
        events(DocgenEvent::Warning{std::move(*syntax)});
        ++result.problems;
      }
      for (const analysis::DocDiagnostic& problem : problems)
        events(DocgenEvent::Warning{
            problem_text(database.source_file_path(problem.file), problem.line, problem.column, problem.message)});
      result.problems += problems.size();
    }
  }
  // Ctrl-C during the last unit stops the run as it does before the others.
  if (interrupted(interrupt)) return std::unexpected(canceled());
  return {};
}

} // namespace

std::string problem_text(std::string_view path, uint32_t line, uint32_t column, std::string_view message) {
  return located_text("Bad XML documentation comment", path, line, column, message);
}

std::string unreadable_unit_text(std::string_view unit, std::string_view path, std::string_view reason) {
  return fmt::format("Unit '{}' cannot be read\n--> {}: {}", unit, path, reason);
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
  {
    InterruptRelay relay(interrupt, database);
    try {
      if (auto done = analyze_group(database, implementation, visibility, events, interrupt, projects, result); !done)
        return std::unexpected(done.error());
    } catch (const kestrine::incr::Cancelled&) {
      if (!interrupted(interrupt)) throw; // not ours: the boundary of the thread reports it
      return std::unexpected(canceled());
    }
  }
  events(DocgenEvent::Analyzed{result.projects, result.units, std::chrono::steady_clock::now() - start});
  return result;
}

} // namespace quillstone::docgen
