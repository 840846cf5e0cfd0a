/*
 * Serves the requests that depend on what stands at a cursor: definitions, the type hierarchy item
 * and completions. Each one finds the unit of the file in the project, parses up to the cursor and
 * works from the resulting stop. Definitions and hierarchy items turn the stop into a cursor
 * target, while completion reads the scopes held in the stop itself. A file without a unit, or a
 * parse without a stop, gives an empty answer.
 */
#include "kestrine/analysis/cursor_requests.h"

#include "kestrine/completion/completion.h"
#include "kestrine/db/project_model.h"

namespace kestrine::analysis {

namespace {

// The cast carries the number over unchanged, so both enums must give the same value to the same
// mode.
db::KibitzMode db_mode(KibitzMode mode) { return static_cast<db::KibitzMode>(mode); }

// The cursor target of the stop in the file, or `None` when the parse never met the cursor.
CursorTarget target_at(db::Database &db, const OffsetPosition &position) {
  CursorRun run = run_to_cursor(db, position.project, position.file);
  if (!run)
    return {};
  return stop_target(db, *run);
}

} // namespace

CursorTarget stop_target(db::Database &db, const KibitzResult &stop) {
  const KibitzContext &cx = stop.context;
  // The stop holds plain 32-bit ids; they are wrapped into typed ids here, before the database is
  // asked about them.
  CursorContext context{types::SymId::from_u32(cx.sym), types::TyId::from_u32(cx.expr_ty),
                        types::TyId::from_u32(cx.container), cx.in_method_impl};
  return cursor_target(db, context, stop.unit, db_mode(stop.mode));
}

CursorRun run_to_cursor(db::Database &db, types::ProjectId project, types::SourceFileId file) {
  types::UnitInfoId info = db::unit_info_for_file(db, project, file);
  if (!info)
    return std::nullopt;
  return parse_to_cursor(db, info);
}

std::vector<DefinitionTarget> definition_targets(db::Database &db, const OffsetPosition &position) {
  CursorTarget target = target_at(db, position);
  // Which alternative the target holds follows from the mode of the stop, so a stop of another
  // mode yields an empty list and not a wrong one.
  if (auto *definitions = std::get_if<CursorTarget::Definitions>(&target.value))
    return std::move(definitions->targets);
  return {};
}

std::optional<NavigationItem> type_hierarchy_item(db::Database &db,
                                                  const OffsetPosition &position) {
  CursorTarget target = target_at(db, position);
  if (auto *item = std::get_if<CursorTarget::Item>(&target.value))
    return std::move(item->item);
  return std::nullopt;
}

std::vector<completion::CompletionEntry>
completion_items(db::Database &db, const OffsetPosition &position,
                 const completion::CompletionConfig &options) {
  CursorRun run = run_to_cursor(db, position.project, position.file);
  if (!run)
    return {};
  return collect_completions(db, std::move(*run), options);
}

std::vector<completion::CompletionEntry>
collect_completions(db::Database &db, KibitzResult result,
                    const completion::CompletionConfig &options) {
  // The request is built from `result` and its own scopes; `result` is a by-value parameter, so
  // these stay alive until `complete` returns.
  return completion::complete(
      completion::CompletionRequest{db, result, result.scopes, result.current_scope, options});
}

std::vector<DefinitionTarget> Analysis::definition(const OffsetPosition &position) {
  return definition_targets(db_, position);
}

std::optional<NavigationItem> Analysis::prepare_type_hierarchy(const OffsetPosition &position) {
  return type_hierarchy_item(db_, position);
}

std::vector<completion::CompletionEntry>
Analysis::completions(const OffsetPosition &position, const completion::CompletionConfig &options) {
  return completion_items(db_, position, options);
}

} // namespace kestrine::analysis
