// `kestrine-probe hierarchy --group FILE.groupproj [--config NAME] [--platform NAME]
// FILE:LINE:COLUMN`: sets the cursor on the name at the position (line and column count from 1, the
// column in bytes) and prints the type-hierarchy item of the symbol the parse finds there, then its
// supertypes, subtypes and implementations within the owning project's package:
//
//   hierarchy --group Sample.groupproj Source/Acme.Geometry.Shapes.pas:383:23   (after "is
//   TCircle") item TCircle   = class(TShape)  [11]  .../Acme.Geometry.Shapes.pas:170:3
//   AcmeCore:Acme.Geometry.Shapes|Acme.Geometry.Shapes.TCircle super TShape ...
//
// Exit status 1 when the input cannot be loaded or no symbol is there, 2 on a usage
// error.
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "commands.h"
#include "kestrine/analysis/type_hierarchy.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/utils/identifier_bounds.h"
#include "nav_probe_load.h"
#include "position_load.h"
#include "probe_args.h"

namespace {
using namespace kestrine;

void print_item(db::Database &db, std::string_view label, const analysis::NavigationItem &item) {
  fmt::print("{} {}  {}  [{}]  {}:{}  {}\n", label, item.name.view(), item.detail.view(), item.kind,
             db.source_file_path(item.location.file),
             probe::one_based(item.location.selection_range.start.line,
                              item.location.selection_range.start.column),
             analysis::format_symbol_ref(db, item.unit_info, item.key));
}
} // namespace

int run_hierarchy_command(int argc, char **argv) {
  probe::PositionOptions options;
  CLI::App app{"Print the type hierarchy of the symbol at a position", "kestrine-probe hierarchy"};
  options.add_to(app);
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  if (options.group.empty()) {
    std::fprintf(stderr, "kestrine-probe hierarchy: --group is required\n");
    return 2;
  }
  analysis::AnalysisHost host;
  std::expected<probe::PositionTarget, int> target =
      probe::load_position(host, options, "hierarchy");
  if (!target)
    return target.error();
  uint32_t offset = utils::identifier_end(host.db().source_file_text(target->file), target->offset);
  std::optional<analysis::NavigationItem> item;
  {
    // Setting and clearing the cursor are writes: no snapshot outlives the request.
    db::KibitzScope cursor(host.db(),
                           db::Kibitz{db::KibitzMode::TypeHierarchy, target->unit,
                                      FileOffset{SourceFile{target->file.as_u32()}, offset}});
    analysis::Analysis snapshot = host.snapshot();
    item = snapshot.prepare_type_hierarchy({target->project, target->file, offset});
  }
  if (!item) {
    std::fprintf(stderr, "kestrine-probe hierarchy: no symbol at %s\n", options.where.c_str());
    return 1;
  }
  analysis::Analysis snapshot = host.snapshot();
  db::Database &db = snapshot.db();
  print_item(db, "item", *item);
  analysis::SymRef ref{item->unit_info, item->key};
  types::PackageId package = db.project_package(target->project);
  for (const auto &s : analysis::type_hierarchy::supertypes(db, ref))
    print_item(db, "super", s);
  for (const auto &s : analysis::type_hierarchy::subtypes(db, ref, package))
    print_item(db, "sub", s);
  for (const auto &s : analysis::type_hierarchy::implementations(db, ref, package))
    print_item(db, "impl", s);
  return 0;
}
