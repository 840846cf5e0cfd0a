#include "kestrine/analysis/hover.h"

#include <filesystem>

#include "kestrine/analysis/cursor_target.h"
#include "kestrine/analysis/doc_markdown.h"
#include "kestrine/analysis/doc_render.h"
#include "kestrine/db/loc_table.h"
#include "kestrine/db/project_model.h"

namespace kestrine::analysis::hover {

std::string hover_text(db::Database& db, types::SymId sym, std::string_view display,
                       const std::optional<std::string>& documentation, std::string_view base_folder) {
  std::string out = "\n```pascal\n";
  out += display;
  out += "\n```\n";
  if (!documentation)
    return out;
  std::string scratch;
  CrefPolicy crefs{/*resolve=*/true, /*allow_unresolved=*/true, {}};
  RenderedDoc rendered = doc::render_doc_xml(db, sym, *documentation, base_folder, std::nullopt, crefs, scratch);
  Result<std::string> markdown = doc::markdown::to_markdown(rendered.text, rendered.crefs);
  if (!markdown)
    return out;
  out += "---\n";
  out += *markdown;
  out += '\n';
  return out;
}

types::SymId symbol_at(db::Database& db, types::UnitId unit, types::SourceFileId file, uint32_t offset) {
  const db::SourceMapValue& map = db.unit_source_map(unit);
  if (!map)
    return {};
  const db::LocTable& table = db.unit_data(unit).decl_locations;
  types::SymId best;
  uint32_t best_length = UINT32_MAX;
  for (db::LocEntryId id = 1; id <= table.size(); ++id) {
    const db::LocEntry& e = table.get(id);
    if (!e.sym || e.name_start == 0)
      continue;
    FileOffset at = map->resolve_offset(e.name_start);
    if (at.file.id != file.as_u32() || offset < at.offset || offset > at.offset + e.name_length)
      continue;
    if (e.name_length < best_length) {
      best = e.sym;
      best_length = e.name_length;
    }
  }
  return best;
}

std::optional<std::string> hover_in_unit(db::Database& db, types::UnitInfoId info, types::SourceFileId file,
                                         uint32_t offset) {
  types::UnitId unit = db.unit_module_data(db.unit_module(db.unit(info))).unit;
  types::SymId sym = symbol_at(db, unit, file, offset);
  if (!sym)
    return std::nullopt;
  CursorTarget target = cursor_target(db, CursorContext{sym, {}, {}, false}, unit, db::KibitzMode::Hover);
  auto* hover = std::get_if<CursorTarget::Hover>(&target.value);
  if (!hover)
    return std::nullopt;
  std::string base = std::filesystem::path(db.source_file_path(file)).parent_path().string();
  return hover_text(db, hover->sym, hover->display, hover->documentation, base);
}

std::optional<std::string> hover(db::Database& db, const OffsetPosition& position) {
  types::UnitInfoId info = db::unit_info_for_file(db, position.project, position.file);
  if (!info)
    return std::nullopt;
  return hover_in_unit(db, info, position.file, position.offset);
}

} // namespace kestrine::analysis::hover
