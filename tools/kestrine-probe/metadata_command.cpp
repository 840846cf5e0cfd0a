// `kestrine-probe metadata --group FILE.groupproj [--config NAME] [--platform NAME] FILE`:
// prints the metadata record of every symbol the file's unit declares (the unit's own
// symbol, then each declaration with its overloads and members, in walk order) as a
// JSON array, with the type and member relations of the unit collected first:
//
//   [{"title": "TShape Class", "id": "T:Acme.Geometry.Shapes.TShape", "kind": 5, ...}, ...]
//
// Exit status 1 when the input cannot be loaded, 2 on a usage error.
#include <cstdio>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/unit_walks.h"
#include "nav_probe_load.h"
#include "probe_args.h"

namespace {
using namespace kestrine;
using nlohmann::ordered_json;

ordered_json links(const std::vector<analysis::MetadataLink> &list) {
  ordered_json out = ordered_json::array();
  for (const auto &l : list)
    out.push_back(l.id);
  return out;
}

ordered_json record(const analysis::SymbolMetadata &m) {
  ordered_json j;
  j["title"] = m.title;
  j["id"] = m.item.documentation_id;
  j["kind"] = m.item.kind;
  j["declaration"] = m.item.declaration;
  j["visibility"] = m.item.visibility;
  j["tags"] = m.item.tags;
  j["containers"] = links(m.containers);
  j["unit"] = m.unit ? ordered_json(m.unit->name) : ordered_json();
  j["package"] = m.package ? ordered_json(m.package->name) : ordered_json();
  j["ancestors"] = links(m.relations.ancestors);
  j["derived_types"] = links(m.relations.derived_types);
  j["interfaces"] = links(m.relations.interfaces);
  j["implements"] = links(m.relations.implements);
  j["implemented_by"] = links(m.relations.implemented_by);
  j["overrides"] = m.relations.overrides ? ordered_json(m.relations.overrides->id) : ordered_json();
  j["overloads"] = m.overloads.size();
  ordered_json members = ordered_json::array();
  for (const auto &member : m.members)
    members.push_back(member.item.documentation_id);
  j["members"] = std::move(members);
  return j;
}
} // namespace

int run_metadata_command(int argc, char **argv) {
  probe::NavOptions nav;
  std::string path;
  CLI::App app{"Print the metadata records of a file's symbols as JSON", "kestrine-probe metadata"};
  nav.add_to(app);
  app.add_option("FILE", path, "The source file")->required();
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  analysis::AnalysisHost host;
  auto target = probe::load_nav_file_or_report(host, nav, path, "metadata");
  if (!target)
    return 1;
  analysis::Analysis snapshot = host.snapshot();
  db::Database &db = snapshot.db();
  types::UnitInfoId info = db::unit_info_for_file(db, target->project, target->file);
  types::UnitId unit = db.unit_module_data(db::unit_module_of(db, info)).unit;
  db::MemberMap type_relations = db::MemberMap::new_substituting(), member_relations;
  db::walk_symbols_editor_members(db, unit, type_relations);
  db::walk_symbols_editor(db, unit, member_relations);
  analysis::DocRenderOptions docs;
  analysis::MetadataOptions options(docs, type_relations, member_relations, true);
  ordered_json out = ordered_json::array();
  auto add = [&](types::SymId sym) {
    out.push_back(record(analysis::MetadataBuilder::symbol_metadata(
        options, db, sym, analysis::metadata_bits::kAll)));
    return false;
  };
  db::walk_unit_declarations(
      db, unit, [&](types::SymId sym) { add(sym); }, add);
  fmt::print("{}\n", out.dump(2));
  return 0;
}
