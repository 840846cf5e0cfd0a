// The answer record of `corvane/textDocument/mergedDocumentSymbol`: the LSP
// DocumentSymbol without its deprecated flag, with the URI of the file that holds each
// symbol, so that symbols of include files keep their own file.
//
//   write(MergedDocumentSymbol{"TShape", std::nullopt, 5, std::nullopt, url, range, name_range,
//   std::nullopt})
//     ->
//     {"name":"TShape","kind":5,"uri":"file:///p/Shapes.pas","range":{...},"selectionRange":{...}}
//
// Written only (the server never reads it); "detail", "tags" and "children" are left out,
// never null, when absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrine/server/lsp_results.h"
#include "whatwg_url/url.h"

namespace kestrine::server::protocol {

struct MergedDocumentSymbol {
  std::string name;
  std::optional<std::string> detail;
  int kind = 0; ///< LSP SymbolKind
  std::optional<std::vector<uint8_t>> tags;
  whatwg_url::Url uri;
  Range range;
  Range selection_range;
  std::optional<std::vector<MergedDocumentSymbol>> children;
};

/// {"name", "detail"?, "kind", "tags"?, "uri", "range", "selectionRange", "children"?}.
json write(const MergedDocumentSymbol &symbol);
json write(const std::vector<MergedDocumentSymbol> &symbols);

} // namespace kestrine::server::protocol
