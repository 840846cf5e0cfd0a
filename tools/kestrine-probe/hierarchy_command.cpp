// `kestrine-probe hierarchy --group FILE.groupproj [--config NAME] [--platform NAME] FILE:LINE:COLUMN`:
// prints the type-hierarchy item of the symbol whose declared name covers the position
// (line and column count from 1, the column in bytes), then its supertypes, subtypes
// and implementations within the owning project's package:
//
//   item TCircle  = class(TShape)  Acme.Geometry.Shapes.pas:60:3  AcmeCore:Acme.Geometry.Shapes|Acme.Geometry.Shapes.TCircle
//   super TShape ...
//
// Exit status 1 when the input cannot be loaded or no declared name is there, 2 on a
// usage error.
#include <charconv>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "commands.h"
#include "kestrine/analysis/type_hierarchy.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "nav_probe_load.h"
#include "probe_args.h"

namespace {
using namespace kestrine;

// The symbol whose declared name covers the position in the unit's declaration table.
types::SymId symbol_named_at(db::Database& db, types::ProjectId project, types::SourceFileId file, uint32_t line,
                             uint32_t column) {
  types::UnitInfoId info = db::unit_info_for_file(db, project, file);
  types::UnitId unit = db.unit_module_data(db::unit_module_of(db, info)).unit;
  const db::SourceMapValue& map = db.unit_source_map(unit);
  if (!map)
    return {};
  const db::LocTable& table = db.unit_data(unit).decl_locations;
  analysis::DbLineMaps lines(db);
  for (db::LocEntryId id = 1; id <= table.size(); ++id) {
    const db::LocEntry& e = table.get(id);
    if (!e.sym)
      continue;
    db::ResolvedLoc loc = db::resolve_loc(e, *map, lines);
    const LineColRange& name = loc.selection_range;
    if (loc.file == file && name.start.line == line && name.start.column <= column && column <= name.end.column)
      return e.sym;
  }
  return {};
}

void print_item(db::Database& db, std::string_view label, const analysis::NavigationItem& item) {
  fmt::print("{} {}  {}  [{}]  {}:{}  {}\n", label, item.name.view(), item.detail.view(), item.kind,
             db.source_file_path(item.location.file),
             probe::one_based(item.location.selection_range.start.line, item.location.selection_range.start.column),
             analysis::format_symbol_ref(db, item.unit_info, item.key));
}
} // namespace

int run_hierarchy_command(int argc, char** argv) {
  probe::NavOptions nav;
  std::string where;
  CLI::App app{"Print the type hierarchy of the symbol declared at a position", "kestrine-probe hierarchy"};
  nav.add_to(app);
  app.add_option("POSITION", where, "FILE:LINE:COLUMN, counted from 1")->required();
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  std::optional<probe::Position> position = probe::parse_position(where);
  if (!position) {
    std::fprintf(stderr, "kestrine-probe hierarchy: expected FILE:LINE:COLUMN, got '%s'\n", where.c_str());
    return 2;
  }
  analysis::AnalysisHost host;
  auto target = probe::load_nav_file_or_report(host, nav, position->file, "hierarchy");
  if (!target)
    return 1;
  analysis::Analysis snapshot = host.snapshot();
  db::Database& db = snapshot.db();
  types::SymId sym = symbol_named_at(db, target->project, target->file, position->line - 1, position->column - 1);
  std::optional<analysis::NavigationItem> item = sym ? analysis::type_hierarchy::symbol_item(db, sym) : std::nullopt;
  if (!item) {
    std::fprintf(stderr, "kestrine-probe hierarchy: no declared name at %s\n", where.c_str());
    return 1;
  }
  print_item(db, "item", *item);
  analysis::SymRef ref{item->unit_info, item->key};
  types::PackageId package = db.project_package(target->project);
  for (const auto& s : analysis::type_hierarchy::supertypes(db, ref))
    print_item(db, "super", s);
  for (const auto& s : analysis::type_hierarchy::subtypes(db, ref, package))
    print_item(db, "sub", s);
  for (const auto& s : analysis::type_hierarchy::implementations(db, ref, package))
    print_item(db, "impl", s);
  return 0;
}
