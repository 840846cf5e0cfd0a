// The requests asked at a cursor that build no tree: go to definition, the type-hierarchy
// item under the cursor and code completion (hover.h holds the hover). The caller sets
// the database's cursor at the request's offset, in the request's mode, before it takes
// the snapshot and clears it after; a request only parses the file's unit and reads what
// the parse saw where it stopped:
//
//   db::KibitzScope cursor(host.db(), {db::KibitzMode::Definition, info, {file, offset}});
//   Analysis a = host.snapshot();
//   a.definition({project, file, offset})  // {{"procedure TA.Plain", ..., NavShapes.pas 19:15}}
//
// The parse reads the file up to the cursor, so a name is found when the cursor stands
// right after it (`utils::identifier_end` puts it there; completion asks at the start of
// the name being typed, `utils::identifier_start`). A parse that never meets the cursor,
// no symbol there or a target of another kind give the empty answer.
#pragma once

#include <optional>
#include <vector>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/cursor_target.h"
#include "kestrine/db/database.h"

// Declared only: the parser's headers do not mix with every database header, so callers
// that take a stop or completion entries apart include kestrine/parser/parse_queries.h
// or kestrine/completion/completion.h themselves.
namespace kestrine {
struct KibitzResult;
} // namespace kestrine
namespace kestrine::completion {
struct CompletionConfig;
struct CompletionEntry;
} // namespace kestrine::completion

namespace kestrine::analysis {

/// How the parse of a file up to the cursor ended: the stop there, or none when it
/// finished without meeting the cursor.
using CursorRun = std::optional<KibitzResult>;

/// The full parse of the unit of `file` in `project`, up to the database's cursor. Any
/// other unwind (the engine's cancellation included) passes on unchanged.
CursorRun run_to_cursor(db::Database &db, types::ProjectId project, types::SourceFileId file);

/// The cursor target of a stop, in the mode the parse stopped for.
CursorTarget stop_target(db::Database &db, const KibitzResult &stop);

/// The declaration of the symbol at the cursor (one target at most); empty when there is
/// none. The position's project and file are read; the offset is the cursor's.
std::vector<DefinitionTarget> definition_targets(db::Database &db, const OffsetPosition &position);
/// The type-hierarchy item of the symbol at the cursor; none when there is none.
std::optional<NavigationItem> type_hierarchy_item(db::Database &db, const OffsetPosition &position);
/// The completion entries at the cursor (`collect_completions`); empty when the parse
/// never met the cursor.
std::vector<completion::CompletionEntry>
completion_items(db::Database &db, const OffsetPosition &position,
                 const completion::CompletionConfig &options);
/// The symbol entries of the stop (when byte 1 of `options` is set), then its keyword
/// entries (when byte 0 is set). Consumes the stop.
std::vector<completion::CompletionEntry>
collect_completions(db::Database &db, KibitzResult result,
                    const completion::CompletionConfig &options);

} // namespace kestrine::analysis
