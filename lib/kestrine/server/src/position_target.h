// Steps shared by the requests that set the completion cursor (position_requests.cpp,
// type_hierarchy.cpp): a request position resolved to the cursor it sets, and the
// package in which implementations and subtypes are searched.
#pragma once

#include <optional>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/db/kibitz.h"
#include "kestrine/server/lsp_records.h"
#include "support/error.h"

namespace kestrine::server {
class ServerState;
}

namespace kestrine::server::detail {

/// Where a cursor request asks: the position (its offset the cursor's) and the cursor.
struct CursorPosition {
  analysis::OffsetPosition position;
  db::Kibitz kibitz;
};

/// Resolves the document, converts the position from the client's encoding, moves the
/// offset to the identifier boundary of `mode` (its start for completion, else its end)
/// and finds the file's unit, on a snapshot of its own that is gone on return. None when
/// the project names no unit for the file. Errors: the document's resolution, a line
/// past the end, the cancellation error.
Result<std::optional<CursorPosition>>
cursor_position(ServerState &state, const TextDocumentPositionParams &params, db::KibitzMode mode);

/// The active project's package when a project is active and has one; else the package
/// of `unit`.
types::PackageId search_package(ServerState &state, db::Database &db, types::UnitInfoId unit);

} // namespace kestrine::server::detail
