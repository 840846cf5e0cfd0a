/*
 * Answers the client requests that start from a text position: hover, the goto family, completion
 * and the containing declaration. A cursor request runs in two frames. The first converts the
 * position and finds the file's unit on a plain snapshot; the second sets the cursor, takes a new
 * snapshot and runs the query. The first snapshot has to be gone before the cursor is set, because
 * that write waits for open snapshots. Results are turned into protocol records inside the frame,
 * while the database they refer to is still held.
 */
#include "kestrine/server/position_requests.h"

#include "kestrine/analysis/cursor_requests.h"
#include "kestrine/analysis/navigation.h"
#include "kestrine/analysis/type_hierarchy.h"
#include "kestrine/completion/completion.h"
#include "kestrine/db/project_model.h"
#include "kestrine/server/convert.h"
#include "kestrine/server/server_state.h"
#include "position_target.h"
#include "request_scope.h"

namespace kestrine::server {

using convert::Locations;
using db::KibitzMode;

namespace {

/// Resolves the request's document before any snapshot (resolution may give the file its
/// identity), then runs `body` (Analysis&, const LinePosition&, Locations&) -> Result<...>
/// on a snapshot without a cursor, the position's column converted from the client's
/// encoding to bytes. Errors: the document's resolution, the cancellation error, and
/// whatever `body` returns.
template <class Body,
          class Answer = std::invoke_result_t<Body &, analysis::Analysis &,
                                              const analysis::LinePosition &, Locations &>>
Answer at_line_position(ServerState &state, const TextDocumentPositionParams &params, Body &&body) {
  auto target = state.project_file_for_uri(params.text_document);
  // `Answer` is built from `std::unexpected` here, so `body` has to return a `Result` even when it
  // cannot fail itself.
  if (!target)
    return std::unexpected(target.error());
  auto [project, file] = *target;
  PositionEncoding encoding = state.position_encoding();
  return detail::with_snapshot(state, std::nullopt, [&](analysis::Analysis &a) -> Answer {
    Locations locations(a.db(), encoding);
    uint32_t line = params.position.line;
    // The conversion takes the file and line because the byte column depends on the text before
    // it. On a line that starts with a two-byte character, UTF-16 column 1 is byte column 2.
    uint32_t column = locations.byte_column(file, line, params.position.character);
    return body(a, analysis::LinePosition{project, file, line, column}, locations);
  });
}

} // namespace

namespace detail {

// Runs on `at_line_position`, so its snapshot is released before the caller receives the cursor. A
// caller can then set that cursor without waiting on a snapshot of its own request.
Result<std::optional<CursorPosition>>
cursor_position(ServerState &state, const TextDocumentPositionParams &params, KibitzMode mode) {
  auto at_boundary = [&](analysis::Analysis &a, const analysis::LinePosition &line_at,
                         Locations &) -> Result<std::optional<CursorPosition>> {
    // The offset is checked before the unit, so a line past the end is an error even in a file
    // that has no unit.
    Result<FileOffset> at = a.file_offset(line_at);
    if (!at)
      return std::unexpected(at.error());
    // With the position between `B` and `a` in `Foo.Bar`, completion gets offset 4, the start of
    // `Bar`, and the other modes get offset 7, its end.
    FileOffset boundary = mode == KibitzMode::Completion ? convert::identifier_start(a.db(), *at)
                                                         : convert::identifier_end(a.db(), *at);
    types::UnitInfoId unit = db::unit_info_for_file(a.db(), line_at.project, line_at.file);
    if (!unit)
      return std::nullopt;
    // The same boundary offset goes into the query position and into the cursor, so the later
    // query asks exactly where the cursor was set.
    return CursorPosition{analysis::OffsetPosition{line_at.project, line_at.file, boundary.offset},
                          db::Kibitz{mode, unit, boundary}};
  };
  return at_line_position(state, params, at_boundary);
}

// The active project's package takes precedence, so a search may cover another package than the
// one that holds `unit`. An active project without a package falls through to the unit's.
types::PackageId search_package(ServerState &state, db::Database &db, types::UnitInfoId unit) {
  if (state.active_project)
    if (types::PackageId package = db.project_package(state.active_project))
      return package;
  return db.unit_info_data(unit).package;
}

} // namespace detail

namespace {

using detail::cursor_position;
using detail::CursorPosition;
using detail::with_snapshot;

/// The cursor protocol around `body` (Analysis&, position, Locations&) -> Result<T>;
/// `empty` answers when the document has no unit in its project.
template <class T, class Body>
Result<T> at_cursor(ServerState &state, const TextDocumentPositionParams &params, KibitzMode mode,
                    T empty, Body &&body) {
  // This call opens and closes the first frame; the `with_snapshot` below opens the second.
  // Nesting them would make setting the cursor wait for the snapshot that is still held.
  auto cursor = cursor_position(state, params, mode);
  if (!cursor)
    return std::unexpected(cursor.error());
  // The outer layer of `cursor` carries errors and the inner one a missing unit, which is an
  // ordinary empty answer and not an error.
  if (!*cursor)
    return empty;
  // `at` refers into the local `cursor`, which has to stay alive until the body below has run.
  const CursorPosition &at = **cursor;
  PositionEncoding encoding = state.position_encoding();
  return with_snapshot(state, at.kibitz, [&](analysis::Analysis &a) -> Result<T> {
    Locations locations(a.db(), encoding);
    return body(a, at.position, locations);
  });
}

// Keeps the order of the targets and drops those that have no link, so the result can be shorter
// than `targets`.
std::vector<LocationLink> links_of(Locations &locations,
                                   const std::vector<analysis::DefinitionTarget> &targets) {
  std::vector<LocationLink> links;
  links.reserve(targets.size());
  for (const auto &t : targets)
    if (auto link = convert::to_location_link(locations, t.location))
      links.push_back(std::move(*link));
  return links;
}

// Serves both definition requests with one query. `definition` receives only the position, so what
// separates the two is the mode stored in the cursor.
Result<std::vector<LocationLink>>
definition_in_mode(ServerState &state, const TextDocumentPositionParams &params, KibitzMode mode) {
  return at_cursor(state, params, mode, std::vector<LocationLink>{},
                   [](analysis::Analysis &a, const analysis::OffsetPosition &at,
                      Locations &locations) -> Result<std::vector<LocationLink>> {
                     return links_of(locations, a.definition(at));
                   });
}

} // namespace

// The answer is none in two cases: the document has no unit in its project, or the analysis has no
// text for the position.
Result<std::optional<Hover>> hover(ServerState &state, TextDocumentPositionParams params) {
  return at_cursor(state, params, KibitzMode::Hover, std::optional<Hover>{},
                   [](analysis::Analysis &a, const analysis::OffsetPosition &at,
                      Locations &) -> Result<std::optional<Hover>> {
                     std::optional<std::string> text = a.hover(at);
                     if (!text)
                       return std::nullopt;
                     return Hover{std::move(*text)};
                   });
}

Result<std::vector<LocationLink>> goto_definition(ServerState &state,
                                                  TextDocumentPositionParams params) {
  return definition_in_mode(state, params, KibitzMode::Definition);
}

Result<std::vector<LocationLink>> goto_type_definition(ServerState &state,
                                                       TextDocumentPositionParams params) {
  return definition_in_mode(state, params, KibitzMode::TypeDefinition);
}

// Uses two frames with different parses. The first finds the symbol with the cursor set and
// returns it as text, which can leave the snapshot where a symbol handle cannot. The second reads
// that text back without a cursor and searches for the implementations.
Result<std::vector<LocationLink>> goto_implementation(ServerState &state,
                                                      TextDocumentPositionParams params) {
  // The symbol under the cursor, as its reference text: the cursor parse's symbols are
  // not the plain parse's, so the symbol is found again once the cursor is clear.
  auto reference =
      at_cursor(state, params, KibitzMode::Implementation, std::optional<std::string>{},
                [](analysis::Analysis &a, const analysis::OffsetPosition &at,
                   Locations &) -> Result<std::optional<std::string>> {
                  std::optional<analysis::NavigationItem> item = a.prepare_type_hierarchy(at);
                  // An item without a unit cannot be written as a reference, since the text is
                  // formed from the unit and the key. It ends in an empty list, as a missing item
                  // does.
                  if (!item || !item->unit_info)
                    return std::nullopt;
                  return analysis::format_symbol_ref(a.db(), item->unit_info, item->key);
                });
  if (!reference)
    return std::unexpected(reference.error());
  if (!*reference)
    return std::vector<LocationLink>{};
  PositionEncoding encoding = state.position_encoding();
  // No cursor is passed, so the search sees the full parse. `at_cursor` has already cleared the
  // one it set.
  return with_snapshot(
      state, std::nullopt, [&](analysis::Analysis &a) -> Result<std::vector<LocationLink>> {
        db::Database &db = a.db();
        // The text is resolved again in this snapshot's database. If it no longer names a symbol,
        // the answer is empty and not an error.
        std::optional<analysis::SymRef> ref = analysis::parse_symbol_ref(db, **reference);
        if (!ref)
          return std::vector<LocationLink>{};
        // The fallback package is that of the unit that declares the symbol, not of the document
        // in which the request was made.
        types::PackageId package = detail::search_package(state, db, ref->unit_info);
        Locations locations(db, encoding);
        std::vector<LocationLink> links;
        for (const auto &item : analysis::type_hierarchy::implementations(db, *ref, package))
          if (auto link = convert::to_location_link(locations, item.location))
            links.push_back(std::move(*link));
        return links;
      });
}

// The position handed to `completions` is the start of the identifier, and the client's own column
// is not passed on. The entries are converted in the order they come, while the snapshot is still
// held.
Result<std::vector<CompletionItem>> completion(ServerState &state,
                                               TextDocumentPositionParams params) {
  return at_cursor(state, params, KibitzMode::Completion, std::vector<CompletionItem>{},
                   [](analysis::Analysis &a, const analysis::OffsetPosition &at,
                      Locations &) -> Result<std::vector<CompletionItem>> {
                     completion::CompletionConfig config{kServerCompletionFlags};
                     std::vector<CompletionItem> items;
                     for (const auto &entry : a.completions(at, config))
                       items.push_back(convert::to_completion_item(entry));
                     return items;
                   });
}

// Needs no cursor and therefore no unit check here; it queries by line and byte column in a single
// frame. The list holds at most one link.
Result<std::vector<LocationLink>> containing_declaration(ServerState &state,
                                                         TextDocumentPositionParams params) {
  return at_line_position(state, params,
                          [](analysis::Analysis &a, const analysis::LinePosition &at,
                             Locations &locations) -> Result<std::vector<LocationLink>> {
                            auto found = analysis::containing_declaration(a, at);
                            // The outer none means that the query was cancelled and becomes an
                            // error. The inner none means that no declaration was found and gives
                            // an empty list.
                            if (!found)
                              return std::unexpected(canceled_error());
                            std::vector<LocationLink> links;
                            if (*found)
                              if (auto link = convert::to_location_link(locations, **found))
                                links.push_back(std::move(*link));
                            return links;
                          });
}

} // namespace kestrine::server
