// The product's own requests: their parameter and result records and message types.
//
//   TFormatDocParams{.Scope = {.Documents = {{uri}}}, .Format = {80}}
//     -> {"scope":{"documents":[{"uri":"file:///p/A.pas"}]},"format":{"maxWidth":80}}
//   RegisterProductRequests(connection);   // before the connection listens
//
// Lines are 1-based inside the extension and 0-based on the wire, as in the base records.
// Answers keep defaults for members they leave out and ignore members not declared here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/json/converters.h"
#include "corvane/jsonrpc/connection.h"
#include "corvane/jsonrpc/protocols.h"
#include "language_server_protocol/document_records.h"
#include "language_server_protocol/enums.h"
#include "language_server_protocol/messages/request_params.h"
#include "language_server_protocol/project_records.h"
#include "language_server_protocol/symbol_records.h"

namespace quillstone::protocol {

using corvane::json::serialization::RecordFields;
using language_server_protocol::TDiagnostic;
using language_server_protocol::TLocation;
using language_server_protocol::TProjectIdentifier;
using language_server_protocol::TRange;
using language_server_protocol::TSymbolKind;
using language_server_protocol::TSymbolLocation;
using language_server_protocol::TSymbolVisibility;
using language_server_protocol::TTextDocumentIdentifier;
using language_server_protocol::TVersionedTextDocumentIdentifier;
using language_server_protocol::TWorkspaceEdit;
using language_server_protocol::messages::TTextDocumentPositionParams;

// ---- Parameters ----

struct TDocumentStructureParams {
  TTextDocumentIdentifier TextDocument; ///< "textDocument"
};

struct TDocCommentFoldingRangeParams {
  TTextDocumentIdentifier TextDocument; ///< "textDocument"
};

struct TResolveElementParams {
  TVersionedTextDocumentIdentifier TextDocument; ///< "textDocument"; must carry a version
  std::string ElementId;                         ///< "elementId"
};

struct TLoadDocumentationParams {
  TTextDocumentIdentifier TextDocument; ///< "textDocument"
  std::string ElementId;                ///< "elementId"
  std::string Mode;                     ///< "mode": "preview" or "design"
  std::string Layout;                   ///< "layout": "compact" or "normal"
  bool ContentEditable = false;         ///< "contentEditable"
  std::string OutputPath;               ///< "outputPath": the page file the server writes
};

/// How documentation comments are formatted; no line ending is ever sent (the server's
/// default, CR LF, applies).
struct TDocCommentFormat {
  int32_t MaxWidth = 0; ///< "maxWidth", in columns
};

struct TSaveDocumentationParams {
  TVersionedTextDocumentIdentifier TextDocument; ///< "textDocument"; must carry a version
  std::string ElementId;                         ///< "elementId"
  std::string Html;                              ///< "html", UTF-8
  bool IsSummary = false;                        ///< "isSummary"
  TDocCommentFormat Format;                      ///< "format"
};

/// Projects, else documents: written as {"projects":[{uri}...]}, {"documents":[...]} or {}.
struct TScope {
  std::vector<TProjectIdentifier> Projects;
  std::vector<TTextDocumentIdentifier> Documents;
};

struct TCheckDocParams {
  TScope Scope; ///< "scope"
};

struct TFormatDocParams {
  TScope Scope;             ///< "scope"
  TDocCommentFormat Format; ///< "format"
};

// ---- Results ----

struct TDocumentStructureNode {
  std::string Name;                                                  ///< "name"
  TSymbolKind Kind = TSymbolKind::skUnknown;                         ///< "kind"
  TSymbolVisibility Visibility = TSymbolVisibility::svStrictPrivate; ///< "visibility"
  std::string Detail;                                                ///< "detail"
  TSymbolLocation Location;                                          ///< "location"
  std::string ElementId;                                             ///< "elementId"
  std::string Cref;                                                  ///< "cref"
  bool IsOverload = false;                                           ///< "isOverload"
  std::vector<TDocumentStructureNode> Children;                      ///< "children"
};

struct TElementInfo {
  std::string ElementId;    ///< "elementId"
  TSymbolLocation Location; ///< "location"
};

struct TEnclosingElementResponse {
  std::optional<TElementInfo> Element; ///< "element"; null when no element encloses
  TRange Range;                        ///< "range"
};

struct TDocumentDiagnostics {
  TTextDocumentIdentifier TextDocument; ///< "textDocument"
  std::vector<TDiagnostic> Diagnostics; ///< "diagnostics"
};

/// Writes a `TScope` (write only).
class TScopeConverter final : public corvane::json::serialization::TJsonConverter {
public:
  void WriteJson(corvane::json::serialization::TJsonWriter &writer,
                 const corvane::json::serialization::Value &value) const override;
};

RecordFields DescribeJson(TDocumentStructureParams *);
RecordFields DescribeJson(TDocCommentFoldingRangeParams *);
RecordFields DescribeJson(TResolveElementParams *);
RecordFields DescribeJson(TLoadDocumentationParams *);
RecordFields DescribeJson(TDocCommentFormat *);
RecordFields DescribeJson(TSaveDocumentationParams *);
RecordFields DescribeJson(TScope *);
RecordFields DescribeJson(TCheckDocParams *);
RecordFields DescribeJson(TFormatDocParams *);
RecordFields DescribeJson(TDocumentStructureNode *);
RecordFields DescribeJson(TElementInfo *);
RecordFields DescribeJson(TEnclosingElementResponse *);
RecordFields DescribeJson(TDocumentDiagnostics *);

// ---- Message types ----

#define QS_PRODUCT_REQUEST(name, method, params, result)                                           \
  struct name final : corvane::jsonrpc::TRequestType<params, result> {                             \
    std::string_view Method() const override { return method; }                                    \
  };

QS_PRODUCT_REQUEST(TDocumentStructureRequest, "quillStone/structure", TDocumentStructureParams,
                   std::vector<TDocumentStructureNode>)
QS_PRODUCT_REQUEST(TEnclosingElementRequest, "quillStone/enclosingElement",
                   TTextDocumentPositionParams, TEnclosingElementResponse)
QS_PRODUCT_REQUEST(TLoadDocumentationRequest, "quillStone/load", TLoadDocumentationParams,
                   std::vector<TLocation>)
QS_PRODUCT_REQUEST(TSaveDocumentationRequest, "quillStone/save", TSaveDocumentationParams,
                   TWorkspaceEdit)
QS_PRODUCT_REQUEST(TDocCommentFoldingRangeRequest, "quillStone/foldingRange",
                   TDocCommentFoldingRangeParams, std::vector<TRange>)
QS_PRODUCT_REQUEST(TCheckDocRequest, "quillStone/check", TCheckDocParams,
                   std::vector<TDocumentDiagnostics>)
QS_PRODUCT_REQUEST(TFormatDocRequest, "quillStone/format", TFormatDocParams, TWorkspaceEdit)
QS_PRODUCT_REQUEST(TResolveElementRequest, "quillStone/resolveElement", TResolveElementParams,
                   std::optional<TSymbolLocation>)

#undef QS_PRODUCT_REQUEST

/// The eight product requests: structure, enclosingElement, load, save, foldingRange,
/// check, format, resolveElement.
class TProductProtocols final : public corvane::jsonrpc::TMessageProtocols {
public:
  void
  RegisterProtocols(const corvane::jsonrpc::TRegisterProtocolProc &register_proc) const override;
};

} // namespace quillstone::protocol
