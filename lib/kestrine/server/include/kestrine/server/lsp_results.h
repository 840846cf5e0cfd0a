// The standard LSP records that the server's standard requests answer, with their JSON
// writers: members in the published order, absent optional members left out.
//
//   write(LocationLink{"file:///p/A.pas", {{3, 2}, {9, 6}}, {{3, 2}, {3, 8}}})
//     -> {"targetUri":"file:///p/A.pas","targetRange":{"start":{"line":3,"character":2},...},
//         "targetSelectionRange":{...}}                      // never "originSelectionRange"
//   write(CompletionItem{"begin", 14, std::nullopt, "0"})  ->
//   {"label":"begin","kind":14,"sortText":"0"}
//
// URIs are held as their serialised text. Positions and ranges (lsp_records.h) are those
// of the client's encoding (convert.h makes them); nothing here looks at them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrine/server/lsp_records.h"

namespace kestrine::server {

struct LocationLink {
  std::string target_uri;
  Range target_range;
  Range target_selection_range;
};
json write(const LocationLink &link);
json write(const std::vector<LocationLink> &links);

/// A hover of Markdown text: {"contents": {"kind": "markdown", "value": ...}}, no range.
struct Hover {
  std::string markdown;
};
json write(const Hover &hover);
/// The hover, or null.
json write(const std::optional<Hover> &hover);

struct CompletionItem {
  std::string label;
  int kind = 1; ///< CompletionItemKind
  std::optional<std::string> detail;
  std::optional<std::string> sort_text;
};
/// {"label", "kind", "detail"?, "sortText"?}.
json write(const CompletionItem &item);
/// The plain array form of the completion response.
json write(const std::vector<CompletionItem> &items);

struct DocumentSymbol {
  std::string name;
  std::optional<std::string> detail;
  int kind = 0; ///< SymbolKind
  Range range;
  Range selection_range;
  std::vector<DocumentSymbol> children; ///< written only when not empty
};
/// {"name", "detail"?, "kind", "range", "selectionRange", "children"?}.
json write(const DocumentSymbol &symbol);
json write(const std::vector<DocumentSymbol> &symbols);

struct WorkspaceSymbol {
  std::string name;
  int kind = 0;
  std::optional<std::string> container_name;
  std::string uri; ///< of `location`
  Range range;     ///< of `location`: the symbol's name
};
/// {"name", "kind", "containerName"?, "location": {"uri", "range"}}.
json write(const WorkspaceSymbol &symbol);
json write(const std::vector<WorkspaceSymbol> &symbols);

struct TypeHierarchyItem {
  std::string name;
  int kind = 0;
  std::optional<std::string> detail;
  std::string uri;
  Range range;
  Range selection_range;
  std::optional<std::string> data; ///< the symbol reference text; written as a JSON string
};
/// {"name", "kind", "detail"?, "uri", "range", "selectionRange", "data"?}; never "tags".
json write(const TypeHierarchyItem &item);
json write(const std::vector<TypeHierarchyItem> &items);

} // namespace kestrine::server
