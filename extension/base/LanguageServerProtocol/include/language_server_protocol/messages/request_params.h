// The parameters of the standard requests the extension can send.
//
//   TTextDocumentPositionParams{{uri}, TPosition::Create(12, 4)}
//     -> {"textDocument":{"uri":...},"position":{"line":11,"character":4}}
#pragma once

#include <string>

#include "language_server_protocol/document_records.h"
#include "language_server_protocol/symbol_records.h"

namespace language_server_protocol::messages {

// Holds the parameter records of the symbol, position and type-hierarchy requests; the message
// types name them as their first template argument, and the `DescribeJson` overloads supply their
// JSON members.
struct TDocumentSymbolParams {
  TTextDocumentIdentifier TextDocument; ///< "textDocument"
};

struct TWorkspaceSymbolParams {
  std::string Query; ///< "query"
};

struct TTextDocumentPositionParams {
  TTextDocumentIdentifier TextDocument; ///< "textDocument"
  TPosition Position;                   ///< "position"
};

struct TTypeHierarchySupertypesParams {
  // An item as `textDocument/prepareTypeHierarchy` returns it, so that request comes first.
  TTypeHierarchyItem Item; ///< "item"
};

struct TTypeHierarchySubtypesParams {
  TTypeHierarchyItem Item; ///< "item"
};

RecordFields DescribeJson(TDocumentSymbolParams *);
RecordFields DescribeJson(TWorkspaceSymbolParams *);
RecordFields DescribeJson(TTextDocumentPositionParams *);
RecordFields DescribeJson(TTypeHierarchySupertypesParams *);
RecordFields DescribeJson(TTypeHierarchySubtypesParams *);

} // namespace language_server_protocol::messages
