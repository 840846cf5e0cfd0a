// The symbol outline of a document, in the standard form and in the product's merged
// form, and the workspace symbol search.
//
//   type TShape = class FName: string; procedure Draw; virtual; procedure Hidden; end;
//   implementation procedure TShape.Draw; ... procedure TShape.Hidden; ...
//   document_symbol(state, {doc})   -> [..., "TShape" [children "FName"], "\u2060TShape" [children
//   "Draw", "Hidden"]] merged_document_symbol(...)     -> [..., "TShape" {uri} [children "FName"
//   {uri}, "Draw" {uri}, "Hidden" {uri}]] workspace_symbol(state, {"tsh"}) -> TShape, TShapeList,
//   ... (at most 256, best first)
//
// The standard form lists only symbols of the requested file and takes the routines that
// a type declares and the unit implements out of their type, into group nodes (kind 3,
// named U+2060 and the type's dotted name), one per run of routines of the same type in
// position order. The merged form keeps the outline as the analysis built it, include-file
// symbols with their own file's URI. Positions are in the client's encoding.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kestrine/analysis/outline.h"
#include "kestrine/server/convert.h"
#include "kestrine/server/lsp_records.h"
#include "kestrine/server/lsp_results.h"
#include "support/error.h"
#include "kestrine/server/protocol/merged_document_symbol.h"

namespace kestrine::server {
class ServerState;
}

namespace kestrine::server::symbols {

inline constexpr std::string_view kSymbolsLogTarget = "kestrine_server::server::symbols";
/// The most symbols `workspace/symbol` answers.
inline constexpr size_t kWorkspaceSymbolLimit = 256;
/// The first character of a group node's name: U+2060 WORD JOINER.
inline constexpr std::string_view kGroupNamePrefix = "\u2060";

/// `textDocument/documentSymbol`: the nested DocumentSymbol list. Errors: the document's
/// resolution, the cancellation error.
Result<std::vector<DocumentSymbol>> document_symbol(ServerState &state,
                                                    DocumentSymbolParams params);
/// `corvane/textDocument/mergedDocumentSymbol`. Errors as above.
Result<std::vector<protocol::MergedDocumentSymbol>>
merged_document_symbol(ServerState &state, DocumentSymbolParams params);
/// `workspace/symbol` over the active project; [] without one (a debug event). Error: the
/// cancellation error.
Result<std::vector<WorkspaceSymbol>> workspace_symbol(ServerState &state,
                                                      WorkspaceSymbolParams params);

/// A routine taken out of its type, with its dotted name ("TOuter.TInner.Run").
using GroupList = std::vector<DocumentSymbol>;

/// One outline item of `file` in the standard form: none when it lies in another file
/// (with its children) or is a group member, which goes to `groups` instead. `container`
/// is the dotted name of the enclosing class, record, object or helper.
std::optional<DocumentSymbol> to_document_symbol(const analysis::OutlineItem &item,
                                                 types::SourceFileId file,
                                                 const std::optional<std::string> &container,
                                                 GroupList &groups, convert::Locations &locations);
/// The group nodes of `groups` (sorted by position): one per run of equal keys (the name
/// before its last dot), members named after their last dot.
std::vector<DocumentSymbol> group_by_container(GroupList groups);
/// One outline item in the merged form; none, with a warning event, when its file's path
/// has no URI.
std::optional<protocol::MergedDocumentSymbol>
to_merged_document_symbol(const analysis::OutlineItem &item, convert::Locations &locations);

} // namespace kestrine::server::symbols
