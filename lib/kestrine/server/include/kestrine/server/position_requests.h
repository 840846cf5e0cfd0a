// The standard requests about one position of a document: hover, definition, type
// definition, implementation, completion, and the product's containing declaration.
//
//   hover(state, {doc("Shapes.pas"), {62, 4}})       // on "TShape":
//   {"contents":{"kind":"markdown",...}} goto_implementation(state, {doc, on "Draw"})     // the
//   overrides of TShape.Draw completion(state, {doc, inside "begi|n"})        // keyword items
//   only: "begin", ...
//
// All but containing declaration set the database's completion cursor at the identifier
// under the position (after it; for completion at its start) in the request's mode, ask
// the analysis library on one snapshot, then release the snapshot and clear the cursor,
// whatever the outcome: between requests no cursor is set and no snapshot lives.
// Positions come and go in the client's encoding (`ServerState::position_encoding`).
//
// Errors: the document's resolution ("No active project.", a URI without a file path), a
// line past the document's end ("Line N is beyond the end of <path>"), and the
// cancellation error. A column past the end of the text is taken as the text's end. A
// document whose unit the project cannot name answers null or [].
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kestrine/server/lsp_records.h"
#include "kestrine/server/lsp_results.h"
#include "support/error.h"

namespace kestrine::server {

class ServerState;

/// The completion flags the server passes: keyword candidates on, symbol candidates off,
/// then on, off, on; so completion offers keywords only.
/// (The bytes of `completion::CompletionConfig`.)
inline constexpr std::array<uint8_t, 5> kServerCompletionFlags{1, 0, 1, 0, 1};

/// The Markdown hover of the symbol under the position, or none.
Result<std::optional<Hover>> hover(ServerState &state, TextDocumentPositionParams params);
/// The declaration of the symbol under the position (cursor mode Definition).
Result<std::vector<LocationLink>> goto_definition(ServerState &state,
                                                  TextDocumentPositionParams params);
/// The declaration of its type (cursor mode TypeDefinition).
Result<std::vector<LocationLink>> goto_type_definition(ServerState &state,
                                                       TextDocumentPositionParams params);
/// The types or members that implement or override the symbol, transitively, within the
/// active project's package (else the symbol's own unit's package).
Result<std::vector<LocationLink>> goto_implementation(ServerState &state,
                                                      TextDocumentPositionParams params);
/// The completion items at the start of the identifier under the position.
Result<std::vector<CompletionItem>> completion(ServerState &state,
                                               TextDocumentPositionParams params);
/// The declaration that encloses the position (no cursor): zero or one link.
Result<std::vector<LocationLink>> containing_declaration(ServerState &state,
                                                         TextDocumentPositionParams params);

} // namespace kestrine::server
