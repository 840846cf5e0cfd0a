// The three type-hierarchy requests: the item of the symbol under a position, then its
// supertypes and subtypes. The item carries the symbol's identity through the client as
// its `data`, the symbol reference text; the server keeps nothing between requests.
//
//   prepare(state, {doc, after "TCircle"})
//     -> [{"name":"TCircle","kind":5,"detail":" = class(TShape)","uri":...,"range":...,
//          "selectionRange":...,"data":"AcmeCore:Acme.Geometry.Shapes|Acme.Geometry.Shapes.TCircle"}]
//   supertypes(state, {item.data})  -> [TShape]
//   subtypes(state, {TShape's data}) -> [TCircle, TRectangle, ...] (by name, case-blind)
//
// Subtypes are those of the active project's package when it has one, else of the
// symbol's unit's package. An item whose data is no string answers []; a string that no
// longer names a symbol answers [] after an error event quoting it.
#pragma once

#include <vector>

#include "kestrine/analysis/cursor_target.h"
#include "kestrine/server/convert.h"
#include "kestrine/server/lsp_records.h"
#include "kestrine/server/lsp_results.h"
#include "support/error.h"

namespace kestrine::server {
class ServerState;
}

namespace kestrine::server::type_hierarchy {

inline constexpr std::string_view kTypeHierarchyLogTarget =
    "kestrine_server::server::type_hierarchy";

/// `textDocument/prepareTypeHierarchy`: zero or one item. Errors: the document's
/// resolution, a line past the end, the cancellation error.
Result<std::vector<TypeHierarchyItem>> prepare(ServerState &state,
                                               TextDocumentPositionParams params);
/// `typeHierarchy/supertypes`. Error: the cancellation error.
Result<std::vector<TypeHierarchyItem>> supertypes(ServerState &state,
                                                  TypeHierarchyItemParams params);
/// `typeHierarchy/subtypes`. Error: the cancellation error.
Result<std::vector<TypeHierarchyItem>> subtypes(ServerState &state, TypeHierarchyItemParams params);

/// The protocol item of a navigation item (the database of `locations` writes its
/// reference text); `data` is that text when it has a unit. None, with a warning event, when its
/// location's file has no URI.
std::optional<TypeHierarchyItem> to_item(convert::Locations &locations,
                                         const analysis::NavigationItem &item);

} // namespace kestrine::server::type_hierarchy
