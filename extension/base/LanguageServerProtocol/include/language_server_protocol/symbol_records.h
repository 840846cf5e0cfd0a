// The records the extension reads from the server's answers: diagnostics, hovers, links,
// symbols and type-hierarchy items.
//
//   {"name":"TShape","kind":5,"uri":"file:\/\/\/p\/Shapes.pas","range":{...},...}
//     -> TMergedDocumentSymbol{Name "TShape", Kind skClass, Uri ..., Range lines 1-based}
//
// Members the records do not declare are ignored when read; declared members missing
// from the JSON keep their defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language_server_protocol/document_records.h"
#include "language_server_protocol/enums.h"

namespace language_server_protocol {

struct TDiagnosticRelatedInformation {
  TLocation Location;  ///< "location"
  std::string Message; ///< "message"
};

struct TDiagnostic {
  TRange Range;                                                  ///< "range"
  TDiagnosticSeverity Severity = TDiagnosticSeverity::None;      ///< "severity"
  std::string Code;                                              ///< "code"
  std::string Source;                                            ///< "source"
  std::string Message;                                           ///< "message"
  std::vector<TDiagnosticRelatedInformation> RelatedInformation; ///< "relatedInformation"
};

struct TMarkupContent {
  TMarkupKind Kind;  ///< "kind"
  std::string Value; ///< "value"
};

struct THover {
  TMarkupContent Content;      ///< "contents"
  std::optional<TRange> Range; ///< "range"
};

struct TLocationLink {
  std::optional<TRange> OriginSelectionRange; ///< "originSelectionRange"
  TDocumentUri TargetUri;                     ///< "targetUri"
  TRange TargetRange;                         ///< "targetRange"
  TRange TargetSelectionRange;                ///< "targetSelectionRange"
};

struct TSymbolLocation {
  TDocumentUri Uri;                     ///< "uri"
  TRange Range;                         ///< "range"
  std::optional<TRange> SelectionRange; ///< "selectionRange"
};

struct TSymbolInfo {
  std::string Name;                            ///< "name"
  std::string Detail;                          ///< "detail"
  TSymbolKind Kind = TSymbolKind::skUnknown;   ///< "kind"
  std::optional<TSymbolVisibility> Visibility; ///< "visibility"
  std::vector<uint8_t> Tags;                   ///< "tags"
  TSymbolLocation Location;                    ///< "location"
  std::optional<TMarkupContent> Documentation; ///< "documentation"
  std::string ContainerName;                   ///< "containerName"
};

struct TMergedDocumentSymbol {
  std::string Name;                            ///< "name"
  std::string Detail;                          ///< "detail"
  TSymbolKind Kind = TSymbolKind::skUnknown;   ///< "kind"
  std::vector<uint8_t> Tags;                   ///< "tags"
  TDocumentUri Uri;                            ///< "uri": the file that holds the symbol
  TRange Range;                                ///< "range"
  TRange SelectionRange;                       ///< "selectionRange"
  std::vector<TMergedDocumentSymbol> Children; ///< "children"
};

struct TSymbolNode {
  TSymbolInfo Symbol;                  ///< "symbol"
  std::vector<TSymbolNode> ChildNodes; ///< "childNodes"
};

struct TTypeHierarchyItem {
  std::string Name;                          ///< "name"
  TSymbolKind Kind = TSymbolKind::skUnknown; ///< "kind"
  std::optional<std::vector<uint8_t>> Tags;  ///< "tags"
  std::string Detail;                        ///< "detail"
  TDocumentUri Uri;                          ///< "uri"
  TRange Range;                              ///< "range"
  TRange SelectionRange;                     ///< "selectionRange"
  std::string Data;                          ///< "data"
};

RecordFields DescribeJson(TDiagnosticRelatedInformation *);
RecordFields DescribeJson(TDiagnostic *);
RecordFields DescribeJson(TMarkupContent *);
RecordFields DescribeJson(THover *);
RecordFields DescribeJson(TLocationLink *);
RecordFields DescribeJson(TSymbolLocation *);
RecordFields DescribeJson(TSymbolInfo *);
RecordFields DescribeJson(TMergedDocumentSymbol *);
RecordFields DescribeJson(TSymbolNode *);
RecordFields DescribeJson(TTypeHierarchyItem *);

} // namespace language_server_protocol
