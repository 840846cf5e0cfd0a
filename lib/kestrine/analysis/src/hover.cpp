/*
 * Answers a hover request with markdown. The position's file is mapped to its unit, the unit is
 * parsed up to the cursor, and the place where that parse stops is turned into a target. Only a
 * target that is a hover yields text; each earlier step that finds nothing ends the request
 * without an answer.
 */
#include "kestrine/analysis/hover.h"

#include <filesystem>

#include "kestrine/analysis/cursor_requests.h"
#include "kestrine/parser/parse_queries.h"
#include "kestrine/analysis/doc_markdown.h"
#include "kestrine/analysis/doc_render.h"
#include "kestrine/db/loc_table.h"
#include "kestrine/db/project_model.h"

namespace kestrine::analysis::hover {

std::string hover_text(db::Database &db, types::SymId sym, std::string_view display,
                       const std::optional<std::string> &documentation,
                       std::string_view base_folder) {
  std::string out = "\n```pascal\n";
  out += display;
  out += "\n```\n";
  // From here on the fenced declaration is already a complete answer, so absent documentation, or
  // documentation that fails to convert, costs only the part below the rule.
  if (!documentation)
    return out;
  std::string scratch;
  CrefPolicy crefs{/*resolve=*/true, /*allow_unresolved=*/true, {}};
  RenderedDoc rendered =
      doc::render_doc_xml(db, sym, *documentation, base_folder, std::nullopt, crefs, scratch);
  Result<std::string> markdown = doc::markdown::to_markdown(rendered.text, rendered.crefs);
  if (!markdown)
    return out;
  out += "---\n";
  out += *markdown;
  out += '\n';
  return out;
}

std::optional<std::string> hover_in_unit(db::Database &db, types::UnitInfoId info,
                                         types::SourceFileId file) {
  std::optional<KibitzResult> stop = parse_to_cursor(db, info);
  if (!stop)
    return std::nullopt;
  CursorTarget target = stop_target(db, *stop);
  // The target is a variant, and its other alternatives carry nothing to display.
  auto *hover = std::get_if<CursorTarget::Hover>(&target.value);
  if (!hover)
    return std::nullopt;
  std::string base = std::filesystem::path(db.source_file_path(file)).parent_path().string();
  return hover_text(db, hover->sym, hover->display, hover->documentation, base);
}

std::optional<std::string> hover(db::Database &db, const OffsetPosition &position) {
  types::UnitInfoId info = db::unit_info_for_file(db, position.project, position.file);
  if (!info)
    return std::nullopt;
  return hover_in_unit(db, info, position.file);
}

} // namespace kestrine::analysis::hover
